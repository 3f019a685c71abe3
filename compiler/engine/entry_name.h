// Names of project entries: relative paths with "\" between folders, keeping
// the case found on disk. Every comparison of names goes through LowerName,
// so two spellings of one name always meet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/platform/lower_name.h"

namespace qb {

// Hash and equality of names under LowerName, for indexes of entries. ASCII
// names are compared in place, without a lowered copy.
struct NameHash {
  size_t operator()(std::string_view name) const;
};
struct SameName {
  bool operator()(std::string_view a, std::string_view b) const;
};

// The part after the last "\" or "/".
std::string LeafName(const std::string& name);

// An entry name, or a text that holds entry names, as a person reads it:
// "/" between folders, as everywhere else on this system. Entry names hold
// no "\" of their own (the scan leaves such files out), so every "\" is a
// separator.
std::string ShownName(std::string name);

// The text after the last "." of a file name, or empty when the name has no
// "." or its only "." is the first character (".profile"). The case is kept.
std::string FileExtension(const std::string& file_name);

}  // namespace qb
