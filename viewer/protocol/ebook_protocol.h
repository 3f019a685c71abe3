// CEBookProtocol: serves one request of the e-book: scheme. Start turns the
// URL into an entry path, loads and decompresses the entry and reports the
// whole file as available; the caller then pulls it through Read. The
// object also knows how e-book: URLs combine, compare and parse.
//
// Results are the URL layer's 32-bit result codes, so callers can tell a
// missing entry (kEFail) from an aborted or malformed request.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "viewer/book/page_buffer.h"
#include "viewer/book/page_model.h"

namespace qb {

using HResult = int32_t;

inline constexpr HResult kSOk = 0;
inline constexpr HResult kSFalse = 1;
inline constexpr HResult kENotImpl = static_cast<HResult>(0x80004001u);
inline constexpr HResult kEAbort = static_cast<HResult>(0x80004004u);
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kInetEInvalidUrl = static_cast<HResult>(0x800C0002u);
inline constexpr HResult kInetEDefaultAction = static_cast<HResult>(0x800C0011u);

inline bool Failed(HResult result) { return result < 0; }

// Progress reported while a request starts.
enum class BindStatus : uint32_t { kFindingResource = 1, kConnecting = 2, kSendingRequest = 11 };

// Flags of a data report.
enum DataFlags : uint32_t {
  kFirstDataNotification = 0x1,
  kLastDataNotification = 0x4,
  kDataFullyAvailable = 0x8,
};

// Start flag: only parse the URL, report nothing.
inline constexpr uint32_t kParseUrlOnly = 0x1;

enum class ParseAction : uint32_t {
  kCanonicalize = 1,
  kFriendly = 2,
  kSecurityUrl = 3,
  kRootDocument = 4,
  kDocument = 5,
  kAnchor = 6,
  kPathFromUrl = 11,
};

enum class QueryOption : uint32_t {
  kExpirationDate = 1,
  kTimeOfLastChange = 2,
  kContentEncoding = 3,
  kContentType = 4,
  kRefresh = 5,
  kRecombine = 6,
  kCanNavigate = 7,
  kUsesNetwork = 8,
  kIsCached = 9,
  kIsInstalledEntry = 10,
  kIsCachedOrMapped = 11,
  kUsesCache = 12,
  kIsSecure = 13,
  kIsSafe = 14,
};

// Where a request reports its progress, its data and its result.
class ProtocolSink {
 public:
  virtual ~ProtocolSink() = default;
  virtual void ReportProgress(BindStatus status, const std::string& text) = 0;
  virtual void ReportData(uint32_t flags, uint32_t progress, uint32_t progressMax) = 0;
  virtual void ReportResult(HResult result, const std::string& text) = 0;
};

// The entry path of an e-book URL: percent escapes decoded, everything
// after the first ':' without the '/' that follow it and without trailing
// '/'. "e-book:///a/b.html", "e-book://a/b.html" and "e-book:a/b.html/" all
// name "a/b.html". '\' separates folders as '/' does (WebKit keeps it in
// e-book: URLs), and "." and ".." folders are resolved, never above the
// book's root. A '?' or '#' part stays. kInetEInvalidUrl without ':'.
HResult UrlToPath(const std::string& url, std::string* path);

// Decodes %XX escapes; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text);

class CEBookProtocol {
 public:
  explicit CEBookProtocol(const PageModel& pages);
  ~CEBookProtocol();
  CEBookProtocol(const CEBookProtocol&) = delete;
  CEBookProtocol& operator=(const CEBookProtocol&) = delete;

  // sink may be null; it is not owned and must live until Terminate.
  HResult Start(const std::string& url, ProtocolSink* sink, uint32_t startFlags);
  HResult Continue();
  HResult Abort(HResult reason);
  HResult Terminate();
  HResult Suspend();
  HResult Resume();
  HResult Read(void* dst, uint32_t count, uint32_t* read);
  HResult Seek(int64_t move, int origin, uint64_t* position);
  HResult LockRequest();
  HResult UnlockRequest();

  // kCanonicalize copies url (without one trailing '/') into result, cut to
  // resultSize - 1 characters; other actions are left to the caller's
  // default handling (kInetEDefaultAction). kEInvalidArg when url has no
  // path.
  HResult ParseUrl(const std::string& url, ParseAction action, size_t resultSize,
                   std::string* result);
  // Resolves relative against base (either may be null): '#' parts, "./",
  // '\' as '/', and "/../" collapsed; absolute references ("x:...") are left
  // to the caller (kInetEDefaultAction). result holds at most resultSize - 1
  // characters.
  static HResult CombineUrl(const char* base, const char* relative, size_t resultSize,
                            std::string* result);
  // kSOk when both are equal character for character, else kSFalse.
  static HResult CompareUrl(const std::string& url1, const std::string& url2);
  static HResult QueryInfo(QueryOption option, uint32_t* value);

  // The request's URL and path; empty once freed by Terminate (unless the
  // request is locked) or UnlockRequest.
  const std::optional<std::string>& Url() const { return url; }
  const std::optional<std::string>& Path() const { return path; }
  // The entry that the request found, as the book names it, and why its
  // load failed (empty when the book has no entry for the path).
  const std::string& EntryName() const { return buffer.EntryName(); }
  const std::string& LoadError() const { return buffer.Error(); }
  bool Locked() const { return locked; }
  bool Terminated() const { return terminated; }

  // Protocol objects alive in this process.
  static int LiveObjects() { return liveObjects.load(); }

 private:
  HResult DerivePath(const std::string& from);
  HResult Report();

  std::optional<std::string> url;
  std::optional<std::string> path;
  ProtocolSink* sink = nullptr;
  uint32_t startFlags = 0;
  bool locked = false;
  bool terminated = false;
  PageBuffer buffer;

  static std::atomic<int> liveObjects;
};

}  // namespace qb
