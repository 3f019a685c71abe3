#include "compiler/engine/pack_pool.h"

#include <malloc.h>
#include <sched.h>

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace qb {

unsigned CoresToPackOn() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  unsigned reported = std::thread::hardware_concurrency();
  return reported > 0 ? reported : 1;
}

namespace {

// Each job reads a file and packs it into buffers of about its size, then
// frees them. glibc gives the pages of a thread's heap back to the system
// as soon as its free top passes 128 KB, so every file faulted them in
// again: a third of a build's time went to madvise and page faults. Up to
// this much stays with the heap.
constexpr int kKeptHeapTop = 8 << 20;

void KeepHeapTopForTheNextFile() {
  static const bool kept = mallopt(M_TRIM_THRESHOLD, kKeptHeapTop) != 0;
  (void)kept;
}

}  // namespace

PackPool::PackPool(std::vector<PackJob> jobs, PackFunction pack, unsigned threads, uint64_t budget)
    : jobs_(std::move(jobs)), pack_(std::move(pack)), budget_(budget), slots_(jobs_.size()) {
  KeepHeapTopForTheNextFile();
  if (threads < 2) return;
  if (threads > jobs_.size()) threads = static_cast<unsigned>(jobs_.size());
  for (unsigned i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the threads already started do the work
    }
  }
}

PackPool::~PackPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  job_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool PackPool::MayStart() const {
  if (next_job_ >= jobs_.size()) return false;
  // Nothing ahead of the caller: the job it waits for starts whatever its
  // size, so a file larger than the budget cannot stall the pool.
  if (next_job_ == next_taken_) return true;
  return next_job_ - next_taken_ < kMaxAhead && ahead_bytes_ + jobs_[next_job_].size <= budget_;
}

void PackPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    job_ready_.wait(lock, [this] { return stopping_ || MayStart(); });
    if (stopping_) return;
    size_t index = next_job_++;
    ahead_bytes_ += jobs_[index].size;
    lock.unlock();
    Run(index);
    lock.lock();
    slots_[index].done = true;
    result_ready_.notify_all();
  }
}

void PackPool::Run(size_t index) {
  Slot& slot = slots_[index];
  try {
    pack_(jobs_[index], &slot.result);
  } catch (...) {
    slot.result = PackedFile();
    slot.error = std::current_exception();
  }
}

PackedFile PackPool::Take(size_t index, const std::function<void()>& whileWaiting) {
  if (index != next_taken_ || index >= jobs_.size()) {
    throw std::logic_error("PackPool: job " + std::to_string(index) + " taken out of order");
  }
  Slot& slot = slots_[index];
  if (workers_.empty()) {
    ++next_taken_;
    Run(index);
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    auto done = [&] { return slot.done; };
    if (!whileWaiting) {
      result_ready_.wait(lock, done);
    } else {
      while (!result_ready_.wait_for(lock, kWaitingTurn, done)) {
        lock.unlock();
        whileWaiting();
        lock.lock();
      }
    }
    ++next_taken_;
    ahead_bytes_ -= jobs_[index].size;
    lock.unlock();
    job_ready_.notify_all();
  }
  PackedFile result = std::move(slot.result);
  slot.result = PackedFile();
  std::exception_ptr error = std::move(slot.error);
  slot.error = nullptr;
  if (error) std::rethrow_exception(error);
  return result;
}

}  // namespace qb
