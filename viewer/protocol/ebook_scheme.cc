#include "viewer/protocol/ebook_scheme.h"

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <vector>

#include "common/payload/block_unpacker.h"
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

namespace {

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
  CatchAtEdge(uri, [&] {
    if (handler->ServeStreamed(request, uri)) {
      finished = true;
      return;
    }
    std::optional<Served> served = handler->Serve(uri);
    if (!served) return;
    gsize size = served->bytes.size();
    auto owned = std::make_unique<std::vector<uint8_t>>(std::move(served->bytes));
    GBytesPtr data(g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer vector) { delete static_cast<std::vector<uint8_t>*>(vector); }, owned.get()));
    owned.release();  // the bytes own the vector now
    Span span = RequestedSpan(request, size);
    if (span.unsatisfiable) {
      RefuseRange(request, size);
      finished = true;
      return;
    }
    GBytesPtr part(g_bytes_new_from_bytes(data.get(), static_cast<gsize>(span.start),
                                          static_cast<gsize>(span.length)));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(part.get()));
    FinishWith(request, stream.get(), span, size, served->mime);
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

bool EBookSchemeHandler::ServeStreamed(WebKitURISchemeRequest* request, const std::string& uri) {
  if (pages == nullptr) return false;
  std::string path;
  if (Failed(UrlToPath(uri.substr(0, uri.find('#')), &path))) return false;
  // Entries of the temporary folder are no business of the scheme.
  if (pages->ExtractFromMemory() && !IsHelpEntry(path)) return false;
  const PageRecord* record = pages->FindPage(path);
  if (record == nullptr) return false;
  // The replacement pairs work on a page's whole text.
  if (record->inSequence != 0 && !pages->FindStrings().empty()) return false;
  const CUpdateElem* item = pages->ContentItem(*record);
  if (item == nullptr) return false;
  BlockUnpacker sniffer(item->Data(), item->size);
  if (!sniffer.Ok() || sniffer.Size() <= kStreamedEntrySize) return false;
  // The type from the name and the first bytes, as for a whole entry.
  uint8_t head[4096];
  long got = sniffer.Read(head, sizeof head);
  if (got <= 0) return false;
  std::string mime = GuessMimeType(record->name, head, static_cast<size_t>(got));
  uint64_t size = sniffer.Size();
  Span span = RequestedSpan(request, size);
  if (span.unsatisfiable) {
    RefuseRange(request, size);
    return true;
  }
  GObjectPtr<GInputStream> stream(
      NewEntryStream(access, item, record->name, span.start, span.length));
  FinishWith(request, stream.get(), span, size, mime);
  return true;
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
