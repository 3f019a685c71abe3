#include "viewer/ui/ebook_view.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <utility>

#include "common/gtk/shell_open.h"
#include "common/platform/prompt.h"
#include "common/platform/settings.h"
#include "viewer/book/exit_hold.h"
#include "viewer/book/viewer_log.h"
#include "viewer/documents/documents.h"
#include "viewer/ui/page_order.h"
#include "viewer/ui/script_answer.h"

namespace qb {

namespace {

// Our scripts run in a world of their own, out of reach of the page's.
constexpr char kScriptWorld[] = "quillbind";

constexpr char kReplaceFunction[] = "location.replace(url);";

// Reports the page's scroll position to the view whenever it changes.
constexpr char kPlaceHandler[] = "qbPlace";
constexpr char kPlaceScript[] =
    "addEventListener('scroll', () => "
    "webkit.messageHandlers.qbPlace.postMessage(Math.round(scrollY)), {passive: true});";
constexpr char kScrollFunction[] = "scrollTo(0, y);";

DocumentKind KindOf(const std::string& url) { return UrlKind(NormaliseUrl(url)); }

GVariant* StringArgument(const char* name, const std::string& value) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, name, "s", value.c_str());
  return g_variant_dict_end(&dict);
}

GVariant* IntArgument(const char* name, int value) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, name, "i", static_cast<gint32>(value));
  return g_variant_dict_end(&dict);
}

struct ReplaceRequest {
  CEBookView* view;
  std::string url;
};

// A link the reader clicked with the mouse: the one kind of page
// navigation that may hand a file of the book to the desktop. A script
// that turns a key press, a click on text or a timer into a navigation
// makes one of another type, and one that clicks a link itself makes a
// link click without a mouse button, even while WebKit counts the reader's
// input as a user gesture.
bool IsReadersLinkClick(WebKitNavigationAction* action) {
  return webkit_navigation_action_get_navigation_type(action) ==
             WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
         webkit_navigation_action_is_user_gesture(action) &&
         webkit_navigation_action_get_mouse_button(action) != 0;
}

GtkWindow* ToplevelOf(WebKitWebView* view) {
  GtkWidget* toplevel = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  return toplevel != nullptr && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

}  // namespace

CEBookView::CEBookView(WebKitWebContext* context, CEBookApp& app, HighlightRequest& highlight)
    : app(app),
      highlight(highlight),
      filter(app.pages, app.tempFolder, app.registryKey),
      cancellable(TakeObject(g_cancellable_new())) {
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  // The text sizes scale the text only, as a reader's text size does.
  webkit_settings_set_zoom_text_only(webkit_web_view_get_settings(view), TRUE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicyCb), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(LoadChangedCb), this);
  g_signal_connect(view, "notify::title", G_CALLBACK(TitleChangedCb), this);
  g_signal_connect(view, "destroy", G_CALLBACK(DestroyCb), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(ReaderInputCb), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(ReaderInputCb), this);
  g_signal_connect(view, "print", G_CALLBACK(PrintCb), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(ProcessEndedCb), this);
  BlockLocalFiles();
  // The text size the reader left the book with.
  ReaderMemory memory = LoadReaderMemory(Settings(app.registryKey));
  if (memory.textSize >= 0) zoomLevel = memory.textSize;
  WatchPlace();
}

void CEBookView::WatchPlace() {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(manager, (std::string("script-message-received::") + kPlaceHandler).c_str(),
                   G_CALLBACK(PlaceCb), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kPlaceHandler,
                                                                       kScriptWorld);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kPlaceScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void CEBookView::PlaceCb(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
                         CEBookView* self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (jsc_value_is_number(value)) self->placeOnPage = std::max(jsc_value_to_int32(value), 0);
}

ReaderMemory CEBookView::ReaderPlace() const {
  ReaderMemory memory;
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  if (uri == nullptr || placeOnPage <= 0) return memory;
  int index = FindPageIndex(app.pages.PageUrls(), MatchingKey(NormaliseUrl(uri)));
  if (index < 0) return memory;
  memory.placePage = index;
  memory.placeOnPage = placeOnPage;
  return memory;
}

void CEBookView::ScrollTo(int y) {
  if (y <= 0 || view == nullptr) return;
  webkit_web_view_call_async_javascript_function(view, kScrollFunction, -1, IntArgument("y", y),
                                                 kScriptWorld, nullptr, cancellable.get(), nullptr,
                                                 nullptr);
}

void CEBookView::ProcessEndedCb(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                CEBookView* /*self*/) {
  // Ended by the program itself (the window going): nothing to say.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* uri = webkit_web_view_get_uri(view);
  std::string page = uri != nullptr ? uri : "";
  CatchAtEdge("page view: page ended", [&] {
    LogWarning(page + ": " + PageEndedText(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT));
    // In the page's place, so that Back, Home and the other commands go on
    // from there as from any page.
    webkit_web_view_load_alternate_html(
        view, PageEndedHtml(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT).c_str(),
        page.empty() ? "about:blank" : page.c_str(), nullptr);
  });
}

void CEBookView::BlockLocalFiles() {
  // In temporary-folder mode the pages are the folder's files and load each
  // other from it. In memory mode only the view itself opens the folder's
  // documents (never a page's pictures, scripts or style sheets). The
  // folder is made now in both modes, so that its name is settled and the
  // rules' store can live in it: exit removes it, whatever stops the book.
  CTempFolder& folder = app.tempFolder;
  if (!folder.Created() && !folder.CreateFolder()) {
    LogWarning("the page view cannot keep pages from the reader's files: no temporary folder");
    return;
  }
  const std::string rules =
      LocalFileRules("^" + LiteralPattern(folder.FileUrl("")), !app.pages.ExtractFromMemory());

  // WebKit compiles the rules into a store on disk and maps them from
  // there; the store is only needed until then.
  // A hidden name, which no entry of a book can have.
  std::string storeTemplate = folder.FolderPath() + ".rules-XXXXXX";
  GCharPtr storeDir(g_strdup(g_mkdtemp_full(storeTemplate.data(), 0700)));
  if (!storeDir) {
    LogWarning("the page view cannot keep pages from the reader's files: no folder for its rules");
    return;
  }
  // WebKit writes the store through a temporary file of its own in the
  // user's temporary directory; an ending signal waits until it is done.
  ExitHold hold;
  struct Saved {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
    GErrorPtr error;
  } saved;
  {
    GObjectPtr<WebKitUserContentFilterStore> store(
        webkit_user_content_filter_store_new(storeDir.get()));
    GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
    webkit_user_content_filter_store_save(
        store.get(), "local-files", source.get(), nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Saved*>(data);
          GError* error = nullptr;
          out->filter = webkit_user_content_filter_store_save_finish(
              WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
          out->error.reset(error);
          out->done = true;
        },
        &saved);
    source.reset();
    // Before the first page: the window waits the moment the rules take.
    while (!saved.done) g_main_context_iteration(nullptr, TRUE);
  }
  if (saved.filter != nullptr) {
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view),
                                           saved.filter);
    webkit_user_content_filter_unref(saved.filter);
  } else {
    LogWarning(std::string("the page view cannot keep pages from the reader's files: ") +
               (saved.error != nullptr ? saved.error->message : "no rules"));
  }
  if (GDir* dir = g_dir_open(storeDir.get(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      GCharPtr path(g_build_filename(storeDir.get(), name, nullptr));
      g_remove(path.get());
    }
    g_dir_close(dir);
  }
  g_rmdir(storeDir.get());
}

gboolean CEBookView::ReaderInputCb(GtkWidget* /*widget*/, GdkEvent* /*event*/, CEBookView* self) {
  ++self->readerInputs;
  return FALSE;
}

gboolean CEBookView::PrintCb(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/,
                             CEBookView* self) {
  // A page's print() opens the dialog at most once per key or button press
  // of the reader's, so that a page calling it again whenever the dialog
  // closes cannot keep the reader from leaving. The Print command is the
  // program's own and is not counted here.
  if (self->readerInputs == self->inputsAtScriptPrint) return TRUE;
  self->inputsAtScriptPrint = self->readerInputs;
  return FALSE;
}

CEBookView::~CEBookView() {
  if (heldTimer != 0) g_source_remove(heldTimer);
  g_cancellable_cancel(cancellable.get());
  RestorePdf(flags.pdfAboutSet5, flags.pdfAboutSet6);
  if (view != nullptr) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), this);
    g_signal_handlers_disconnect_by_data(view, this);
  }
}

void CEBookView::DestroyCb(GtkWidget* /*widget*/, CEBookView* self) {
  g_cancellable_cancel(self->cancellable.get());
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(self->view), self);
  g_signal_handlers_disconnect_by_data(self->view, self);
  self->view = nullptr;
}

void CEBookView::OnInitialUpdate() {
  const std::vector<std::string>& pageUrls = app.pages.PageUrls();
  if (pageUrls.empty() || !Available(currentPage)) return;
  int stored = Settings(app.registryKey).GetInt(kViewerOptionsSection, kLastPageViewed, 0);
  if (std::optional<int> start =
          StartPageIndex(pageUrls.size(), app.settings.startOnLastPage != 0, stored)) {
    // The page the reader closed the book on: back to the place on it.
    ReaderMemory memory = LoadReaderMemory(Settings(app.registryKey));
    if (memory.placePage == *start) placeToRestore = memory.placeOnPage;
    OpenForReader(pageUrls[static_cast<size_t>(*start)]);
  }
}

void CEBookView::OpenForReader(const std::string& url) {
  if (view == nullptr) return;
  readerRequest = url;
  webkit_web_view_load_uri(view, url.c_str());
}

bool CEBookView::TakeReaderRequest(const std::string& uri) {
  if (readerRequest.empty() || NormaliseUrl(readerRequest) != NormaliseUrl(uri)) return false;
  readerRequest.clear();
  return true;
}

bool CEBookView::Available(int index) const {
  const std::vector<std::string>& pageUrls = app.pages.PageUrls();
  if (index < 0 || static_cast<size_t>(index) >= pageUrls.size()) return false;
  return KindOf(pageUrls[static_cast<size_t>(index)]) != DocumentKind::kWord ||
         CheckWordInstalled();
}

void CEBookView::OpenPage(int index) {
  if (view == nullptr || !Available(index)) return;
  OpenForReader(app.pages.PageUrls()[static_cast<size_t>(index)]);
}

void CEBookView::Home() {
  if (app.pages.PageUrls().empty()) return;
  currentPage = 0;
  OpenPage(currentPage);
}

void CEBookView::Last() {
  if (app.pages.PageUrls().empty()) return;
  currentPage = static_cast<int>(app.pages.PageUrls().size()) - 1;
  OpenPage(currentPage);
}

void CEBookView::Next() {
  if (StepNext(app.pages.PageUrls(), &currentPage)) OpenPage(currentPage);
}

void CEBookView::Previous() {
  if (StepPrevious(app.pages.PageUrls(), &currentPage)) OpenPage(currentPage);
}

// WebKit's PDF viewer keeps its own history inside the view's, so Back and
// Forward are the view's for every kind of page.
void CEBookView::Back() {
  if (view != nullptr) webkit_web_view_go_back(view);
}

void CEBookView::Forward() {
  if (view != nullptr) webkit_web_view_go_forward(view);
}

void CEBookView::Stop() {
  if (view != nullptr) webkit_web_view_stop_loading(view);
}

void CEBookView::Reload() {
  if (view != nullptr) webkit_web_view_reload(view);
}

void CEBookView::Copy() {
  if (view != nullptr) webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY);
}

void CEBookView::Print(GtkWindow* parent) {
  if (view == nullptr) return;
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  if (printSettings)
    webkit_print_operation_set_print_settings(operation.get(), printSettings.get());
  if (pageSetup) webkit_print_operation_set_page_setup(operation.get(), pageSetup.get());
  // WebKit keeps the operation alive until the pages have been printed.
  if (webkit_print_operation_run_dialog(operation.get(), parent) ==
      WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    printSettings = RefObject(webkit_print_operation_get_print_settings(operation.get()));
    pageSetup = RefObject(webkit_print_operation_get_page_setup(operation.get()));
  }
}

void CEBookView::PrintSetup(GtkWindow* parent) {
  if (!printSettings) printSettings = TakeObject(gtk_print_settings_new());
  pageSetup =
      TakeObject(gtk_print_run_page_setup_dialog(parent, pageSetup.get(), printSettings.get()));
}

void CEBookView::SetZoomLevel(int level) {
  zoomLevel = std::clamp(level, kSmallestZoom, kLargestZoom);
  ApplyZoom();
  StateChanged();
}

// WebKit's PDF viewer has its own zoom buttons and takes no keys from the
// program; a PDF document keeps its zoom while the level changes for the
// pages that follow.
void CEBookView::IncreaseZoom() { SetZoomLevel(zoomLevel + 1); }

void CEBookView::DecreaseZoom() { SetZoomLevel(zoomLevel - 1); }

void CEBookView::ApplyZoom() {
  if (view != nullptr) webkit_web_view_set_zoom_level(view, ZoomFactor(zoomLevel));
}

void CEBookView::ShowHelpPage(const std::string& url) { NavigateWithoutHistory(url); }

// The book's search also while a PDF document is shown: WebKit's PDF viewer
// has a find bar of its own for the document.
void CEBookView::Search() {
  if (view == nullptr) return;
  highlight = HighlightRequest();
  if (runSearchDialog) runSearchDialog();
}

void CEBookView::NavigateWithoutHistory(const std::string& url) {
  if (view == nullptr) return;
  const char* shown = webkit_web_view_get_uri(view);
  if (shown == nullptr || shown[0] == '\0') {
    // Nothing shown yet: nothing to take the place of.
    OpenForReader(url);
    return;
  }
  readerRequest = url;
  if (g_str_has_prefix(url.c_str(), "file:")) AllowFileFolder(url);
  // The page asks for the replacement itself: WebKit then puts the new page
  // in the place of the old one in the view's history.
  webkit_web_view_call_async_javascript_function(
      view, kReplaceFunction, -1, StringArgument("url", url), kScriptWorld, nullptr,
      cancellable.get(), ReplaceDoneCb, new ReplaceRequest{this, url});
}

void CEBookView::StartPageProcess(const std::string& fileUrl) {
  // The view beside the page view that opens the folder shares its
  // process, and its load starts that process now.
  if (view != nullptr) AllowFileFolder(fileUrl);
}

void CEBookView::AllowFileFolder(const std::string& fileUrl) {
  // WebKit lets a page's process open a file only inside a folder that the
  // program itself has opened in that process. A page of the book's own
  // scheme may therefore open the documents of the temporary folder once
  // the program has opened the folder in the page's process: a view made
  // beside the page view (sharing its process) opens it, and goes.
  GCharPtr path(g_filename_from_uri(fileUrl.c_str(), nullptr, nullptr));
  if (path == nullptr) return;
  GCharPtr folder(g_path_get_dirname(path.get()));
  GCharPtr folderUri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  if (folderUri != nullptr) {
    // A new view is floating: sinking it makes the reference ours.
    GObjectPtr<GtkWidget> opener(
        GTK_WIDGET(g_object_ref_sink(webkit_web_view_new_with_related_view(view))));
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(opener.get()), "",
                              (std::string(folderUri.get()) + "/").c_str());
    gtk_widget_destroy(opener.get());
  }
}

void CEBookView::ReplaceDoneCb(GObject* object, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ReplaceRequest> request(static_cast<ReplaceRequest*>(data));
  ScriptAnswer answer = FinishCall(object, result);
  if (answer.error == nullptr) return;
  // A page that runs no script (or is gone) cannot replace itself; the URL
  // is then opened the ordinary way.
  if (!answer.Cancelled()) {
    CatchAtEdge("page view: opening a page", [&] { request->view->OpenForReader(request->url); });
  }
}

void CEBookView::HighlightText(const std::string& text) {
  if (view == nullptr || text.empty()) return;
  webkit_web_view_call_async_javascript_function(view, kHighlightFunction, -1,
                                                 StringArgument("text", text), kScriptWorld,
                                                 nullptr, cancellable.get(), HighlightDoneCb, this);
}

void CEBookView::HighlightDoneCb(GObject* object, GAsyncResult* result, gpointer data) {
  // Highlighting that cannot be done is left undone, without a message.
  ScriptAnswer answer = FinishCall(object, result);
  // Cancelled: the view may be gone.
  if (answer.error != nullptr) return;
  JSCValue* value = answer.value.get();
  int marks = value != nullptr && jsc_value_is_number(value) ? jsc_value_to_int32(value) : 0;
  auto* self = static_cast<CEBookView*>(data);
  if (self != nullptr && self->highlighted) {
    CatchAtEdge("page view: hits marked", [&] { self->highlighted(marks); });
  }
}

void CEBookView::MarkHit(int index) {
  if (view == nullptr) return;
  webkit_web_view_call_async_javascript_function(
      view, kMarkHitFunction, -1, IntArgument("index_", index), kScriptWorld, nullptr,
      cancellable.get(), HighlightDoneCb, nullptr);
}

void CEBookView::StateChanged() {
  if (commandStateChanged) commandStateChanged();
}

void CEBookView::LoadChangedCb(WebKitWebView* view, WebKitLoadEvent event, CEBookView* self) {
  if (event == WEBKIT_LOAD_STARTED) self->captionFollowsTitle = false;
  // A new page starts at its top, until it reports otherwise.
  if (event == WEBKIT_LOAD_COMMITTED) self->placeOnPage = 0;
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && uri[0] != '\0') {
    CatchAtEdge("page view: after loading", [&] { self->AfterLoad(uri); });
  }
}

void CEBookView::AfterLoad(const std::string& uri) {
  // Only the start page goes back to a place.
  int place = std::exchange(placeToRestore, 0);
  DocumentKind kind = KindOf(uri);
  if (kind == DocumentKind::kWord) {
    flags.wordShown = true;
    if (flags.wordFlagsRemoved) RestoreWord(flags.wordFlagsValue);
  } else {
    flags.wordShown = false;
    if (kind == DocumentKind::kPdf) {
      flags.pdfShown = true;
    } else {
      flags.pdfShown = false;
      captionFollowsTitle = true;
      UpdateCaption();
      ApplyZoom();
      if (highlight.active) HighlightText(highlight.text);
      // At the text size set, so that the page is as long as it was.
      ScrollTo(place);
    }
  }
  if (flags.pdfShown) CloseReaderControls(GTK_WIDGET(view));
  StateChanged();
}

void CEBookView::TitleChangedCb(WebKitWebView* /*view*/, GParamSpec* /*spec*/, CEBookView* self) {
  if (self->captionFollowsTitle) CatchAtEdge("page view: caption", [&] { self->UpdateCaption(); });
}

void CEBookView::UpdateCaption() {
  const char* title = webkit_web_view_get_title(view);
  if (setCaption) setCaption(app.title + ": " + (title != nullptr ? title : ""));
}

gboolean CEBookView::DecidePolicyCb(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, CEBookView* self) {
  std::optional<gboolean> handled =
      CatchAtEdge("page view: navigation", std::optional<gboolean>(),
                  [&]() -> std::optional<gboolean> { return self->DecidePolicy(decision, type); });
  if (handled) return *handled;
  // What could not be decided does not go ahead.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean CEBookView::DecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return DecideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return DecideNewWindow(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return DecideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return FALSE;
}

gboolean CEBookView::HeldCheckCb(gpointer data) {
  auto* self = static_cast<CEBookView*>(data);
  std::vector<GObjectPtr<WebKitNavigationPolicyDecision>> waiting = std::move(self->held);
  self->held.clear();
  for (GObjectPtr<WebKitNavigationPolicyDecision>& decision : waiting) {
    // Held again when it is still not ready; decided otherwise.
    if (self->view == nullptr) break;
    WebKitPolicyDecision* base = WEBKIT_POLICY_DECISION(decision.get());
    std::optional<gboolean> handled = CatchAtEdge(
        "page view: navigation", std::optional<gboolean>(),
        [&]() -> std::optional<gboolean> { return self->DecideNavigation(decision.get()); });
    if (!handled) {
      // What could not be decided does not go ahead.
      webkit_policy_decision_ignore(base);
    } else if (!*handled) {
      webkit_policy_decision_use(base);
    }
  }
  if (!self->held.empty() && self->view != nullptr) return G_SOURCE_CONTINUE;
  self->held.clear();
  self->heldTimer = 0;
  return G_SOURCE_REMOVE;
}

gboolean CEBookView::DecideNavigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = requested != nullptr ? requested : "";
  // A page of a temporary folder still being written waits for its file
  // (and the files pages load beside it); the decision is taken then.
  if (!app.pages.ReadyToShow(uri)) {
    held.emplace_back(WEBKIT_NAVIGATION_POLICY_DECISION(g_object_ref(decision)));
    if (heldTimer == 0) heldTimer = g_timeout_add(kHeldCheckMs, HeldCheckCb, this);
    return TRUE;
  }
  // A click of the reader's, or what the program opened for the reader;
  // anything else comes from a page's script.
  bool byReader = IsReadersLinkClick(action) || TakeReaderRequest(uri);
  NavigationDecision outcome = filter.BeforeNavigate(uri, byReader, &currentPage, &flags);
  switch (outcome.kind) {
    case NavigationDecision::kProceed:
      lastNavigation = uri;
      lastNavigationByReader = byReader;
      return FALSE;
    case NavigationDecision::kShowInstead:
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
      NavigateWithoutHistory(outcome.target);
      return TRUE;
    case NavigationDecision::kHandToDesktop:
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
      // Only the reader hands things to the desktop: a page cannot make the
      // book start a program or a browser on its own.
      if (byReader) HandToDesktop(outcome.target);
      return TRUE;
    case NavigationDecision::kCancel:
      break;
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

gboolean CEBookView::DecideNewWindow(WebKitNavigationPolicyDecision* decision) {
  // The book has one window: a link meant for a new one opens here (or on
  // the desktop), through the same filter.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (requested == nullptr) return TRUE;
  bool byReader = IsReadersLinkClick(action);
  if (IsViewScheme(requested)) {
    if (byReader) {
      OpenForReader(requested);
    } else {
      webkit_web_view_load_uri(view, requested);
    }
  } else if (byReader) {
    ShellOpen(requested, ToplevelOf(view));
  }
  return TRUE;
}

gboolean CEBookView::DecideResponse(WebKitResponsePolicyDecision* decision) {
  if (webkit_response_policy_decision_is_mime_type_supported(decision)) return FALSE;
  // Nothing is downloaded. A file of the book that WebKit cannot show (a
  // Word document, a program, a sound, a spreadsheet) goes to the desktop
  // from the temporary folder, when the reader asked for it.
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  const char* requested =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  if (requested == nullptr ||
      !webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    return TRUE;
  }
  std::string uri = requested;
  auto withoutFragment = [](const std::string& url) { return url.substr(0, url.find('#')); };
  if (!lastNavigationByReader ||
      NormaliseUrl(withoutFragment(lastNavigation)) != NormaliseUrl(withoutFragment(uri))) {
    return TRUE;
  }
  if (std::optional<std::string> file = filter.FileForDesktop(uri)) HandToDesktop(*file);
  return TRUE;
}

void CEBookView::HandToDesktop(const std::string& uri) {
  if (std::optional<std::string> program = filter.ProgramToStart(uri)) {
    if (CurrentPrompt().Ask(StartProgramQuestion(*program), app.title, PromptButtons::kYesNo,
                            PromptIcon::kQuestion) != PromptAnswer::kYes) {
      return;
    }
  }
  ShellOpen(uri, ToplevelOf(view));
}

}  // namespace qb
