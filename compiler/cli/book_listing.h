// The listing mode of the command-line builder: what an e-book holds.
#pragma once

#include <cstdio>
#include <string>

namespace qb {

enum class ListingFormat { kText, kJson };

// Prints the title and one line per entry of the e-book at path: unpacked
// size, packed size, flags (P page sequence, S search) and name; as JSON
// for tools, one object with the title, build date and an array of entries.
// Returns false and prints nothing to out when the file holds no readable
// payload; error then says why.
bool ListBook(const std::string& path, std::FILE* out, std::string* error,
              ListingFormat format = ListingFormat::kText);

}  // namespace qb
