#include "viewer/protocol/ebook_protocol.h"

#include <glib.h>

#include <vector>

#include "common/platform/document_kind.h"

namespace qb {

std::atomic<int> CEBookProtocol::liveObjects{0};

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

HResult UrlToPath(const std::string& url, std::string* path) {
  std::string decoded = PercentDecode(url);
  size_t colon = decoded.find(':');
  if (colon == std::string::npos) return kInetEInvalidUrl;
  std::string rest = ResolveFolders(decoded.substr(colon + 1));
  size_t start = rest.find_first_not_of('/');
  if (start == std::string::npos) start = rest.size();
  size_t end = rest.size();
  while (end > start && rest[end - 1] == '/') --end;
  path->assign(rest, start, end - start);
  return kSOk;
}

CEBookProtocol::CEBookProtocol(const PageModel& pages) : buffer(pages) { ++liveObjects; }

CEBookProtocol::~CEBookProtocol() { --liveObjects; }

HResult CEBookProtocol::DerivePath(const std::string& from) {
  path.reset();
  std::string derived;
  HResult result = UrlToPath(from, &derived);
  if (!Failed(result)) path = std::move(derived);
  return result;
}

HResult CEBookProtocol::Start(const std::string& requestUrl, ProtocolSink* requestSink,
                              uint32_t flags) {
  startFlags = flags;
  url = requestUrl;
  path.reset();
  locked = false;
  terminated = false;
  sink = requestSink;
  HResult result = DerivePath(requestUrl);
  if (Failed(result)) return result;
  if ((startFlags & kParseUrlOnly) != 0) return kSOk;
  return Report();
}

HResult CEBookProtocol::Report() {
  // The sink may terminate the request from inside any report, which also
  // lets go of the sink: check it before each one.
  for (BindStatus status :
       {BindStatus::kFindingResource, BindStatus::kConnecting, BindStatus::kSendingRequest}) {
    if (sink != nullptr) sink->ReportProgress(status, url.value_or(std::string()));
  }
  if (terminated || !path) return kEAbort;

  // Word documents are opened from the temporary folder by the view; the
  // scheme answers them with nothing.
  const std::string& entry = *path;
  if (KindOfDocument(entry.substr(0, entry.find_first_of("?#"))) == DocumentKind::kWord) {
    if (sink != nullptr) sink->ReportResult(kSOk, std::string());
    return kSOk;
  }

  if (!buffer.LoadEntry(entry)) return kEFail;
  uint32_t n = buffer.Length();
  if (n > 0) {
    if (sink != nullptr) sink->ReportData(kFirstDataNotification, n, 0);
    if (sink != nullptr) sink->ReportData(kLastDataNotification | kDataFullyAvailable, n, n);
  } else if (sink != nullptr) {
    sink->ReportData(kLastDataNotification | kDataFullyAvailable, 0, 0);
  }
  if (sink != nullptr) sink->ReportResult(kSOk, std::string());
  return kSOk;
}

HResult CEBookProtocol::Continue() { return kSOk; }

HResult CEBookProtocol::Abort(HResult reason) {
  if (sink != nullptr) sink->ReportResult(Failed(reason) ? reason : kEAbort, std::string());
  return kSOk;
}

HResult CEBookProtocol::Terminate() {
  terminated = true;
  sink = nullptr;
  if (!locked) {
    url.reset();
    path.reset();
  }
  return kSOk;
}

HResult CEBookProtocol::Suspend() { return kENotImpl; }

HResult CEBookProtocol::Resume() { return kENotImpl; }

HResult CEBookProtocol::Read(void* dst, uint32_t count, uint32_t* read) {
  uint32_t n = buffer.Read(dst, count);
  if (read != nullptr) *read = n;
  return n > 0 ? kSOk : kSFalse;
}

HResult CEBookProtocol::Seek(int64_t /*move*/, int /*origin*/, uint64_t* /*position*/) {
  return kENotImpl;
}

HResult CEBookProtocol::LockRequest() {
  locked = true;
  return kSOk;
}

HResult CEBookProtocol::UnlockRequest() {
  if (locked && terminated) {
    url.reset();
    path.reset();
  }
  locked = false;
  return kSOk;
}

HResult CEBookProtocol::ParseUrl(const std::string& parseUrl, ParseAction action, size_t resultSize,
                                 std::string* result) {
  std::optional<std::string> kept = path;
  if (Failed(DerivePath(parseUrl))) {
    path = std::move(kept);
    return kEInvalidArg;
  }
  HResult code = kInetEDefaultAction;
  if (action == ParseAction::kCanonicalize) {
    *result = parseUrl.substr(0, resultSize > 0 ? resultSize - 1 : 0);
    if (!result->empty() && result->back() == '/') result->pop_back();
    code = kSOk;
  }
  path = std::move(kept);
  return code;
}

namespace {

// Puts relative in place of everything after the last '/' of text, or
// after a new '/' when text has none.
void ReplaceLastSegment(std::string* text, const std::string& relative) {
  size_t slash = text->rfind('/');
  if (slash == std::string::npos) {
    *text += '/';
  } else {
    text->resize(slash + 1);
  }
  *text += relative;
}

}  // namespace

HResult CEBookProtocol::CombineUrl(const char* base, const char* relative, size_t resultSize,
                                   std::string* result) {
  if (base == nullptr || relative == nullptr || resultSize == 0) return kEInvalidArg;
  std::string rel = relative;
  if (rel.find(':') != std::string::npos) return kInetEDefaultAction;

  std::string text = base;
  if (rel.find('#') != std::string::npos) {
    if (rel.front() == '#') {
      text += rel;
    } else {
      ReplaceLastSegment(&text, rel);
    }
  } else {
    if (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
    ReplaceLastSegment(&text, rel);
  }
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  // "dir/../" goes; a "/../" with no folder before it stays.
  for (size_t match = text.find("/../"); match != std::string::npos; match = text.find("/../")) {
    if (match == 0) break;
    size_t before = text.rfind('/', match - 1);
    if (before == std::string::npos) break;
    text.erase(before, match + 3 - before);
  }
  *result = text.substr(0, resultSize - 1);
  return kSOk;
}

HResult CEBookProtocol::CompareUrl(const std::string& url1, const std::string& url2) {
  return url1 == url2 ? kSOk : kSFalse;
}

HResult CEBookProtocol::QueryInfo(QueryOption option, uint32_t* value) {
  switch (option) {
    case QueryOption::kCanNavigate:
      *value = 1;
      return kSOk;
    case QueryOption::kUsesNetwork:
    case QueryOption::kIsCached:
    case QueryOption::kUsesCache:
    case QueryOption::kIsSecure:
    case QueryOption::kIsSafe:
      *value = 0;
      return kSOk;
    default:
      break;
  }
  return kInetEDefaultAction;
}

}  // namespace qb
