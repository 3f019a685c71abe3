// The e-book: scheme on a WebKit web context. Every request WebKit makes for
// an e-book: URL is finished exactly once: with the entry's bytes (unpacked
// whole through one CEBookProtocol, or, for a large entry, as a stream that
// unpacks as WebKit reads) and a MIME type guessed from its name and
// content, or with an error. A request for a byte range (a film being
// scrubbed) gets that range.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/book/page_model.h"
#include "viewer/protocol/entry_stream.h"

namespace qb {

inline constexpr char kEBookScheme[] = "e-book";

// Entries that unpack to more than this are streamed to WebKit as it reads
// them; smaller ones are unpacked whole, in one piece.
inline constexpr uint64_t kStreamedEntrySize = uint64_t{8} << 20;

// The MIME type for an entry: GLib's guess from name and content, since
// WebKit does not sniff custom schemes.
std::string GuessMimeType(const std::string& name, const uint8_t* data, size_t size);

class EBookSchemeHandler {
 public:
  // Registers the scheme on context (as secure, local and CORS-enabled, so
  // that pages load their pictures, style sheets and scripts and may link
  // to files of the temporary folder) and serves it from pages. The context
  // owns the handler: it lives as long as the context.
  static EBookSchemeHandler* Register(WebKitWebContext* context, const PageModel* pages);

  // From now on every request fails and every entry stream stops; called
  // at exit, before the pages go. Waits for a stream's read under way.
  void Detach() {
    pages = nullptr;
    access->Close();
  }

  // Requests failed since registration.
  int Failures() const { return failures; }

 private:
  // An entry's bytes and their type, ready to hand to WebKit.
  struct Served {
    std::vector<uint8_t> bytes;
    std::string mime;
  };

  explicit EBookSchemeHandler(const PageModel* pages)
      : pages(pages), access(std::make_shared<BookAccess>(pages)) {}
  static void RequestCb(WebKitURISchemeRequest* request, gpointer self);
  static void DestroyCb(gpointer self);
  // The entry for uri, or nothing when it cannot be served.
  std::optional<Served> Serve(const std::string& uri);
  // Answers request with a stream that unpacks the entry as WebKit reads,
  // when the entry is large and served as stored; false (request left
  // alone) for every other entry.
  bool ServeStreamed(WebKitURISchemeRequest* request, const std::string& uri);
  void Fail(WebKitURISchemeRequest* request, const char* uri);

  const PageModel* pages;
  std::shared_ptr<BookAccess> access;
  int failures = 0;
};

}  // namespace qb
