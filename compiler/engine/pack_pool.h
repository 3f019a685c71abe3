// PackPool: packs a list of files on worker threads, one per core, while
// the calling thread takes the results one by one in list order. The pool
// runs ahead of the caller only as far as a byte budget allows, so the
// memory it holds stays bounded whatever the number of files.
//
// The workers touch nothing but their own files and buffers: they never
// call the Prompt or a progress interface. Whatever a job throws reaches
// the caller from Take, in list order, as if the caller had run the job.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/status.h"

namespace qb {

struct PackJob {
  std::string path;
  uint64_t size = 0;  // what the file is expected to hold; counts against the budget
  // The caller packs the file itself as it writes it (a large file, packed
  // in pieces): the pack function only says so.
  bool streamed = false;
};

struct PackedFile {
  std::vector<uint8_t> block;  // the packed block
  uint64_t sourceSize = 0;     // bytes read from the file
  bool packed = false;         // false: the packer failed
  bool streamed = false;       // the job was a streamed one: nothing was read
  Status status;               // why the file cannot go into the book
};

// Reads and packs one job's file into result. A file that cannot go into
// the book is told in result->status; what a library throws (a failed
// allocation) and the file's own failures (FileException) are thrown.
using PackFunction = std::function<void(const PackJob& job, PackedFile* result)>;

// The number of cores this process may run on; at least 1.
unsigned CoresToPackOn();

class PackPool {
 public:
  // How far the workers may run ahead of the caller by default: the bytes
  // of files being packed or waiting to be taken.
  static constexpr uint64_t kDefaultBudget = uint64_t{48} << 20;
  // And at most this many files, however small.
  static constexpr size_t kMaxAhead = 256;

  // threads workers pack the jobs; with fewer than 2, or when no thread can
  // be started, Take packs each job itself on the calling thread. A single
  // job larger than budget is still packed, alone.
  PackPool(std::vector<PackJob> jobs, PackFunction pack, unsigned threads,
           uint64_t budget = kDefaultBudget);
  // Stops the workers after the jobs they are packing and waits for them.
  ~PackPool();
  PackPool(const PackPool&) = delete;
  PackPool& operator=(const PackPool&) = delete;

  // How often the caller gets its turn while it waits for a job.
  static constexpr std::chrono::milliseconds kWaitingTurn{10};

  // The result of job index, waiting for it as needed. Jobs are taken once
  // each, in ascending order. Rethrows what the job threw. While a worker
  // still packs the job, whileWaiting (when given) runs on the calling
  // thread every kWaitingTurn, so a caller that draws a window can let it
  // paint while one large file is packed.
  PackedFile Take(size_t index, const std::function<void()>& whileWaiting = {});

 private:
  struct Slot {
    PackedFile result;
    std::exception_ptr error;
    bool done = false;
  };

  void Work();
  void Run(size_t index);
  bool MayStart() const;  // with mutex_ held

  std::vector<PackJob> jobs_;
  PackFunction pack_;
  uint64_t budget_;

  std::mutex mutex_;
  std::condition_variable job_ready_;     // a worker may start the next job
  std::condition_variable result_ready_;  // a job finished
  std::vector<Slot> slots_;
  size_t next_job_ = 0;       // the next job a worker starts
  size_t next_taken_ = 0;     // the next job the caller takes
  uint64_t ahead_bytes_ = 0;  // sizes of the jobs started and not yet taken
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace qb
