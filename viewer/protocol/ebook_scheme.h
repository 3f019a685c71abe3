// The e-book: scheme on a WebKit web context. Every request WebKit makes for
// an e-book: URL goes through one CEBookProtocol and is finished exactly
// once: with the entry's bytes and a MIME type guessed from its name and
// content, or with an error.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/book/page_model.h"

namespace qb {

inline constexpr char kEBookScheme[] = "e-book";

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

  // From now on every request fails; called at exit, before the pages go.
  void Detach() { pages = nullptr; }

  // Requests failed since registration.
  int Failures() const { return failures; }

 private:
  // An entry's bytes and their type, ready to hand to WebKit.
  struct Served {
    std::vector<uint8_t> bytes;
    std::string mime;
  };

  explicit EBookSchemeHandler(const PageModel* pages) : pages(pages) {}
  static void RequestCb(WebKitURISchemeRequest* request, gpointer self);
  static void DestroyCb(gpointer self);
  // The entry for uri, or nothing when it cannot be served.
  std::optional<Served> Serve(const std::string& uri);
  void Fail(WebKitURISchemeRequest* request, const char* uri);

  const PageModel* pages;
  int failures = 0;
};

}  // namespace qb
