/*
 * Packs one file on a background thread and hands the packed block to the writer in pieces. The
 * constructor's thread runs Pack, which reads the file 1 MiB at a time through a BlockPacker and
 * passes output of at least kOutPiece to Put. Next, on the writer's thread, takes pieces off the
 * shared deque. Put waits while queued_ is at or above kAhead, and Next lowers queued_ and wakes
 * it, both under mutex_ and changed_. When Pack ends, the thread records its status or thrown
 * exception and sets done_. The destructor sets stop_ so that a waiting Put gives up, then joins
 * the thread.
 */
#include "compiler/engine/streamed_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "common/payload/block_packer.h"
#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"
#include "common/platform/file.h"

namespace qb {

namespace {

// How much of the file is read at a time, and how much packed output makes
// a piece for the writer.
constexpr size_t kReadPiece = size_t{1} << 20;
constexpr size_t kOutPiece = size_t{1} << 20;
constexpr std::chrono::milliseconds kWaitingTurn{10};

}  // namespace

StreamedFile::StreamedFile(std::string path, int compression) : path_(std::move(path)) {
  thread_ = std::thread([this, compression] {
    Status status;
    // The file's own failures and a failed allocation are thrown; they
    // reach the writer from Next.
    try {
      status = Pack(compression);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::current_exception();
    }
    // Publishing done_ under the lock and waking every waiter lets a Next that is waiting on ready
    // see the end and return its empty piece.
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = std::move(status);
    done_ = true;
    changed_.notify_all();
  });
}

StreamedFile::~StreamedFile() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A Put waiting for room wakes on stop_ and returns false, so Pack returns and the join below
    // can finish.
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

Status StreamedFile::Pack(int compression) {
  File file(path_, File::kModeRead | File::kShareDenyNone | File::kRegularOnly);
  uint64_t length = file.GetLength();
  // The packer takes a 32-bit length, so a larger file is refused before any byte is read.
  if (length > UINT32_MAX)
    return Status::Error("Cannot read file " + path_ + "\n" + std::strerror(EFBIG));
  const Status cannot_compress = Status::Error("Cannot save EBook file:\ncannot compress " + path_);
  BlockPacker packer(static_cast<uint32_t>(length), compression);
  std::vector<uint8_t> out = packer.Header();
  // The buffer is min(length, 1 MiB): a 300-byte file gets 300 bytes. An empty file skips the loop
  // and yields only the header and what Finish adds.
  std::vector<uint8_t> in(static_cast<size_t>(std::min<uint64_t>(length, kReadPiece)));
  for (uint64_t left = length; left > 0;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
    file.ReadExact(in.data(), n);
    left -= n;
    if (!packer.Feed(in.data(), n, &out)) return cannot_compress;
    if (out.size() >= kOutPiece) {
      // False only once the destructor has set stop_, so this is a quiet end, not an error.
      if (!Put(std::move(out))) return Status();
      out.clear();
    }
  }
  if (!packer.Finish(&out)) return cannot_compress;
  source_size_ = length;
  // The final piece is withheld here, so Next ends with an empty piece after the earlier pieces.
  // The writer must then check NeedsZlib.
  if (packer.Method() == kMethodBzip2 && !WithinRatio(length, packer.StreamSize())) {
    std::lock_guard<std::mutex> lock(mutex_);
    needs_zlib_ = true;
    return Status();
  }
  Put(std::move(out));
  return Status();
}

bool StreamedFile::Put(std::vector<uint8_t> piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Only the room is checked, not the piece's size, so the queue can pass kAhead by one piece. For
  // example, 7.9 MiB queued plus a 1.2 MiB piece.
  changed_.wait(lock, [this] { return stop_ || queued_ < kAhead; });
  if (stop_) return false;
  queued_ += piece.size();
  pieces_.push_back(std::move(piece));
  changed_.notify_all();
  return true;
}

std::vector<uint8_t> StreamedFile::Next(const std::function<void()>& whileWaiting) {
  // This covers a caller that is busy writing between calls, not only one waiting inside Next.
  if (whileWaiting && std::chrono::steady_clock::now() - last_turn_ >= kWaitingTurn) {
    whileWaiting();
    last_turn_ = std::chrono::steady_clock::now();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return !pieces_.empty() || done_; };
  if (!whileWaiting) {
    changed_.wait(lock, ready);
  } else {
    // wait_for returns false on a timeout with nothing ready. The lock is dropped around
    // whileWaiting so the packing thread can Put meanwhile.
    while (!changed_.wait_for(lock, kWaitingTurn, ready)) {
      lock.unlock();
      whileWaiting();
      last_turn_ = std::chrono::steady_clock::now();
      lock.lock();
    }
  }
  // Queued pieces are drained before done_ or error_ count, so every piece is delivered ahead of
  // the empty one.
  if (!pieces_.empty()) {
    std::vector<uint8_t> piece = std::move(pieces_.front());
    pieces_.pop_front();
    queued_ -= piece.size();
    changed_.notify_all();
    return piece;
  }
  // A thrown failure surfaces only after the last queued piece. Otherwise the empty piece means
  // finished, and status() tells whether it failed.
  if (error_) std::rethrow_exception(error_);
  return {};
}

}  // namespace qb
