// Packed blocks: every input is unpacked as a block, and packed with each
// method and unpacked again, which must give the input back.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/payload/packed_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  std::string error;
  if (qb::DecompressEntry(data, size, &out, &error)) {
    auto header = qb::ReadPackedHeader(data, size);
    if (!header || out.size() != size_t{header->unpackedSize} + 1 || out.back() != 0) {
      __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();  // a refused block always says why
  }

  // The round trip, on small inputs so that the search stays quick.
  if (size > 4096) return 0;
  for (int compression = 0; compression <= 3; ++compression) {
    std::vector<uint8_t> block;
    if (!qb::Pack(data, size, compression, &block)) __builtin_trap();
    std::vector<uint8_t> back;
    if (!qb::DecompressEntry(block.data(), block.size(), &back)) __builtin_trap();
    if (back.size() != size + 1 || (size > 0 && std::memcmp(back.data(), data, size) != 0)) {
      __builtin_trap();
    }
  }
  return 0;
}
