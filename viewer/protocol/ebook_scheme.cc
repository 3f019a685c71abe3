#include "viewer/protocol/ebook_scheme.h"

#include <gio/gio.h>

#include <optional>

#include "common/platform/glib_ptr.h"
#include "viewer/book/viewer_log.h"

namespace qb {

namespace {

// The origin of every page served from the book ("e-book:///index.html").
constexpr char kBookOrigin[] = "e-book://";

// The part of an entry of size bytes that a request asks for: all of it,
// one range of a "Range: bytes=..." header, or nothing it could have.
struct Span {
  uint64_t start = 0;
  uint64_t length = 0;
  bool partial = false;
  bool unsatisfiable = false;
};

Span RequestedSpan(WebKitURISchemeRequest* request, uint64_t size) {
  Span span;
  span.length = size;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr || soup_message_headers_get_one(headers, "Range") == nullptr) return span;
  SoupRange* ranges = nullptr;
  int count = 0;
  if (!soup_message_headers_get_ranges(headers, static_cast<goffset>(size), &ranges, &count)) {
    span.unsatisfiable = true;
    span.length = 0;
    return span;
  }
  // Several ranges at once (multipart answers) are not worth their
  // complexity here: such a request gets the whole entry.
  if (count == 1) {
    span.start = static_cast<uint64_t>(ranges[0].start);
    span.length = static_cast<uint64_t>(ranges[0].end - ranges[0].start + 1);
    span.partial = true;
  }
  soup_message_headers_free_ranges(headers, ranges);
  return span;
}

// A range the entry does not have fails the request: WebKit never finishes
// a custom scheme's 416 answer, so the page's fetch would wait for ever.
void RefuseRange(WebKitURISchemeRequest* request, uint64_t size) {
  GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT,
                              "the range asked for is not within the %" G_GUINT64_FORMAT
                              " bytes of the entry",
                              static_cast<guint64>(size)));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Hands WebKit length bytes from stream for an entry of size bytes, with the
// span's status and the headers every book response carries.
void FinishWith(WebKitURISchemeRequest* request, GInputStream* stream, const Span& span,
                uint64_t size, const std::string& mime) {
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(span.length)));
  if (span.partial) {
    webkit_uri_scheme_response_set_status(response.get(), 206, "Partial Content");
  } else {
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  }
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // A status and the book's own origin let the book's pages read its
  // entries with fetch and XMLHttpRequest as well as show them; without
  // them WebKit refuses such reads as failed cross-origin requests.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kBookOrigin);
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  soup_message_headers_append(headers, "Access-Control-Expose-Headers",
                              "Content-Range, Accept-Ranges");
  soup_message_headers_set_content_length(headers, static_cast<goffset>(span.length));
  if (span.partial) {
    soup_message_headers_set_content_range(headers, static_cast<goffset>(span.start),
                                           static_cast<goffset>(span.start + span.length - 1),
                                           static_cast<goffset>(size));
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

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
  CatchAtEdge(uri, [&] { finished = handler->Answer(request, uri); });
  if (!finished) handler->Fail(request, uri);
}

void EBookSchemeHandler::DestroyCb(gpointer self) { delete static_cast<EBookSchemeHandler*>(self); }

void EBookSchemeHandler::Fail(WebKitURISchemeRequest* request, const char* uri) {
  ++failures;
  GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s: not in this e-book", uri));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

bool EBookSchemeHandler::Answer(WebKitURISchemeRequest* request, const std::string& uri) {
  if (pages == nullptr) return false;
  // WebKit scrolls to a fragment itself; the entry is the part before it.
  std::optional<std::string> path = UrlToPath(uri.substr(0, uri.find('#')));
  if (!path) return false;
  ServedEntry served = Serve(*pages, *path);
  if (!served.ok) {
    // A missing entry is the page's business (a picture it names wrongly);
    // an entry that is there and cannot be served is worth a line.
    if (!served.error.empty()) LogWarning(uri + ": " + served.error);
    return false;
  }
  Span span = RequestedSpan(request, served.size);
  if (span.unsatisfiable) {
    RefuseRange(request, served.size);
    return true;
  }
  GObjectPtr<GInputStream> stream;
  if (served.streamFrom != nullptr) {
    stream.reset(NewEntryStream(access, served.streamFrom, served.name, span.start, span.length));
  } else {
    GBytesPtr part(g_bytes_new_from_bytes(served.bytes.get(), static_cast<gsize>(span.start),
                                          static_cast<gsize>(span.length)));
    stream.reset(g_memory_input_stream_new_from_bytes(part.get()));
  }
  FinishWith(request, stream.get(), span, served.size, served.mime);
  return true;
}

}  // namespace qb
