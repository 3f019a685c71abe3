// The e-book: scheme on a WebKit web context. Every request WebKit makes for
// an e-book: URL is finished exactly once, with what Serve (ebook_protocol.h)
// gives: the entry's bytes (unpacked whole, or, for a large entry, as a
// stream that unpacks as WebKit reads) and a MIME type guessed from its name
// and content, or an error. A request for a byte range (a film being
// scrubbed) gets that range.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "viewer/book/page_model.h"
#include "viewer/protocol/ebook_protocol.h"
#include "viewer/protocol/entry_stream.h"

namespace qb {

inline constexpr char kEBookScheme[] = "e-book";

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
  explicit EBookSchemeHandler(const PageModel* pages)
      : pages(pages), access(std::make_shared<BookAccess>(pages)) {}
  static void RequestCb(WebKitURISchemeRequest* request, gpointer self);
  static void DestroyCb(gpointer self);
  // Finishes request with the entry for uri and returns true, or returns
  // false and leaves request to Fail.
  bool Answer(WebKitURISchemeRequest* request, const std::string& uri);
  void Fail(WebKitURISchemeRequest* request, const char* uri);

  const PageModel* pages;
  std::shared_ptr<BookAccess> access;
  int failures = 0;
};

}  // namespace qb
