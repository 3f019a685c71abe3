// The stub's integrity value: CRC-32 (zlib, IEEE 802.3) over the first
// 250,001 bytes of a file, or the whole file when it is shorter.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

// Returns 0 when the file cannot be opened or read.
uint32_t ComputeFileChecksum(const std::string& path);

}  // namespace qb
