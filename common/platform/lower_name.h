// Lower case of file and entry names, the one rule every comparison of names
// in both programs goes through.
#pragma once

#include <string>

namespace qb {

// UTF-8 text is lowered character by character; text that is not valid
// UTF-8 is lowered as ASCII, byte by byte.
std::string LowerName(const std::string& name);

}  // namespace qb
