#include "viewer/book/ebook_app.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "common/payload/checksum.h"
#include "common/payload/payload_format.h"
#include "common/platform/glib_ptr.h"
#include "common/platform/prompt.h"
#include "viewer/book/reader_memory.h"

#ifndef QB_MAKER_HOME_PAGE
#define QB_MAKER_HOME_PAGE ""
#endif

namespace qb {

namespace {

// How long the reachability probe waits for the maker's server.
constexpr guint kProbeTimeoutSeconds = 5;

}  // namespace

std::optional<WindowRect> PlaceMainWindow(const EBookSettings& settings, const WindowRect& current,
                                          const WindowRect& screen) {
  if (settings.windowWidth == 0 && settings.windowHeight == 0) return std::nullopt;
  // Unsigned pixels throughout, as the record stores them.
  uint32_t screen_width = static_cast<uint32_t>(std::max(screen.width, 0));
  uint32_t screen_height = static_cast<uint32_t>(std::max(screen.height, 0));
  uint32_t width = settings.windowWidth != 0 ? settings.windowWidth
                                             : static_cast<uint32_t>(std::max(current.width, 0));
  uint32_t height = settings.windowHeight != 0 ? settings.windowHeight
                                               : static_cast<uint32_t>(std::max(current.height, 0));
  width = std::min(width, screen_width);
  height = std::min(height, screen_height);
  WindowRect placed;
  placed.x = screen.x + static_cast<int>((screen_width - width) / 2);
  placed.y = screen.y + static_cast<int>((screen_height - height) / 2);
  placed.width = static_cast<int>(width);
  placed.height = static_cast<int>(height);
  return placed;
}

std::string PerBookKey(const EBookSettings& settings) {
  return "Corvane Ltd./EBooks/" + std::to_string(settings.buildTimeLow) + "_" +
         std::to_string(settings.buildTimeHigh);
}

bool ProbeInternet(const std::string& address) {
  if (address.empty()) return false;
  GObjectPtr<GSocketClient> client(g_socket_client_new());
  g_socket_client_set_timeout(client.get(), kProbeTimeoutSeconds);
  GObjectPtr<GSocketConnection> connection(
      g_socket_client_connect_to_uri(client.get(), address.c_str(), 80, nullptr, nullptr));
  return connection != nullptr;
}

CEBookApp::CEBookApp(std::string executablePath) : executablePath(std::move(executablePath)) {}

bool CEBookApp::InitInstance(ViewerShell& shell) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // The scheme belongs to this process only; it is registered before the
  // payload is read, but no request reaches it before the window exists.
  if (!shell.RegisterScheme()) return false;
  if (!LoadPayload()) return false;

  registryKey = PerBookKey(settings);
  if (!shell.CreateMainWindow()) return false;
  // The window as the reader left it; the author's size and state until
  // the book has been closed once.
  EBookSettings start = settings;
  bool maximized = settings.startMaximized != 0;
  ReaderMemory memory = LoadReaderMemory(Profile());
  if (memory.HasWindowSize()) {
    start.windowWidth = static_cast<uint32_t>(memory.windowWidth);
    start.windowHeight = static_cast<uint32_t>(memory.windowHeight);
    maximized = memory.maximized;
  }
  if (auto placed = PlaceMainWindow(start, shell.MainWindowRect(), shell.ScreenRect())) {
    shell.MoveMainWindow(*placed);
  }
  shell.ShowMainWindow(maximized);
  return true;
}

void CEBookApp::OpenStore() {
  payloadDamaged = false;
  Status opened = store.Open(executablePath, /*read_only=*/true);
  if (opened.IsIoError()) {
    ShowMessage(opened.reason(), PromptIcon::kError);
    store.Close();
  } else if (!opened.ok()) {
    // A damaged directory stream: say so once and go on as an empty book,
    // rather than half a tree.
    ShowMessage(std::string(kDamagedPayloadMessage) + "\n" + opened.message(), PromptIcon::kError);
    store.Close();
    payloadDamaged = true;
  }
}

bool CEBookApp::LoadPayload() {
  computedChecksum = ComputeFileChecksum(executablePath);
  OpenStore();
  makerHomePage = QB_MAKER_HOME_PAGE;
  internetReachable = ProbeInternet(makerHomePage);

  settings = store.InfoSettings();

  // A damaged payload has been reported already, and the value to check
  // against was lost with it: one message is enough.
  if (!payloadDamaged && computedChecksum != settings.stubCrc &&
      CurrentPrompt().Ask(kChecksumQuestion, kDefaultTitle, PromptButtons::kYesNo,
                          PromptIcon::kWarning) == PromptAnswer::kNo) {
    return false;
  }

  title = store.InfoText(kInfoTitle);
  if (title.empty()) title = kDefaultTitle;
  author = store.InfoText(kInfoAuthor);
  copyright = store.InfoText(kInfoCopyright);
  url = store.InfoText(kInfoUrl);
  email = store.InfoText(kInfoEmail);
  aboutText = store.InfoText(kInfoAboutText);
  store.InfoReplacementPairs(&findStrings, &replaceStrings);

  return pages.BuildPageMap(settings.extractFromMemory != 0, &tempFolder, extractInBackground);
}

int CEBookApp::ExitInstance(ViewerShell& shell) {
  pages.Clear();
  shell.UnregisterScheme();
  tempFolder.Cleanup();
  return 0;
}

}  // namespace qb
