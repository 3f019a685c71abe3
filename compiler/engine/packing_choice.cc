/*
 * Decides whether a file is worth compressing by deflating a sample of it at zlib's fastest level
 * and checking the saving. A file up to three sample lengths long is sampled whole; a larger one
 * gives three blocks taken from its start, middle and end. The in-memory and on-disk overloads
 * differ only in the ReadAt they pass to the shared chooser. Whenever sampling or compressing
 * fails, the project's own method is kept.
 */
#include "compiler/engine/packing_choice.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/payload/packed_block.h"

namespace qb {

namespace {

// Three samples of this size; a smaller file is its own sample.
constexpr size_t kSample = 8192;
// A sample that zlib's fastest level shrinks by less than this share (in
// hundredths) marks the file as packed already.
constexpr size_t kWorthPacking = 2;

std::vector<uint8_t> Sample(uint64_t size, const ReadAt& read) {
  std::vector<uint8_t> sample;
  if (size <= 3 * kSample) {
    sample.resize(static_cast<size_t>(size));
    sample.resize(read(0, sample.data(), sample.size()));
    return sample;
  }
  // For a 100000-byte file the samples start at 0, 45904 and 91808.
  const uint64_t offsets[] = {0, size / 2 - kSample / 2, size - kSample};
  sample.resize(3 * kSample);
  size_t got = 0;
  for (uint64_t offset : offsets) got += read(offset, sample.data() + got, kSample);
  // The sample shrinks to the bytes actually read, so a short read just gives a smaller sample.
  sample.resize(got);
  return sample;
}

}  // namespace

int ChoosePacking(int compression, uint64_t size, const ReadAt& read) {
  // Files too small to sample well cost nothing to pack either way.
  if (compression == kCompressionNone || size < kSample) return compression;
  std::vector<uint8_t> sample = Sample(size, read);
  // Nothing could be read, so there is no evidence either way and the chosen method stays.
  if (sample.empty()) return compression;
  uLongf packed = compressBound(static_cast<uLong>(sample.size()));
  std::vector<uint8_t> out(packed);
  if (compress2(out.data(), &packed, sample.data(), static_cast<uLong>(sample.size()), 1) != Z_OK) {
    return compression;
  }
  // A 24576-byte sample is worth packing only if it deflates to at most 24084 bytes, because
  // packed × 100 must stay below 24576 × 98.
  bool worth = packed * 100 < sample.size() * (100 - kWorthPacking);
  return worth ? compression : kCompressionNone;
}

int ChoosePacking(int compression, const uint8_t* data, size_t size) {
  return ChoosePacking(compression, size, [data, size](uint64_t offset, uint8_t* out, size_t n) {
    // Reads past the end return 0 bytes and reads near the end are clamped, matching what pread
    // would give for a file.
    size_t count = offset >= size ? 0 : std::min<size_t>(n, size - static_cast<size_t>(offset));
    if (count != 0) std::memcpy(out, data + offset, count);
    return count;
  });
}

int ChoosePackingForFile(int compression, const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return compression;
  off_t end = ::lseek(fd, 0, SEEK_END);
  int chosen = compression;
  // An empty file, or a failed lseek (−1), keeps compression without sampling.
  if (end > 0) {
    chosen = ChoosePacking(
        compression, static_cast<uint64_t>(end), [fd](uint64_t offset, uint8_t* out, size_t n) {
          size_t done = 0;
          while (done < n) {
            ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0 && errno == EINTR) continue;
            // Stops short at end of file or on an error other than EINTR, and returns the bytes
            // gathered so far.
            if (r <= 0) break;
            done += static_cast<size_t>(r);
          }
          return done;
        });
  }
  ::close(fd);
  return chosen;
}

}  // namespace qb
