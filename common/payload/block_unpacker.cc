/*
 * Unpacks a packed block's zlib or bzip2 stream on demand. The constructor only reads the header
 * and rejects claims the stream cannot hold. The first Read sets up the decompressor over the
 * whole stream, and each Read fills out with at most the bytes still claimed. CheckEnd runs once
 * the claimed size is reached and probes for one more byte, proving the stream ends exactly there.
 * Fail keeps only the first error; once it is set, Read returns -1 for good.
 */
#include "common/payload/block_unpacker.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"

namespace qb {

struct BlockUnpacker::Streams {
  z_stream zlib{};
  bz_stream bzip2{};
};

namespace {

// The most either library is given or asked for in one call.
constexpr size_t kMaxCall = std::numeric_limits<unsigned int>::max();

}  // namespace

// Fields set before a failure keep their values, but Read refuses at once because error_ is no
// longer empty.
BlockUnpacker::BlockUnpacker(const uint8_t* block, size_t block_size)
    : streams_(std::make_unique<Streams>()) {
  std::optional<PackedHeader> header = ReadPackedHeader(block, block_size);
  if (!header) {
    Fail("packed block of " + std::to_string(block_size) + " bytes has no header");
    return;
  }
  stream_ = block + kPackedHeaderSize;
  stream_size_ = block_size - kPackedHeaderSize;
  method_ = header->method;
  size_ = header->unpackedSize;
  if (method_ != kMethodZlib && method_ != kMethodBzip2) {
    Fail("packed block has unknown method " + std::to_string(method_));
  } else if (!WithinRatio(size_, stream_size_)) {
    Fail("packed block claims " + std::to_string(size_) + " bytes, more than its " +
         std::to_string(stream_size_) + "-byte stream can hold");
  } else if (stream_size_ > kMaxCall) {
    Fail("packed block's stream is too long");
  }
}

// started_ is set only after the init succeeds, so a failed or never-run init has nothing to end.
BlockUnpacker::~BlockUnpacker() {
  if (!started_) return;
  if (method_ == kMethodBzip2) {
    BZ2_bzDecompressEnd(&streams_->bzip2);
  } else {
    inflateEnd(&streams_->zlib);
  }
}

size_t BlockUnpacker::BlockBytesRead() const {
  if (!started_) return 0;
  // avail_in counts the stream bytes not yet consumed. With a 100-byte stream and 30 bytes left,
  // this gives the header size plus 70.
  size_t left = method_ == kMethodBzip2 ? streams_->bzip2.avail_in : streams_->zlib.avail_in;
  return kPackedHeaderSize + (stream_size_ - left);
}

bool BlockUnpacker::Fail(std::string text) {
  if (error_.empty()) error_ = std::move(text);
  return false;
}

long BlockUnpacker::Broken(std::string text) {
  Fail(std::move(text));
  return -1;
}

long BlockUnpacker::Read(uint8_t* out, size_t count) {
  if (!error_.empty()) return -1;
  if (ended_ || count == 0) return 0;
  // The decompressor is set up on the first Read with a nonzero count, not in the constructor.
  if (!started_) {
    int rc;
    if (method_ == kMethodBzip2) {
      rc = BZ2_bzDecompressInit(&streams_->bzip2, 0, 0) == BZ_OK ? Z_OK : Z_MEM_ERROR;
      streams_->bzip2.next_in = const_cast<char*>(reinterpret_cast<const char*>(stream_));
      streams_->bzip2.avail_in = static_cast<unsigned int>(stream_size_);
    } else {
      streams_->zlib.next_in = const_cast<Bytef*>(stream_);
      streams_->zlib.avail_in = static_cast<uInt>(stream_size_);
      rc = inflateInit(&streams_->zlib);
    }
    if (rc != Z_OK) return Broken("cannot set up the unpacker of a packed block");
    started_ = true;
  }
  // Never more than the block claims: what it holds beyond is damage.
  uint64_t left = size_ - position_;
  // For example, count 4096, size_ 10000 and position_ 8000 give a left of 2000, so want is 2000.
  size_t want = static_cast<size_t>(std::min<uint64_t>({count, left, kMaxCall}));
  // Everything claimed is already out, so the answer depends on whether the stream really ends
  // here.
  if (want == 0) return CheckEnd() ? 0 : -1;
  size_t produced = 0;
  bool stream_end = false;
  // One call may produce nothing while it consumes input; go on until some
  // bytes come or the stream stops.
  while (produced == 0) {
    int rc;
    if (method_ == kMethodBzip2) {
      streams_->bzip2.next_out = reinterpret_cast<char*>(out);
      streams_->bzip2.avail_out = static_cast<unsigned int>(want);
      rc = BZ2_bzDecompress(&streams_->bzip2);
      produced = want - streams_->bzip2.avail_out;
      stream_end = rc == BZ_STREAM_END;
      if (rc != BZ_OK && !stream_end) return Broken("packed block is damaged (bzip2)");
      // No output, no end and no input left means the stream stopped short; the check after the
      // loop reports it.
      if (!stream_end && produced == 0 && streams_->bzip2.avail_in == 0) break;
    } else {
      streams_->zlib.next_out = out;
      streams_->zlib.avail_out = static_cast<uInt>(want);
      rc = inflate(&streams_->zlib, Z_NO_FLUSH);
      produced = want - streams_->zlib.avail_out;
      stream_end = rc == Z_STREAM_END;
      if (rc != Z_OK && !stream_end) return Broken("packed block is damaged (zlib)");
      if (!stream_end && produced == 0 && streams_->zlib.avail_in == 0) break;
    }
    if (stream_end) break;
  }
  position_ += produced;
  // For example, a block claiming 1000 bytes whose stream ends after 600 is refused here.
  if (stream_end && position_ != size_) {
    return Broken("packed block unpacks to " + std::to_string(position_) + " bytes, not " +
                  std::to_string(size_));
  }
  if (stream_end) ended_ = true;
  // Only a stream that ran out of input without an end leaves produced at 0 here.
  if (produced == 0) {
    return Broken("packed block does not unpack to " + std::to_string(size_) + " bytes");
  }
  // Reaching exactly size_ runs CheckEnd now, so trailing data fails this read rather than a later
  // one.
  if (position_ == size_ && !CheckEnd()) return -1;
  return static_cast<long>(produced);
}

bool BlockUnpacker::CheckEnd() {
  if (ended_) return true;
  // All claimed bytes are out: the stream must end here, with nothing more.
  uint8_t extra = 0;
  int rc;
  size_t produced;
  if (method_ == kMethodBzip2) {
    streams_->bzip2.next_out = reinterpret_cast<char*>(&extra);
    streams_->bzip2.avail_out = 1;
    rc = BZ2_bzDecompress(&streams_->bzip2);
    produced = 1 - streams_->bzip2.avail_out;
    // The end is sound only when the library reports stream end and the probe byte stays empty.
    ended_ = rc == BZ_STREAM_END && produced == 0;
  } else {
    streams_->zlib.next_out = &extra;
    streams_->zlib.avail_out = 1;
    rc = inflate(&streams_->zlib, Z_NO_FLUSH);
    produced = 1 - streams_->zlib.avail_out;
    ended_ = rc == Z_STREAM_END && produced == 0;
  }
  if (ended_) return true;
  // A byte came out, so there is data beyond the claim; no byte and no end means the stream is cut
  // short.
  return Fail(produced != 0
                  ? "packed block holds more than its " + std::to_string(size_) + " bytes"
                  : "packed block does not unpack to " + std::to_string(size_) + " bytes");
}

// Reads through a 64 KiB stack buffer. A Read of 0 means the block ended before count ran out,
// which is not an error here.
bool BlockUnpacker::Skip(uint64_t count) {
  uint8_t scratch[64 * 1024];
  while (count > 0) {
    long got = Read(scratch, static_cast<size_t>(std::min<uint64_t>(count, sizeof scratch)));
    if (got < 0) return false;
    if (got == 0) return true;
    count -= static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace qb
