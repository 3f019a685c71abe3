#include "viewer/ui/page_order.h"

#include <glib.h>

#include "viewer/book/page_model.h"
#include "viewer/protocol/ebook_protocol.h"

namespace qb {

namespace {

constexpr char kFileUrlPrefix[] = "file:///";

bool HasEBookScheme(const std::string& url) {
  return g_ascii_strncasecmp(url.c_str(), "e-book:", 7) == 0;
}

std::string DropTrailingSlash(std::string text) {
  if (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// A page URL list entry in the form NormaliseUrl gives the URLs it meets.
std::string NormaliseEntry(const std::string& entry) {
  if (HasEBookScheme(entry)) return DropTrailingSlash(LowerName(entry));
  return NormaliseUrl(entry);
}

}  // namespace

bool IsHelpPage(const std::string& url) { return url.rfind(kHelpUrlPrefix, 0) == 0; }

std::optional<int> StartPageIndex(size_t pageCount, bool startOnLastPage, int lastPageViewed) {
  if (pageCount == 0) return std::nullopt;
  if (!startOnLastPage) return 0;
  if (lastPageViewed < 0 || static_cast<size_t>(lastPageViewed) >= pageCount) return std::nullopt;
  return lastPageViewed;
}

std::optional<int> StepNext(const std::vector<std::string>& pageUrls, int* index) {
  const int count = static_cast<int>(pageUrls.size());
  do {
    if (*index >= count - 1) return std::nullopt;
    ++*index;
  } while (IsHelpPage(pageUrls[*index]));
  return *index;
}

std::optional<int> StepPrevious(const std::vector<std::string>& pageUrls, int* index) {
  do {
    if (*index < 1) return std::nullopt;
    --*index;
  } while (IsHelpPage(pageUrls[*index]));
  return *index;
}

std::string NormaliseUrl(const std::string& url) {
  std::optional<std::string> path = HasEBookScheme(url) ? UrlToPath(url) : std::nullopt;
  if (path) return DropTrailingSlash(LowerName(EBookUrl(*path)));
  return DropTrailingSlash(LowerName(PercentDecode(url)));
}

std::string MatchingKey(const std::string& normalisedUrl) {
  if (normalisedUrl.find(kFileUrlPrefix) != std::string::npos ||
      normalisedUrl.find(kHelpUrlPrefix) != std::string::npos) {
    return normalisedUrl;
  }
  std::string key = kFileUrlPrefix + normalisedUrl;
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  return key;
}

int FindPageIndex(const std::vector<std::string>& pageUrls, const std::string& key) {
  for (size_t i = 0; i < pageUrls.size(); ++i) {
    // The list keeps names as the book spells them and file URLs escaped;
    // both come to the form of the normalised key so that they can meet.
    std::string entry = NormaliseEntry(pageUrls[i]);
    if (entry.empty()) continue;
    // A hit must end where the key's path ends: "a.htm" is not "a.html".
    for (size_t at = key.find(entry); at != std::string::npos; at = key.find(entry, at + 1)) {
      size_t end = at + entry.size();
      if (end == key.size() || key[end] == '#' || key[end] == '?') return static_cast<int>(i);
    }
  }
  return -1;
}

DocumentKind UrlKind(const std::string& url) {
  return KindOfDocument(url.substr(0, url.find_first_of("#?")));
}

}  // namespace qb
