#include "viewer/protocol/ebook_scheme.h"

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <vector>

#include "common/platform/glib_ptr.h"
#include "viewer/book/viewer_log.h"
#include "viewer/protocol/ebook_protocol.h"

namespace qb {

namespace {

constexpr char kUnknownType[] = "application/octet-stream";

// The origin of every page served from the book ("e-book:///index.html").
constexpr char kBookOrigin[] = "e-book://";

// Keeps whether the request ended in success; the data itself is pulled
// through Read once Start has returned.
class ResultSink : public ProtocolSink {
 public:
  void ReportProgress(BindStatus, const std::string&) override {}
  void ReportData(uint32_t /*flags*/, uint32_t progress, uint32_t /*progressMax*/) override {
    available = progress;
  }
  void ReportResult(HResult result, const std::string&) override {
    reported = true;
    this->result = result;
  }

  bool reported = false;
  HResult result = kEFail;
  uint32_t available = 0;
};

}  // namespace

std::string GuessMimeType(const std::string& name, const uint8_t* data, size_t size) {
  gboolean uncertain = FALSE;
  GCharPtr type(g_content_type_guess(name.c_str(), data, size, &uncertain));
  GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  return mime ? std::string(mime.get()) : std::string(kUnknownType);
}

EBookSchemeHandler* EBookSchemeHandler::Register(WebKitWebContext* context,
                                                 const PageModel* pages) {
  auto* handler = new EBookSchemeHandler(pages);
  webkit_web_context_register_uri_scheme(context, kEBookScheme, RequestCb, handler, DestroyCb);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kEBookScheme);
  webkit_security_manager_register_uri_scheme_as_local(security, kEBookScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kEBookScheme);
  return handler;
}

void EBookSchemeHandler::RequestCb(WebKitURISchemeRequest* request, gpointer self) {
  auto* handler = static_cast<EBookSchemeHandler*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Every request ends here exactly once: with its bytes or, whatever went
  // wrong on the way (memory included), with an error.
  bool finished = false;
  CatchAtEdge(uri, [&] {
    std::optional<Served> served = handler->Serve(uri);
    if (!served) return;
    gsize size = served->bytes.size();
    auto owned = std::make_unique<std::vector<uint8_t>>(std::move(served->bytes));
    GBytesPtr data(g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer vector) { delete static_cast<std::vector<uint8_t>*>(vector); }, owned.get()));
    owned.release();  // the bytes own the vector now
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data.get()));
    // A status and the book's own origin let the book's pages read its
    // entries with fetch and XMLHttpRequest as well as show them; without
    // them WebKit refuses such reads as failed cross-origin requests.
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), served->mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kBookOrigin);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    finished = true;
  });
  if (!finished) handler->Fail(request, uri);
}

void EBookSchemeHandler::DestroyCb(gpointer self) { delete static_cast<EBookSchemeHandler*>(self); }

void EBookSchemeHandler::Fail(WebKitURISchemeRequest* request, const char* uri) {
  ++failures;
  GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s: not in this e-book", uri));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

std::optional<EBookSchemeHandler::Served> EBookSchemeHandler::Serve(const std::string& uri) {
  // WebKit scrolls to a fragment itself; the entry is the part before it.
  std::string target = uri.substr(0, uri.find('#'));
  if (pages == nullptr) return std::nullopt;

  CEBookProtocol protocol(*pages);
  ResultSink sink;
  HResult started = protocol.Start(target, &sink, 0);
  if (Failed(started) || !sink.reported || Failed(sink.result)) {
    // A missing entry is the page's business (a picture it names wrongly);
    // an entry that is there and cannot be served is worth a line.
    if (!protocol.LoadError().empty()) LogWarning(uri + ": " + protocol.LoadError());
    protocol.Terminate();
    return std::nullopt;
  }

  // All data is available once Start returns: pull it in one piece, then
  // make sure nothing is left.
  Served served;
  std::vector<uint8_t>& bytes = served.bytes;
  bytes.resize(sink.available);
  uint32_t got = 0;
  if (!bytes.empty()) protocol.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &got);
  bytes.resize(got);
  uint8_t rest[4096];
  for (uint32_t more = 0; protocol.Read(rest, sizeof rest, &more) == kSOk;) {
    bytes.insert(bytes.end(), rest, rest + more);
  }
  // The type goes by the entry's own name: a query in the request is no
  // part of it.
  served.mime = GuessMimeType(protocol.EntryName(), bytes.data(), bytes.size());
  protocol.Terminate();
  return served;
}

}  // namespace qb
