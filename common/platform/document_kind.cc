/*
 * Classifies a name as a Word, PDF or program document by the lowercased extension of its last
 * path segment, and as kOther in every other case.
 */
#include "common/platform/document_kind.h"

#include <glib.h>

namespace qb {

DocumentKind KindOfDocument(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  // A dot at or before the leaf's start means no extension: "dir.x/name" has its dot at 3 and leaf
  // at 6, and ".rtf" has both at 0, so both are kOther.
  if (dot == std::string::npos || dot <= leaf) return DocumentKind::kOther;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = g_ascii_tolower(c);
  if (extension == "doc" || extension == "rtf") return DocumentKind::kWord;
  if (extension == "pdf") return DocumentKind::kPdf;
  if (extension == "exe") return DocumentKind::kProgram;
  return DocumentKind::kOther;
}

}  // namespace qb
