// The title a new book takes from its source folder: the home page's
// <title>, as a reader sees it in the window's caption.
#pragma once

#include <optional>
#include <string>

namespace qb {

class EBookProject;

// The <title> of the project's home page (entry 0, read from sourceFolder)
// with its character references decoded and its runs of white space made
// one blank, trimmed. Nothing when there is no home page, it cannot be read,
// has no title, an empty one, or one that is not UTF-8. Only the page's first
// kTitleSearchBytes are looked at.
std::optional<std::string> HomePageTitle(const EBookProject& project);

constexpr size_t kTitleSearchBytes = 256 * 1024;

}  // namespace qb
