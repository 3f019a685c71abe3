// BlockUnpacker: unpacks one packed block piece by piece, so that an entry
// of hundreds of megabytes (a film, a large document) is handed on as it is
// read instead of being held whole. It holds the same line as
// DecompressEntry: the block must unpack to exactly its unpackedSize, a
// claim no stream of that length can reach is refused before anything is
// unpacked, and a stream that holds more, ends early or is damaged is an
// error, found at the latest by the read that reaches the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qb {

class BlockUnpacker {
 public:
  // block (block_size bytes) must outlive the unpacker.
  BlockUnpacker(const uint8_t* block, size_t block_size);
  ~BlockUnpacker();
  BlockUnpacker(const BlockUnpacker&) = delete;
  BlockUnpacker& operator=(const BlockUnpacker&) = delete;

  // Whether the header could be read and the claim is believable; when not,
  // Error() says why and every Read fails.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // The block's unpackedSize.
  uint64_t Size() const { return size_; }
  // Bytes handed out so far.
  uint64_t Position() const { return position_; }
  // Bytes of the block read so far (its header included).
  size_t BlockBytesRead() const;

  // Unpacks up to count bytes into out and returns how many; 0 at the end
  // of a sound block. -1 on a damaged block (Error() says why).
  long Read(uint8_t* out, size_t count);
  // Unpacks and drops count bytes (or up to the end); false on damage.
  bool Skip(uint64_t count);

 private:
  bool Fail(std::string text);
  long Broken(std::string text);
  // Checks, once the stream has produced all it claims, that it ends there.
  bool CheckEnd();

  const uint8_t* stream_ = nullptr;
  size_t stream_size_ = 0;
  uint8_t method_ = 0;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool started_ = false;
  bool ended_ = false;
  struct Streams;  // the zlib and bzip2 states
  std::unique_ptr<Streams> streams_;
  std::string error_;
};

}  // namespace qb
