// Packed blocks: unpackedSize DWORD | method BYTE | zlib or bzip2 stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// Packing methods as the project names them.
enum Compression {
  kCompressionNone = 0,
  kCompressionNormal = 1,
  kCompressionMedium = 2,
  kCompressionBest = 3
};

// Inputs shorter than this are packed with kCompressionMedium even when
// kCompressionBest is asked for.
constexpr size_t kBzip2MinInput = 131072;

// What a packed block says of itself before its stream.
struct PackedHeader {
  uint32_t unpackedSize = 0;
  uint8_t method = 0;
};

// Whether a stream of stream_size bytes may claim to unpack to unpacked
// bytes: zlib cannot expand by more than about 1032:1, and bzip2 blocks are
// held to the same bound (a block claiming more is damaged; the packer uses
// zlib for data bzip2 would pack further).
bool WithinRatio(uint64_t unpacked, uint64_t stream_size);

// The header of a block of block_size bytes; nothing when the block is too
// short to hold one.
std::optional<PackedHeader> ReadPackedHeader(const uint8_t* block, size_t block_size);

// Packs data into a new block. Returns false (block left empty) when the
// compressor fails or the output still does not fit after four attempts.
// A block that would pass maxBlock bytes is given up as soon as the output
// reaches that size: false, with *tooLarge set when given.
bool Pack(const uint8_t* data, size_t length, int compression, std::vector<uint8_t>* block,
          size_t maxBlock = SIZE_MAX, bool* tooLarge = nullptr);

// Unpacks a block. On success out holds unpackedSize bytes plus one zero byte
// (so out->size() - 1 is the length) and error is untouched. On failure
// returns false and error says what was wrong with the block.
bool DecompressEntry(const uint8_t* item, size_t item_size, std::vector<uint8_t>* out,
                     std::string* error = nullptr);

}  // namespace qb
