// The e-book: scheme without WebKit: how an e-book URL names an entry, and
// Serve, which gives a requested entry's bytes and MIME type, or says why
// it cannot. The WebKit adapter (ebook_scheme.h) hands every request here
// and finishes it once with what Serve gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/platform/glib_ptr.h"
#include "viewer/book/page_model.h"

namespace qb {

// The entry path of an e-book URL: percent escapes decoded, everything
// after the first ':' without the '/' that follow it and without trailing
// '/'. "e-book:///a/b.html", "e-book://a/b.html" and "e-book:a/b.html/" all
// name "a/b.html". '\' separates folders as '/' does (WebKit keeps it in
// e-book: URLs), and "." and ".." folders are resolved, never above the
// book's root. A '?' or '#' part stays. Nothing without ':'.
std::optional<std::string> UrlToPath(const std::string& url);

// Decodes %XX escapes; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text);

// Entries that unpack to more than this are streamed to WebKit as it reads
// them; smaller ones are unpacked whole, in one piece.
inline constexpr uint64_t kStreamedEntrySize = uint64_t{8} << 20;

// The MIME type for an entry: GLib's guess from name and content, since
// WebKit does not sniff custom schemes.
std::string GuessMimeType(const std::string& name, const uint8_t* data, size_t size);

// What Serve gives for one entry.
struct ServedEntry {
  // Whether the entry is served. When not, error says why an entry that the
  // book has cannot be served (a line for the log); it is empty when the
  // book simply has no such entry, which is the page's business.
  bool ok = false;
  std::string error;

  std::string mime;
  // The entry's unpacked size, as served (after the replacement pairs).
  uint64_t size = 0;
  // The entry's bytes, size of them. Null for an entry above
  // kStreamedEntrySize that no replacement pair touches: its packed item
  // is in streamFrom, to be unpacked as it is read (entry_stream.h), under
  // the name the book gives it.
  GBytesPtr bytes;
  const CUpdateElem* streamFrom = nullptr;
  std::string name;
};

// Serves the entry that path (UrlToPath of a request without its fragment)
// names. A page of the sequence gets the replacement pairs. Word documents
// are opened from the temporary folder by the view, and entries of the
// temporary folder are read from their files: both are answered with no
// bytes. The bytes are the unpacked buffer itself, not a copy of it.
ServedEntry Serve(const PageModel& pages, const std::string& path);

}  // namespace qb
