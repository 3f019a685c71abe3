// CEBookView: the page view, a WebKit view in the lower pane of the main
// frame. It opens the start page, walks the book's page order (Home,
// Previous, Next, Last, skipping help pages), filters every navigation
// (navigation_filter.h), and after each page load sets the frame's caption,
// re-applies the text size and applies the search's highlight request. The
// frame forwards its page commands here.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "common/platform/glib_ptr.h"
#include "viewer/book/ebook_app.h"
#include "viewer/book/reader_memory.h"
#include "viewer/ui/highlight.h"
#include "viewer/ui/navigation_filter.h"
#include "viewer/ui/zoom.h"

namespace qb {

class CEBookView {
 public:
  // app and highlight belong to the application and outlive the view.
  CEBookView(WebKitWebContext* context, CEBookApp& app, HighlightRequest& highlight);
  ~CEBookView();
  CEBookView(const CEBookView&) = delete;
  CEBookView& operator=(const CEBookView&) = delete;

  // The WebKit view; null once its widget has been destroyed.
  WebKitWebView* WebView() const { return view; }

  // Opens the start page (page 0, or the page last viewed when the book
  // asks for it); the view stays blank when there is none.
  void OnInitialUpdate();

  void Home();
  void Previous();
  void Next();
  void Last();
  void Back();
  void Forward();
  void Stop();
  // Loads the page shown again.
  void Reload();
  void Copy();
  // The print dialog and the page setup dialog, modal to parent. The
  // choices made are kept for the next time.
  void Print(GtkWindow* parent);
  void PrintSetup(GtkWindow* parent);
  // Text size: level 0 (Smallest) to 4 (Largest).
  void SetZoomLevel(int level);
  void IncreaseZoom();
  void DecreaseZoom();
  // FAQ, troubleshooting and support pages.
  void ShowHelpPage(const std::string& url);
  // Clears the highlight request and runs the search dialog.
  void Search();

  // Starts the page view's web process ahead of its first load (which
  // starts it otherwise), so that it is ready once the pages are: while a
  // temporary folder fills, say. fileUrl names a file in the folder whose
  // files the process may then read.
  void StartPageProcess(const std::string& fileUrl);

  // Opens url in place of the page shown, without a history entry.
  void NavigateWithoutHistory(const std::string& url);
  // Opens url for the reader (the start page, a page-order command, a
  // search's page): the navigation counts as the reader's own, as a click
  // does, so a document it names may go to the desktop.
  void OpenForReader(const std::string& url);
  // Marks every occurrence of text in the page shown; highlighted hears
  // how many were marked.
  void HighlightText(const std::string& text);
  // Marks the hit with that index (0-based; negative: the last) apart from
  // the other marks and scrolls it into view.
  void MarkHit(int index);

  // The page setup and printer settings that the next print starts with
  // (null until the reader has chosen some).
  GtkPageSetup* PageSetup() const { return pageSetup.get(); }
  GtkPrintSettings* PrintSettings() const { return printSettings.get(); }

  int CurrentPage() const { return currentPage; }
  // The page of the book shown and how far down the reader has scrolled it
  // (placePage -1 while the page shown is none of the page list's).
  ReaderMemory ReaderPlace() const;
  int ZoomLevel() const { return zoomLevel; }
  const DocumentFlags& Flags() const { return flags; }
  ZoomCommandState CommandState() const { return CommandStateFor(zoomLevel, flags.wordShown); }

  // The frame's caption, set after each page load.
  std::function<void(const std::string&)> setCaption;
  // Called when the zoom level or the kind of document shown has changed.
  std::function<void()> commandStateChanged;
  // Called with the number of hits marked after each highlight.
  std::function<void(int marks)> highlighted;
  // The search dialog; until it is set, Search only clears the request.
  std::function<void()> runSearchDialog;

 private:
  // Whether uri is what the program last opened for the reader; that
  // request is then used up.
  bool TakeReaderRequest(const std::string& uri);
  // Page-order navigation: the availability check, then the page.
  void OpenPage(int index);
  bool Available(int index) const;
  void ApplyZoom();
  // Keeps the view's pages from loading the reader's files: nothing from
  // file: URLs but the temporary folder's own.
  void BlockLocalFiles();
  // Lets the page view's pages open files in the folder of fileUrl.
  void AllowFileFolder(const std::string& fileUrl);
  void AfterLoad(const std::string& uri);
  void UpdateCaption();
  void StateChanged();

  static gboolean DecidePolicyCb(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, CEBookView* self);
  gboolean DecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  static void LoadChangedCb(WebKitWebView* view, WebKitLoadEvent event, CEBookView* self);
  static void TitleChangedCb(WebKitWebView* view, GParamSpec* spec, CEBookView* self);
  static void DestroyCb(GtkWidget* widget, CEBookView* self);
  // The page's web process ended (a page past the memory limit, or a
  // crash): the view says so in the page's place.
  static void ProcessEndedCb(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                             CEBookView* self);
  static void ReplaceDoneCb(GObject* view, GAsyncResult* result, gpointer data);
  // The page's scroll position, as a script of ours reports it.
  static void PlaceCb(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                      CEBookView* self);
  // Follows the page's scroll position, and takes the reader back to the
  // place stored at the last close when the start page is that page.
  void WatchPlace();
  void ScrollTo(int y);
  // Decides the held navigations whose pages are ready.
  static gboolean HeldCheckCb(gpointer self);
  static void HighlightDoneCb(GObject* view, GAsyncResult* result, gpointer data);
  // A reader's key press or button press in the page: each lets a page's
  // script open the print dialog once.
  static gboolean ReaderInputCb(GtkWidget* widget, GdkEvent* event, CEBookView* self);
  static gboolean PrintCb(WebKitWebView* view, WebKitPrintOperation* operation, CEBookView* self);
  // Hands uri to the desktop; a program is started only when the reader
  // says so.
  void HandToDesktop(const std::string& uri);
  gboolean DecideNavigation(WebKitNavigationPolicyDecision* decision);
  gboolean DecideNewWindow(WebKitNavigationPolicyDecision* decision);
  gboolean DecideResponse(WebKitResponsePolicyDecision* decision);

  CEBookApp& app;
  HighlightRequest& highlight;
  NavigationFilter filter;
  WebKitWebView* view = nullptr;  // owned by its container
  GObjectPtr<GCancellable> cancellable;
  int currentPage = 0;
  int zoomLevel = kMediumZoom;
  // How far down the page shown is scrolled.
  int placeOnPage = 0;
  // The place to go back to once the start page has loaded (0: none).
  int placeToRestore = 0;
  DocumentFlags flags;
  // The caption follows the page's title from its load until the next one.
  bool captionFollowsTitle = false;
  // What the program last opened for the reader, until its navigation
  // comes.
  std::string readerRequest;
  // The last navigation of the view allowed to go ahead, and whether the
  // reader asked for it: a file it brings that WebKit cannot show goes to
  // the desktop only then.
  std::string lastNavigation;
  bool lastNavigationByReader = false;
  // The reader's key and button presses in the page so far, and how many
  // there had been when a page's script last opened the print dialog.
  uint64_t readerInputs = 0;
  uint64_t inputsAtScriptPrint = 0;
  GObjectPtr<GtkPrintSettings> printSettings;
  GObjectPtr<GtkPageSetup> pageSetup;
  // Navigations into a temporary folder still being written, held until
  // their pages are on disk, and the timer that looks at them again.
  static constexpr guint kHeldCheckMs = 5;
  std::vector<GObjectPtr<WebKitNavigationPolicyDecision>> held;
  guint heldTimer = 0;
};

}  // namespace qb
