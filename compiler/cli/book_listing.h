// The listing mode of the command-line builder: what an e-book holds.
#pragma once

#include <cstdio>
#include <string>

namespace qb {

// Prints the title and one line per entry of the e-book at path: unpacked
// size, packed size, flags (P page sequence, S search) and name. Returns
// false and prints nothing to out when the file holds no readable payload;
// error then says why.
bool ListBook(const std::string& path, std::FILE* out, std::string* error);

}  // namespace qb
