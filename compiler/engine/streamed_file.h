// StreamedFile: one large source file packed on a thread of its own, a
// piece at a time, while the book's writer takes the packed block in pieces
// and writes them. The packing runs at most a few megabytes ahead of the
// writer, so neither the file nor its block is ever held whole, whatever
// its size. The pieces add up to the block Pack makes of the whole file.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/status.h"

namespace qb {

class StreamedFile {
 public:
  // How far the packing runs ahead of the writer.
  static constexpr size_t kAhead = size_t{8} << 20;

  // Starts packing the file at path with compression (as Pack takes it).
  StreamedFile(std::string path, int compression);
  // Stops the packing thread and waits for it.
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // The next piece of the packed block (its header first); empty once the
  // block is complete or the packing failed (status()). Rethrows what the
  // packing thread met that was thrown (a FileException for the file, a
  // failed allocation). whileWaiting (when given) runs on the calling
  // thread every 10 ms, while Next waits and between the calls of a caller
  // that is busy writing what it took (a stored file comes faster than a
  // disk writes it), so a window that builds keeps answering.
  std::vector<uint8_t> Next(const std::function<void()>& whileWaiting = {});
  // Once Next gave its empty piece: why the file cannot go into the book
  // (larger than 32 bits, or the compressor failed), as the author is told.
  const Status& status() const { return status_; }
  // The bytes read from the file; complete once Next gave its empty piece.
  uint64_t SourceSize() const { return source_size_; }
  // Once Next gave its empty piece: the bzip2 stream came out shorter than
  // a reader takes for sound (WithinRatio), so the block is void and the
  // file is to be packed again with zlib, as Pack does.
  bool NeedsZlib() const { return needs_zlib_; }

 private:
  Status Pack(int compression);
  // Hands a piece to the writer, waiting while the writer is kAhead behind.
  // False when the writer has gone.
  bool Put(std::vector<uint8_t> piece);

  std::string path_;
  uint64_t source_size_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> pieces_;
  size_t queued_ = 0;
  bool done_ = false;
  bool needs_zlib_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  Status status_;
  std::chrono::steady_clock::time_point last_turn_ = std::chrono::steady_clock::now();
  std::thread thread_;
};

}  // namespace qb
