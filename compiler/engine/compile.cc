#include "compiler/engine/compile.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "common/payload/checksum.h"
#include "common/payload/ebook_settings.h"
#include "common/payload/packed_block.h"
#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "common/platform/document_kind.h"
#include "common/platform/file.h"
#include "common/platform/lower_name.h"
#include "common/platform/prompt.h"
#include "common/platform/replacing_file.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/icon_patch.h"

namespace qb {

namespace {

constexpr size_t kMaxEntries = 65535;  // content ids are 16-bit

// One entry of the combined list: the project's files, then the help files.
struct CompileEntry {
  const CPieceElem* piece;
  std::string sourcePath;
  std::string payloadName;  // "\" between folders
};

std::string ToFileSystemPath(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + ToFileSystemPath(name);
  return folder + "/" + ToFileSystemPath(name);
}

std::string TextFromTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

void SetText(CUpdateStore& store, uint16_t id, const std::string& text) {
  store.SetItem(kInfoGroup, id, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  File file(path, File::kModeRead | File::kShareDenyNone);
  uint64_t length = file.GetLength();
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  file.ReadExact(bytes.data(), bytes.size());
  file.Close();
  return bytes;
}

EBookSettings SettingsFrom(const EBookProject& p, uint64_t buildTime, uint32_t stubCrc) {
  EBookSettings s;
  s.showAboutOnStart = p.showAboutOnStart;
  s.startMaximized = p.startMaximized;
  s.startFullScreen = p.startFullScreen;
  s.alwaysOnTop = p.alwaysOnTop;
  s.showToolbar = p.removeToolbar == 0 ? 1 : 0;
  s.btnHome = p.btnHome;
  s.btnPrevNext = p.btnPrevNext;
  s.btnBackForward = p.btnBackForward;
  s.btnStop = p.btnStop;
  s.btnCopy = p.btnCopy;
  s.btnSearch = p.btnSearch;
  s.btnFullScreen = p.btnFullScreen;
  s.btnFontSize = p.btnFontSize;
  s.btnPrint = p.btnPrint;
  s.btnAbout = p.btnAbout;
  s.btnExit = p.btnExit;
  s.buildTimeLow = static_cast<uint32_t>(buildTime);
  s.buildTimeHigh = static_cast<uint32_t>(buildTime >> 32);
  s.integrateHelp = p.integrateHelp;
  s.stubCrc = stubCrc;
  s.windowWidth = static_cast<uint32_t>(p.windowWidth);
  s.windowHeight = static_cast<uint32_t>(p.windowHeight);
  s.startOnLastPage = p.startOnLastPage;
  s.extractFromMemory = p.extractFromMemory;
  s.showMenu = p.removeMenu == 0 ? 1 : 0;
  return s;
}

bool IsCompiled(const CPieceElem& piece, const EBookProject& project) {
  return piece.included != 0 &&
         (KindOfDocument(piece.name) != DocumentKind::kWord || project.extractFromMemory != 0);
}

}  // namespace

std::string PageListName(const std::string& payloadName) {
  std::string name = LowerName(payloadName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

bool Compile(EBookProject& project, const CompileInputs& inputs, BuildProgress& progress) {
  bool anything = false;
  for (const auto& piece : project.files) {
    if (piece->included == 1 && IsCompiled(*piece, project)) anything = true;
  }
  if (!anything) {
    ShowMessage("No files to include in EBook");
    return false;
  }

  // The e-book is written beside its target and replaces it only when
  // complete.
  std::unique_ptr<ReplacingFile> pending;
  try {
    pending = std::make_unique<ReplacingFile>(project.ebookPath);
    File file(pending->TempPath(), File::kModeWrite | File::kModeCreate);
    file.Write(inputs.stub, inputs.stubSize);
    file.Close();
  } catch (const FileException& e) {
    ShowMessage("Cannot save EBook file:\n" + e.description());
    return false;
  }
  uint32_t stubCrc = ComputeFileChecksum(pending->TempPath());
  project.sizeBefore = 0;
  project.sizeAfter = 0;

  if (!PatchIcon(project.useIcon != 0, project.iconPath, pending->TempPath())) return false;

  try {
    CUpdateStore store;
    store.Open(pending->TempPath(), false);
    project.CollectHelpFiles(project.integrateHelp == 0, inputs.helpFolder);

    std::vector<CompileEntry> entries;
    for (const auto& piece : project.files) {
      entries.push_back({piece.get(), JoinPath(project.sourceFolder, piece->name), piece->name});
    }
    for (const auto& piece : project.helpFiles) {
      entries.push_back(
          {piece.get(), JoinPath(inputs.helpFolder, piece->name), "ebookhelp\\" + piece->name});
    }
    if (entries.size() > kMaxEntries) {
      ShowMessage(
          "Too many files for one EBook: it can hold at most 65535 files, help pages "
          "included.");
      return false;
    }

    progress.SetRange(0, static_cast<int>(entries.size()));
    std::vector<uint8_t> pageList;
    std::vector<uint8_t> block;
    for (size_t p = 0; p < entries.size(); ++p) {
      const CompileEntry& entry = entries[p];
      progress.Step();
      progress.SetStatusText("Compiling resources: " + entry.payloadName);
      progress.ShowStatus();
      if (!IsCompiled(*entry.piece, project)) continue;

      std::vector<uint8_t> bytes = ReadWholeFile(entry.sourcePath);
      project.sizeBefore += static_cast<uint32_t>(bytes.size());
      if (!Pack(bytes.data(), bytes.size(), project.compression, &block)) {
        ShowMessage("Cannot compress file " + entry.sourcePath);
        return false;
      }
      store.SetItem(kContentGroup, static_cast<uint16_t>(p + 1), block.data(),
                    static_cast<uint32_t>(block.size()));
      AppendPageRecord({PageListName(entry.payloadName), static_cast<uint32_t>(p + 1),
                        static_cast<uint32_t>(entry.piece->inSequence), 0,
                        static_cast<uint32_t>(entry.piece->searchable)},
                       &pageList);
    }
    store.SetItem(kInfoGroup, kInfoPageList, pageList.data(),
                  static_cast<uint32_t>(pageList.size()));

    if (project.useSplash != 0 && !project.splashPath.empty()) {
      std::vector<uint8_t> splash = ReadWholeFile(project.splashPath);
      if (!Pack(splash.data(), splash.size(), project.compression, &block)) {
        ShowMessage("Cannot compress file " + project.splashPath);
        return false;
      }
      store.SetItem(kInfoGroup, kInfoSplash, block.data(), static_cast<uint32_t>(block.size()));
    }

    auto record = SettingsFrom(project, LocalFileTimeNow(), stubCrc).Encode();
    store.SetItem(kInfoGroup, kInfoSettings, record.data(), static_cast<uint32_t>(record.size()));
    SetText(store, kInfoReserved4, "");
    SetText(store, kInfoReserved5, "");
    SetText(store, kInfoTitle, project.title);
    SetText(store, kInfoAuthor, project.author);
    SetText(store, kInfoCopyright, project.copyright);
    SetText(store, kInfoUrl, project.url);
    SetText(store, kInfoEmail, project.email);
    SetText(store, kInfoAboutText, project.aboutText);
    SetText(store, kInfoReserved16, "");
    SetText(store, kInfoBuildDate, TextFromTime("%Y-%m-%d"));
    SetText(store, kInfoMarker, "EBOOK");
    store.Commit();
    store.Close();
    pending->Replace(ModeForNewFile(0777));
  } catch (const FileException& e) {
    ShowMessage("Cannot read file " + pending->ReportedName(e.file_name()) + "\n" +
                e.description());
    return false;
  }
  return true;
}

}  // namespace qb
