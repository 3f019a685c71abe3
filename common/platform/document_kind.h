// The kinds of document that both programs treat apart from pages: Word and
// PDF documents, and programs. The compiler leaves Word documents out of a
// book that is served from memory; the viewer hands these documents to the
// programs that open them.
#pragma once

#include <string>

namespace qb {

enum class DocumentKind { kOther, kWord, kPdf, kProgram };

// By the extension of name's last segment (after the last '/' or '\'), in
// any case: "doc" and "rtf" are Word, "pdf" is PDF, "exe" is a program. A
// segment whose only dot is its first character has no extension. A query
// or fragment of a URL must be cut off first.
DocumentKind KindOfDocument(const std::string& name);

}  // namespace qb
