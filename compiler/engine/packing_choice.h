// Whether a file is worth packing: photographs, films, recordings and
// archives are packed already, and deflating or bzip2-ing them again costs
// most of a build's processor time for a percent or less. Such a file is
// stored (zlib level 0) whatever the project's packing method.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qb {

// Reads up to size bytes at offset into out; returns the bytes read.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

// The packing method for a file of size bytes: compression itself, or
// kCompressionNone when samples from its start, middle and end do not
// shrink by kWorthPacking under zlib's fastest level.
int ChoosePacking(int compression, uint64_t size, const ReadAt& read);
int ChoosePacking(int compression, const uint8_t* data, size_t size);
// The same for a file on disk; compression itself when it cannot be read.
int ChoosePackingForFile(int compression, const std::string& path);

}  // namespace qb
