// Byte counts as a person reads them.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

// value with "," between groups of three digits: "67,174,656".
std::string GroupedDigits(uint64_t value);

// "64.1 MB (67,174,656 bytes)": the size in the largest of KB, MB and GB
// (of 1024 each) that it reaches, to one decimal, then the exact count.
// Below 1 KB only the count: "512 bytes", "1 byte".
std::string SizeText(uint64_t bytes);

}  // namespace qb
