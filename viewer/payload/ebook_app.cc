#include "viewer/payload/ebook_app.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/payload/checksum.h"
#include "common/payload/payload_format.h"
#include "common/platform/prompt.h"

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

std::string OwnExecutablePath() {
  std::array<char, 4096> path{};
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return std::string();
  return std::string(path.data(), static_cast<size_t>(length));
}

bool ProbeInternet(const std::string& address) {
  if (address.empty()) return false;
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_timeout(client, kProbeTimeoutSeconds);
  GSocketConnection* connection =
      g_socket_client_connect_to_uri(client, address.c_str(), 80, nullptr, nullptr);
  bool reachable = connection != nullptr;
  if (connection != nullptr) g_object_unref(connection);
  g_object_unref(client);
  return reachable;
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
  if (auto placed = PlaceMainWindow(settings, shell.MainWindowRect(), shell.ScreenRect())) {
    shell.MoveMainWindow(*placed);
  }
  shell.ShowMainWindow(settings.startMaximized != 0);
  return true;
}

void CEBookApp::OpenStore() {
  payloadDamaged = false;
  try {
    store.Open(executablePath, /*read_only=*/true);
  } catch (const FileException& e) {
    ShowMessage(e.description(), PromptIcon::kError);
    store.Close();
  } catch (const ArchiveException& e) {
    // A damaged directory stream: say so once and go on as an empty book,
    // rather than half a tree.
    ShowMessage(std::string(kDamagedPayloadMessage) + "\n" + e.what(), PromptIcon::kError);
    store.Close();
    payloadDamaged = true;
  }
}

bool CEBookApp::LoadPayload() {
  computedChecksum = ComputeFileChecksum(executablePath);
  OpenStore();
  makerHomePage = QB_MAKER_HOME_PAGE;
  internetReachable = ProbeInternet(makerHomePage);

  settings = EBookSettings();
  if (const CUpdateElem* item = store.Find(kInfoGroup, kInfoSettings)) {
    // A short record fills only its own bytes; the rest stays zero.
    std::array<uint8_t, kSettingsSize> record{};
    std::memcpy(record.data(), item->Data(), std::min<size_t>(item->size, kSettingsSize));
    settings.Decode(record.data(), record.size());
  }

  // A damaged payload has been reported already, and the value to check
  // against was lost with it: one message is enough.
  if (!payloadDamaged && computedChecksum != settings.stubCrc &&
      CurrentPrompt().Ask(kChecksumQuestion, kDefaultTitle, PromptButtons::kYesNo,
                          PromptIcon::kWarning) == PromptAnswer::kNo) {
    return false;
  }

  title = TextItem(kInfoTitle);
  if (title.empty()) title = kDefaultTitle;
  author = TextItem(kInfoAuthor);
  copyright = TextItem(kInfoCopyright);
  url = TextItem(kInfoUrl);
  email = TextItem(kInfoEmail);
  aboutText = TextItem(kInfoAboutText);
  ReadReplacementPairs();

  return pages.BuildPageMap(settings.extractFromMemory != 0, &tempFolder);
}

std::string CEBookApp::TextItem(uint16_t id) const {
  const CUpdateElem* item = store.Find(kInfoGroup, id);
  if (item == nullptr || item->size == 0) return std::string();
  // Zero-terminated; a text without its zero ends with the item.
  const char* text = reinterpret_cast<const char*>(item->Data());
  return std::string(text, strnlen(text, item->size));
}

void CEBookApp::ReadReplacementPairs() {
  findStrings.clear();
  replaceStrings.clear();
  const CUpdateElem* item = store.Find(kInfoGroup, kInfoReplacements);
  if (item == nullptr) return;
  const char* bytes = reinterpret_cast<const char*>(item->Data());
  size_t size = item->size;
  size_t offset = 0;
  // Strings come in pairs; a string whose zero lies beyond the item, and a
  // last string without a partner, are left out.
  auto next = [&](std::string* out) {
    if (offset >= size) return false;
    size_t length = strnlen(bytes + offset, size - offset);
    if (offset + length >= size) return false;
    out->assign(bytes + offset, length);
    offset += length + 1;
    return true;
  };
  std::string find;
  std::string replace;
  while (next(&find) && next(&replace)) {
    findStrings.push_back(find);
    replaceStrings.push_back(replace);
  }
}

int CEBookApp::ExitInstance(ViewerShell& shell) {
  pages.Clear();
  shell.UnregisterScheme();
  tempFolder.Cleanup();
  return 0;
}

}  // namespace qb
