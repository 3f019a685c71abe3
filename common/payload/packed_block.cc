#include "common/payload/packed_block.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "common/payload/payload_format.h"
#include "common/platform/coding.h"

namespace qb {

namespace {

constexpr int kMaxPackAttempts = 4;
// zlib cannot expand data by more than about 1032:1, so an unpacked size
// beyond this bound can never be reached by a zlib stream of that length.
// bzip2 can (a run of one byte costs almost nothing), which makes a few
// hundred bytes unpack to gigabytes; its blocks are held to the same bound,
// and the packer uses zlib for data that bzip2 would pack further.
constexpr uint64_t kMaxRatio = 1032;
constexpr uint64_t kMaxRatioSlack = 64;

// A bzip2 claim up to this many times its stream (plus the first capacity)
// gets its whole buffer at once; a larger one is believed only as far as
// the data goes. Text packs about 4:1, so real books stay well inside.
constexpr size_t kBzip2PlausibleRatio = 64;
constexpr size_t kBzip2FirstCapacity = size_t{64} << 10;

void Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// Grows out to size bytes; false, with out emptied and error set, when the
// memory cannot be had.
bool Reserve(std::vector<uint8_t>* out, size_t size, std::string* error) {
  try {
    out->resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    out->clear();
    out->shrink_to_fit();
    Fail(error, "cannot allocate " + std::to_string(size) + " bytes for a packed block");
    return false;
  }
}

enum class Unpacked { kWhole, kDamaged, kNoMemory };

// A claim within the ratio bound can still be far more than the stream
// holds (a damaged size field). The buffer is made as large as the claim
// only when the claim is plausible for the stream; otherwise it grows with
// the data that actually arrives, up to unpackedSize plus the one byte that
// tells a stream holding more than it claims. A damaged size then costs no
// more memory than the stream's real contents.
Unpacked UnpackBzip2(const uint8_t* stream, size_t stream_size, uint32_t unpacked,
                     std::vector<uint8_t>* out, size_t* produced, std::string* error) {
  *produced = 0;
  if (stream_size > std::numeric_limits<unsigned int>::max()) return Unpacked::kDamaged;
  const size_t limit = size_t{unpacked} + 1;
  bz_stream bz{};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) {
    Fail(error, "cannot allocate bzip2's tables for a packed block");
    return Unpacked::kNoMemory;
  }
  bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(stream));
  bz.avail_in = static_cast<unsigned int>(stream_size);
  size_t capacity = std::min(limit, stream_size * kBzip2PlausibleRatio + kBzip2FirstCapacity);
  int rc = BZ_OK;
  for (;;) {
    if (!Reserve(out, capacity, error)) {
      BZ2_bzDecompressEnd(&bz);
      return Unpacked::kNoMemory;
    }
    bz.next_out = reinterpret_cast<char*>(out->data() + *produced);
    bz.avail_out = static_cast<unsigned int>(capacity - *produced);
    rc = BZ2_bzDecompress(&bz);
    *produced = capacity - bz.avail_out;
    // More room only while the stream is sound and filled all there was; a
    // stream that ends or fails, or a buffer already past the claim, stops.
    if (rc != BZ_OK || bz.avail_out != 0 || capacity == limit) break;
    capacity = std::min(limit, capacity * 2);
  }
  BZ2_bzDecompressEnd(&bz);
  return rc == BZ_STREAM_END ? Unpacked::kWhole : Unpacked::kDamaged;
}

}  // namespace

bool WithinRatio(uint64_t unpacked, uint64_t stream_size) {
  return unpacked <= stream_size * kMaxRatio + kMaxRatioSlack;
}

std::optional<PackedHeader> ReadPackedHeader(const uint8_t* block, size_t block_size) {
  if (block == nullptr || block_size < kPackedHeaderSize) return std::nullopt;
  PackedHeader header;
  header.unpackedSize = DecodeDword(block);
  header.method = block[4];
  return header;
}

bool Pack(const uint8_t* data, size_t length, int compression, std::vector<uint8_t>* block,
          size_t maxBlock, bool* tooLarge) {
  block->clear();
  if (tooLarge != nullptr) *tooLarge = false;
  if (length > std::numeric_limits<uint32_t>::max()) return false;
  if (maxBlock <= kPackedHeaderSize) {
    if (tooLarge != nullptr) *tooLarge = true;
    return false;
  }
  // The compressors stop when the output buffer is full, so a block that
  // cannot fit costs only the work up to the limit.
  const size_t maxCapacity = maxBlock - kPackedHeaderSize;
  if (compression == kCompressionBest && length < kBzip2MinInput) compression = kCompressionMedium;
  uint8_t method = compression == kCompressionBest ? kMethodBzip2 : kMethodZlib;
  int level = compression == kCompressionNone ? 0 : compression == kCompressionNormal ? 1 : 9;

  size_t capacity = static_cast<size_t>(static_cast<double>(length) * 1.01 + 650);
  for (int attempt = 0; attempt < kMaxPackAttempts; ++attempt, capacity *= 2) {
    const bool capped = capacity >= maxCapacity;
    capacity = std::min(capacity, maxCapacity);
    block->resize(kPackedHeaderSize + capacity);
    uint8_t* out = block->data();
    EncodeDword(out, static_cast<uint32_t>(length));
    out[4] = method;
    bool too_small;
    size_t packed;
    if (method == kMethodBzip2) {
      unsigned int dest_len = static_cast<unsigned int>(capacity);
      int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out + kPackedHeaderSize), &dest_len,
                                        const_cast<char*>(reinterpret_cast<const char*>(data)),
                                        static_cast<unsigned int>(length), 9, 0, 30);
      too_small = rc == BZ_OUTBUFF_FULL;
      if (rc != BZ_OK && !too_small) break;
      packed = dest_len;
    } else {
      uLongf dest_len = capacity;
      int rc = compress2(out + kPackedHeaderSize, &dest_len, data, length, level);
      too_small = rc == Z_BUF_ERROR;
      if (rc != Z_OK && !too_small) break;
      packed = dest_len;
    }
    if (too_small && capped) {
      block->clear();
      block->shrink_to_fit();
      if (tooLarge != nullptr) *tooLarge = true;
      return false;
    }
    if (!too_small) {
      // A block the reader would take for a bomb: zlib packs it instead.
      if (method == kMethodBzip2 && !WithinRatio(length, packed)) {
        return Pack(data, length, kCompressionMedium, block, maxBlock, tooLarge);
      }
      block->resize(kPackedHeaderSize + packed);
      block->shrink_to_fit();
      return true;
    }
  }
  block->clear();
  return false;
}

bool DecompressEntry(const uint8_t* item, size_t item_size, std::vector<uint8_t>* out,
                     std::string* error) {
  out->clear();
  std::optional<PackedHeader> header = ReadPackedHeader(item, item_size);
  if (!header) {
    Fail(error, "packed block of " + std::to_string(item_size) + " bytes has no header");
    return false;
  }
  uint32_t unpacked = header->unpackedSize;
  uint8_t method = header->method;
  const uint8_t* stream = item + kPackedHeaderSize;
  size_t stream_size = item_size - kPackedHeaderSize;
  if (method != kMethodZlib && method != kMethodBzip2) {
    Fail(error, "packed block has unknown method " + std::to_string(method));
    return false;
  }
  if (!WithinRatio(unpacked, stream_size)) {
    Fail(error, "packed block claims " + std::to_string(unpacked) + " bytes, more than its " +
                    std::to_string(stream_size) + "-byte stream can hold");
    return false;
  }
  size_t produced;
  bool ok;
  if (method == kMethodBzip2) {
    Unpacked result = UnpackBzip2(stream, stream_size, unpacked, out, &produced, error);
    if (result == Unpacked::kNoMemory) return false;
    ok = result == Unpacked::kWhole;
  } else {
    if (!Reserve(out, size_t{unpacked} + 1, error)) return false;
    uLongf dest_len = unpacked;
    int rc = uncompress(out->data(), &dest_len, stream, stream_size);
    ok = rc == Z_OK;
    produced = dest_len;
  }
  // A stream that stops short of unpackedSize, or holds more than it, or is
  // damaged, is a damaged entry: never serve its bytes.
  if (!ok || produced != unpacked) {
    out->clear();
    out->shrink_to_fit();
    Fail(error, ok ? "packed block unpacks to " + std::to_string(produced) + " bytes, not " +
                         std::to_string(unpacked)
                   : "packed block does not unpack to " + std::to_string(unpacked) + " bytes");
    return false;
  }
  out->resize(size_t{unpacked} + 1);
  (*out)[unpacked] = 0;
  return true;
}

}  // namespace qb
