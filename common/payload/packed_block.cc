#include "common/payload/packed_block.h"

#include <bzlib.h>
#include <zlib.h>

#include <limits>
#include <new>

#include "common/payload/payload_format.h"
#include "common/platform/coding.h"

namespace qb {

namespace {

constexpr int kMaxPackAttempts = 4;
// zlib cannot expand data by more than about 1032:1, so an unpacked size
// beyond this bound can never be reached by a zlib stream of that length.
constexpr uint64_t kZlibMaxRatio = 1032;

void Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

std::optional<PackedHeader> ReadPackedHeader(const uint8_t* block, size_t block_size) {
  if (block == nullptr || block_size < kPackedHeaderSize) return std::nullopt;
  PackedHeader header;
  header.unpackedSize = DecodeDword(block);
  header.method = block[4];
  return header;
}

bool Pack(const uint8_t* data, size_t length, int compression, std::vector<uint8_t>* block) {
  block->clear();
  if (length > std::numeric_limits<uint32_t>::max()) return false;
  if (compression == kCompressionBest && length < kBzip2MinInput) compression = kCompressionMedium;
  uint8_t method = compression == kCompressionBest ? kMethodBzip2 : kMethodZlib;
  int level = compression == kCompressionNone ? 0 : compression == kCompressionNormal ? 1 : 9;

  size_t capacity = static_cast<size_t>(static_cast<double>(length) * 1.01 + 650);
  for (int attempt = 0; attempt < kMaxPackAttempts; ++attempt, capacity *= 2) {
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
    if (!too_small) {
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
  if (method == kMethodZlib && unpacked > stream_size * kZlibMaxRatio + 64) {
    Fail(error, "packed block claims " + std::to_string(unpacked) + " bytes, more than its " +
                    std::to_string(stream_size) + "-byte stream can hold");
    return false;
  }
  try {
    out->resize(size_t{unpacked} + 1);
  } catch (const std::bad_alloc&) {
    out->clear();
    out->shrink_to_fit();
    Fail(error, "cannot allocate " + std::to_string(unpacked) + " bytes for a packed block");
    return false;
  }
  size_t produced;
  bool ok;
  if (method == kMethodBzip2) {
    unsigned int dest_len = unpacked;
    int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out->data()), &dest_len,
                                        const_cast<char*>(reinterpret_cast<const char*>(stream)),
                                        static_cast<unsigned int>(stream_size), 0, 0);
    ok = rc == BZ_OK;
    produced = dest_len;
  } else {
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
  (*out)[unpacked] = 0;
  return true;
}

}  // namespace qb
