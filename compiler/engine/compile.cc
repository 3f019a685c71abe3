#include "compiler/engine/compile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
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

// The directory stream around its items' data (docs/payload-format.md): the
// root's id and count, two groups with their tags, types and counts, and
// the longer tag of the first item, with room to spare.
constexpr uint64_t kDirectoryFixedBytes = 64;
// Each item's tag, id and size.
constexpr uint64_t kItemBytes = 2 + 2 + 4;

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

const std::string kCannotSaveMessage = "Cannot save EBook file:\n";
const std::string kTooLargeAdvice =
    ", more than the " + std::to_string(kMaxEBookBytes) +
    " bytes an EBook file can address. Leave files out or choose a stronger compression.";

// Why the book cannot be written: the text after kCannotSaveMessage.
struct BookTooLarge {
  std::string why;
};

std::string FileTooLarge(const std::string& path, uint64_t size) {
  return path + " has " + std::to_string(size) + " bytes" + kTooLargeAdvice;
}

// What can be known of the book's size before anything is read: no file
// may pass 32 bits, and stored files take at least their own size. Files
// that cannot be looked at are left to the read, which reports them.
void CheckSizesBeforeWriting(const EBookProject& project, const CompileInputs& inputs) {
  uint64_t bytes = 0;
  uint64_t items = 0;
  for (const auto& piece : project.files) {
    if (!IsCompiled(*piece, project)) continue;
    std::string path = JoinPath(project.sourceFolder, piece->name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > kMaxEBookBytes) throw BookTooLarge{FileTooLarge(path, size)};
    bytes += size + kPackedHeaderSize;
    ++items;
  }
  uint64_t least = EBookSizeBound(inputs.stubSize, bytes, items);
  if (project.compression == kCompressionNone && least > kMaxEBookBytes) {
    throw BookTooLarge{"The EBook would take at least " + std::to_string(least) + " bytes" +
                       kTooLargeAdvice};
  }
}

// Sets the store's items while keeping the book within what a reader can
// address; the store holds every item until the commit, so nothing of a
// book that is too large is ever written.
class SizedStore {
 public:
  SizedStore(CUpdateStore* store, uint64_t stubSize) : store_(store), stub_size_(stubSize) {}

  void SetItem(uint16_t type, uint16_t id, const void* data, size_t size) {
    bytes_ += size;
    ++items_;
    if (EBookSizeBound(stub_size_, bytes_, items_) > kMaxEBookBytes) {
      throw BookTooLarge{"The EBook would take at least " + std::to_string(stub_size_ + bytes_) +
                         " bytes" + kTooLargeAdvice};
    }
    store_->SetItem(type, id, data, static_cast<uint32_t>(size));
  }

 private:
  CUpdateStore* store_;
  uint64_t stub_size_;
  uint64_t bytes_ = 0;
  uint64_t items_ = 0;
};

void SetText(SizedStore& store, uint16_t id, const std::string& text) {
  store.SetItem(kInfoGroup, id, text.c_str(), text.size() + 1);
}

}  // namespace

uint64_t EBookSizeBound(uint64_t stubSize, uint64_t itemBytes, uint64_t itemCount) {
  return stubSize + kDirectoryFixedBytes + kTrailerSize + itemBytes + itemCount * kItemBytes;
}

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
  try {
    CheckSizesBeforeWriting(project, inputs);
  } catch (const BookTooLarge& e) {
    ShowMessage(kCannotSaveMessage + e.why);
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
    ShowMessage(kCannotSaveMessage + e.description());
    return false;
  }
  uint32_t stubCrc = ComputeFileChecksum(pending->TempPath());
  project.sizeBefore = 0;
  project.sizeAfter = 0;

  if (!PatchIcon(project.useIcon != 0, project.iconPath, pending->TempPath())) return false;

  // The file being read or packed, for a report of a failed allocation.
  std::string reading = project.ebookPath;
  try {
    CUpdateStore opened;
    opened.Open(pending->TempPath(), false);
    SizedStore store(&opened, inputs.stubSize);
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

      reading = entry.sourcePath;
      std::vector<uint8_t> bytes = ReadWholeFile(entry.sourcePath);
      if (bytes.size() > kMaxEBookBytes) throw BookTooLarge{FileTooLarge(reading, bytes.size())};
      project.sizeBefore += bytes.size();
      if (!Pack(bytes.data(), bytes.size(), project.compression, &block)) {
        ShowMessage("Cannot compress file " + entry.sourcePath);
        return false;
      }
      store.SetItem(kContentGroup, static_cast<uint16_t>(p + 1), block.data(), block.size());
      AppendPageRecord({PageListName(entry.payloadName), static_cast<uint32_t>(p + 1),
                        static_cast<uint32_t>(entry.piece->inSequence), 0,
                        static_cast<uint32_t>(entry.piece->searchable)},
                       &pageList);
    }
    reading = project.ebookPath;
    store.SetItem(kInfoGroup, kInfoPageList, pageList.data(), pageList.size());

    if (project.useSplash != 0 && !project.splashPath.empty()) {
      reading = project.splashPath;
      std::vector<uint8_t> splash = ReadWholeFile(project.splashPath);
      if (splash.size() > kMaxEBookBytes) throw BookTooLarge{FileTooLarge(reading, splash.size())};
      if (!Pack(splash.data(), splash.size(), project.compression, &block)) {
        ShowMessage("Cannot compress file " + project.splashPath);
        return false;
      }
      store.SetItem(kInfoGroup, kInfoSplash, block.data(), block.size());
      reading = project.ebookPath;
    }

    auto record = SettingsFrom(project, LocalFileTimeNow(), stubCrc).Encode();
    store.SetItem(kInfoGroup, kInfoSettings, record.data(), record.size());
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
    opened.Commit();
    opened.Close();
    pending->Replace(ModeForNewFile(0777));
  } catch (const FileException& e) {
    ShowMessage("Cannot read file " + pending->ReportedName(e.file_name()) + "\n" +
                e.description());
    return false;
  } catch (const BookTooLarge& e) {
    ShowMessage(kCannotSaveMessage + e.why);
    return false;
  } catch (const std::bad_alloc&) {
    // Every file is held whole in memory, with its packed block and every
    // earlier block; a book too large for the memory stops here.
    ShowMessage("Cannot read file " + reading + "\n" + std::strerror(ENOMEM));
    return false;
  }
  return true;
}

}  // namespace qb
