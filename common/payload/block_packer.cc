#include "common/payload/block_packer.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"
#include "common/platform/coding.h"

namespace qb {

struct BlockPacker::Streams {
  z_stream zlib{};
  bz_stream bzip2{};
};

namespace {

// Output comes in pieces of this size.
constexpr size_t kOutPiece = size_t{256} << 10;
// A stored block's most bytes (zlib's MAX_STORED).
constexpr size_t kStoredBlock = 65535;
// The most either library takes in one call.
constexpr size_t kMaxCall = std::numeric_limits<unsigned int>::max();

}  // namespace

BlockPacker::BlockPacker(uint32_t size, int compression)
    : size_(size), streams_(std::make_unique<Streams>()) {
  // As Pack: Best packs short inputs the way Medium does.
  if (compression == kCompressionBest && size < kBzip2MinInput) compression = kCompressionMedium;
  method_ = compression == kCompressionBest ? kMethodBzip2 : kMethodZlib;
  level_ = compression == kCompressionNone ? 0 : compression == kCompressionNormal ? 1 : 9;
  if (method_ == kMethodBzip2) {
    ok_ = BZ2_bzCompressInit(&streams_->bzip2, 9, 0, 30) == BZ_OK;
  } else {
    ok_ = deflateInit(&streams_->zlib, level_) == Z_OK;
  }
}

BlockPacker::~BlockPacker() {
  if (!ok_) return;
  if (method_ == kMethodBzip2) {
    BZ2_bzCompressEnd(&streams_->bzip2);
  } else {
    deflateEnd(&streams_->zlib);
  }
}

std::vector<uint8_t> BlockPacker::Header() const {
  std::vector<uint8_t> header(kPackedHeaderSize);
  EncodeDword(header.data(), size_);
  header[4] = method_;
  return header;
}

bool BlockPacker::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  if (!ok_ || fed_ + size > size_) return false;
  if (Stored()) {
    // zlib cuts stored blocks where its input and output run out; packed
    // whole, every block but the last holds kStoredBlock bytes. Whole
    // blocks go in one at a time, and the last (at least one byte) waits
    // for Finish, so the blocks fall where they fall packing whole.
    fed_ += size;
    held_.insert(held_.end(), data, data + size);
    size_t at = 0;
    while (held_.size() - at > kStoredBlock) {
      if (!Run(held_.data() + at, kStoredBlock, false, out)) return false;
      at += kStoredBlock;
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  while (size > 0) {
    size_t piece = std::min(size, kMaxCall);
    if (!Run(data, piece, false, out)) return false;
    fed_ += piece;
    data += piece;
    size -= piece;
  }
  return true;
}

bool BlockPacker::Finish(std::vector<uint8_t>* out) {
  if (!ok_ || fed_ != size_) return false;
  bool done = Run(held_.data(), held_.size(), true, out);
  held_.clear();
  return done;
}

bool BlockPacker::Run(const uint8_t* data, size_t size, bool finish, std::vector<uint8_t>* out) {
  if (method_ == kMethodBzip2) {
    bz_stream& bz = streams_->bzip2;
    bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
    bz.avail_in = static_cast<unsigned int>(size);
    for (;;) {
      size_t at = out->size();
      out->resize(at + kOutPiece);
      bz.next_out = reinterpret_cast<char*>(out->data() + at);
      bz.avail_out = static_cast<unsigned int>(kOutPiece);
      int rc = BZ2_bzCompress(&bz, finish ? BZ_FINISH : BZ_RUN);
      size_t produced = kOutPiece - bz.avail_out;
      out->resize(at + produced);
      stream_size_ += produced;
      if (finish) {
        if (rc == BZ_STREAM_END) return true;
        if (rc != BZ_FINISH_OK) return ok_ = false;
      } else {
        if (rc != BZ_RUN_OK) return ok_ = false;
        if (bz.avail_in == 0 && produced < kOutPiece) return true;
      }
    }
  }
  z_stream& z = streams_->zlib;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  for (;;) {
    size_t at = out->size();
    out->resize(at + kOutPiece);
    z.next_out = out->data() + at;
    z.avail_out = static_cast<uInt>(kOutPiece);
    int rc = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
    size_t produced = kOutPiece - z.avail_out;
    out->resize(at + produced);
    stream_size_ += produced;
    if (finish) {
      if (rc == Z_STREAM_END) return true;
      if (rc != Z_OK && rc != Z_BUF_ERROR) return ok_ = false;
    } else {
      if (rc != Z_OK && rc != Z_BUF_ERROR) return ok_ = false;
      if (z.avail_in == 0 && produced < kOutPiece) return true;
    }
  }
}

}  // namespace qb
