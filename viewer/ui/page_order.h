// The book's page order as the page view walks it: the help pages that
// stepping skips, the start page, Next and Previous, and how a URL that the
// browser is about to open is matched against the page URL list. No GTK
// here; the view (ebook_view.h) and the navigation filter build on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/platform/document_kind.h"

namespace qb {

// Every help page's URL begins with this.
inline constexpr char kHelpUrlPrefix[] = "e-book:///ebookhelp/";

// The help pages that the Help menu and the banner open.
inline constexpr char kFaqPage[] = "e-book:///ebookhelp/faq.html";
inline constexpr char kTroubleshootingPage[] = "e-book:///ebookhelp/troubleshooting.html";
inline constexpr char kSupportPage[] = "e-book:///ebookhelp/support.html";
inline constexpr char kBannerPage[] = "e-book:///ebookhelp/ad1.html";
inline constexpr char kBannerFollowUpPage[] = "e-book:///ebookhelp/ad2.html";

// An entry of the help folder: its URL begins with kHelpUrlPrefix. Page
// stepping skips them all, not only the five pages above.
bool IsHelpPage(const std::string& url);

// The page that the view opens first, or nothing (the view stays blank):
// page 0, or with startOnLastPage the stored "LastPageViewed" index when it
// lies inside the list.
std::optional<int> StartPageIndex(size_t pageCount, bool startOnLastPage, int lastPageViewed);

// Next and Previous: move *index one page on (or back), skipping help pages.
// Returns the index to open, or nothing when the walk ran into the end (or
// the start) of the list; *index then stays where the walk stopped.
std::optional<int> StepNext(const std::vector<std::string>& pageUrls, int* index);
std::optional<int> StepPrevious(const std::vector<std::string>& pageUrls, int* index);

// The form in which a URL meets the page URL list: percent escapes decoded
// (WebKit escapes what the list spells plainly, "caf%C3%A9.html" for
// "café.html"), lower case, one trailing '/' dropped. An e-book: URL is
// written as the entry path it names (UrlToPath: '\' as '/', "." and ".."
// resolved) after "e-book:///".
std::string NormaliseUrl(const std::string& url);

// The text that page URL list entries are looked for in: the normalised URL,
// with "file:///" put in front and '\' turned into '/' unless it is already
// a file URL or a help page.
std::string MatchingKey(const std::string& normalisedUrl);

// The index of the first page URL list entry that occurs in key and ends
// where the key's path ends (at its end, a '#' or a '?'), or -1. Entries are
// normalised like URLs, except that an e-book: entry holds the entry's name
// as it is: a '%' in it is part of the name, not an escape.
int FindPageIndex(const std::vector<std::string>& pageUrls, const std::string& key);

// The kind of document url's path names (fragment and query left out).
DocumentKind UrlKind(const std::string& url);

}  // namespace qb
