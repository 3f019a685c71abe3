// BlockPacker: packs one file into a packed block piece by piece, so that
// a file of hundreds of megabytes never stands whole in memory, in or out.
// The block's bytes are exactly those Pack makes of the same bytes with the
// same method: the same header, and the same zlib (compress2's level) or
// bzip2 (block size 9, work factor 30) stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qb {

class BlockPacker {
 public:
  // The block of a file of size bytes packed with compression (the
  // project's method, as Pack takes it).
  BlockPacker(uint32_t size, int compression);
  ~BlockPacker();
  BlockPacker(const BlockPacker&) = delete;
  BlockPacker& operator=(const BlockPacker&) = delete;

  // The block's first bytes: the unpacked size and the method.
  std::vector<uint8_t> Header() const;
  uint8_t Method() const { return method_; }
  // Packs the next size bytes of the file, appending what comes out to out.
  // The bytes fed in all must add up to the size given. False when the
  // compressor fails (or more bytes come than announced).
  bool Feed(const uint8_t* data, size_t size, std::vector<uint8_t>* out);
  // Ends the stream, appending its last bytes. False when the compressor
  // fails or fewer bytes came than announced.
  bool Finish(std::vector<uint8_t>* out);
  // The stream's bytes so far (the header not counted).
  uint64_t StreamSize() const { return stream_size_; }

 private:
  bool Run(const uint8_t* data, size_t size, bool finish, std::vector<uint8_t>* out);
  // No compression: zlib stores the bytes in blocks.
  bool Stored() const { return level_ == 0; }

  uint32_t size_;
  uint64_t fed_ = 0;
  uint64_t stream_size_ = 0;
  uint8_t method_;
  int level_;
  bool ok_ = false;
  std::vector<uint8_t> held_;  // stored bytes not yet given to zlib
  struct Streams;              // the zlib and bzip2 states
  std::unique_ptr<Streams> streams_;
};

}  // namespace qb
