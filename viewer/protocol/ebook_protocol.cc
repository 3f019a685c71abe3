#include "viewer/protocol/ebook_protocol.h"

#include <gio/gio.h>

#include <memory>
#include <vector>

#include "common/payload/block_unpacker.h"
#include "common/platform/document_kind.h"
#include "viewer/book/page_buffer.h"

namespace qb {

std::string PercentDecode(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) &&
        g_ascii_isxdigit(text[i + 2])) {
      decoded += static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 +
                                   g_ascii_xdigit_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

namespace {

// Turns '\' into '/' and resolves "." and ".." folders in the part of path
// before its query or fragment; ".." at the root is dropped.
std::string ResolveFolders(const std::string& path) {
  size_t tail = path.find_first_of("?#");
  std::string folders = path.substr(0, tail);
  for (char& c : folders) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string> segments;
  size_t from = 0;
  for (;;) {
    size_t slash = folders.find('/', from);
    std::string segment = folders.substr(from, slash - from);
    bool last = slash == std::string::npos;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();  // "a/.." names the folder a/
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(std::move(segment));
    }
    if (last) break;
    from = slash + 1;
  }
  std::string resolved;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) resolved += '/';
    resolved += segments[i];
  }
  if (tail != std::string::npos) resolved.append(path, tail, std::string::npos);
  return resolved;
}

}  // namespace

std::optional<std::string> UrlToPath(const std::string& url) {
  std::string decoded = PercentDecode(url);
  size_t colon = decoded.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string rest = ResolveFolders(decoded.substr(colon + 1));
  size_t start = rest.find_first_not_of('/');
  if (start == std::string::npos) start = rest.size();
  size_t end = rest.size();
  while (end > start && rest[end - 1] == '/') --end;
  return rest.substr(start, end - start);
}

std::string GuessMimeType(const std::string& name, const uint8_t* data, size_t size) {
  gboolean uncertain = FALSE;
  GCharPtr type(g_content_type_guess(name.c_str(), data, size, &uncertain));
  GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  return mime ? std::string(mime.get()) : std::string("application/octet-stream");
}

namespace {

// A large entry served as stored, to be unpacked as it is read; false for
// every other entry.
bool ServeStreamed(const PageModel& pages, const std::string& path, ServedEntry* served) {
  // Entries of the temporary folder are no business of the scheme.
  if (pages.ExtractFromMemory() && !IsHelpEntry(path)) return false;
  const PageRecord* record = pages.FindPage(path);
  if (record == nullptr) return false;
  // The replacement pairs work on a page's whole text.
  if (record->inSequence != 0 && !pages.FindStrings().empty()) return false;
  const CUpdateElem* item = pages.ContentItem(*record);
  if (item == nullptr) return false;
  BlockUnpacker sniffer(item->Data(), item->size);
  if (!sniffer.Ok() || sniffer.Size() <= kStreamedEntrySize) return false;
  // The type from the name and the first bytes, as for a whole entry.
  uint8_t head[4096];
  long got = sniffer.Read(head, sizeof head);
  if (got <= 0) return false;
  served->ok = true;
  served->mime = GuessMimeType(record->name, head, static_cast<size_t>(got));
  served->size = sniffer.Size();
  served->streamFrom = item;
  served->name = record->name;
  return true;
}

}  // namespace

ServedEntry Serve(const PageModel& pages, const std::string& path) {
  ServedEntry served;
  if (ServeStreamed(pages, path, &served)) return served;

  // Word documents are opened from the temporary folder by the view; the
  // scheme answers them with nothing.
  if (KindOfDocument(path.substr(0, path.find_first_of("?#"))) == DocumentKind::kWord) {
    served.ok = true;
    served.mime = GuessMimeType(std::string(), nullptr, 0);
    served.bytes.reset(g_bytes_new(nullptr, 0));
    return served;
  }

  auto buffer = std::make_unique<PageBuffer>(pages);
  if (!buffer->LoadEntry(path)) {
    served.error = buffer->Error();
    return served;
  }
  served.ok = true;
  // The type goes by the entry's own name: a query in the request is no
  // part of it.
  served.name = buffer->EntryName();
  served.mime = GuessMimeType(served.name, buffer->Data(), buffer->Length());
  served.size = buffer->Length();
  if (buffer->Length() == 0) {
    served.bytes.reset(g_bytes_new(nullptr, 0));
    return served;
  }
  // The bytes keep the buffer they lie in until WebKit lets go of them.
  const uint8_t* data = buffer->Data();
  served.bytes.reset(g_bytes_new_with_free_func(
      data, buffer->Length(), [](gpointer owner) { delete static_cast<PageBuffer*>(owner); },
      buffer.get()));
  buffer.release();  // the bytes own it now
  return served;
}

}  // namespace qb
