#include "compiler/engine/compile.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/payload/checksum.h"
#include "common/payload/ebook_settings.h"
#include "common/payload/packed_block.h"
#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/payload_writer.h"
#include "common/platform/document_kind.h"
#include "common/platform/file.h"
#include "common/platform/lower_name.h"
#include "common/platform/replacing_file.h"
#include "compiler/engine/build_time.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/icon_patch.h"
#include "compiler/engine/pack_pool.h"
#include "compiler/engine/packing_choice.h"
#include "compiler/engine/search_index_item.h"
#include "compiler/engine/streamed_file.h"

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

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  // A FIFO or device in the source folder (or one swapped in after the
  // scan) would make the read wait for ever: only regular files are read.
  File file(path, File::kModeRead | File::kShareDenyNone | File::kRegularOnly);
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

// The book's file did not take what was written to it.
std::string CannotWriteMessage(const std::string& ebookPath, const FileException& e) {
  return "Cannot write EBook file " + ebookPath + ": " + e.description();
}

// The book cannot be written: why is the text after kCannotSaveMessage.
Status CannotSave(const std::string& why) { return Status::Error(kCannotSaveMessage + why); }

std::string FileTooLarge(const std::string& path, uint64_t size) {
  return path + " has " + std::to_string(size) + " bytes" + kTooLargeAdvice;
}

// What can be known of the book's size before anything is read: no file
// may pass 32 bits, and stored files take at least their own size. Files
// that cannot be looked at are left to the read, which reports them.
Status CheckSizesBeforeWriting(const EBookProject& project, const CompileInputs& inputs) {
  uint64_t bytes = 0;
  uint64_t items = 0;
  for (const auto& piece : project.files) {
    if (!IsCompiled(*piece, project)) continue;
    std::string path = JoinPath(project.sourceFolder, piece->name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > kMaxEBookBytes) return CannotSave(FileTooLarge(path, size));
    bytes += size + kPackedHeaderSize;
    ++items;
  }
  uint64_t least = EBookSizeBound(inputs.stubSize, bytes, items);
  if (project.compression == kCompressionNone && least > kMaxEBookBytes) {
    return CannotSave("The EBook would take at least " + std::to_string(least) + " bytes" +
                      kTooLargeAdvice);
  }
  return Status();
}

// Counts the items of the payload as they come, and stops the book before
// it grows beyond what a reader can address. The temporary file goes with
// the failed compile, so nothing of a book that is too large is kept.
class BookSize {
 public:
  BookSize(uint64_t stubSize, uint64_t limit)
      : stub_size_(stubSize), limit_(std::min(limit, kMaxEBookBytes)) {}

  // An item of size bytes; fails once the book would be too large, before
  // the item is written.
  Status Add(size_t size) {
    ++items_;
    return AddBytes(size);
  }
  // More bytes of the item added last (an item written in pieces).
  Status AddBytes(size_t size) {
    bytes_ += size;
    if (EBookSizeBound(stub_size_, bytes_, items_) > limit_) {
      return CannotSave("The EBook would take at least " + std::to_string(stub_size_ + bytes_) +
                        " bytes" + kTooLargeAdvice);
    }
    return Status();
  }

  // A block packed, on any thread and in any order: every one goes into
  // the book unless the compile stops.
  void Packed(size_t size) {
    packed_bytes_ += size;
    ++packed_items_;
  }
  // More bytes of a block being packed and written in pieces.
  void PackedMore(size_t size) { packed_bytes_ += size; }
  // Bytes of the item added last that were dropped (packed again).
  void Forget(uint64_t size) {
    bytes_ -= size;
    packed_bytes_ -= size;
  }

  // The largest block that could still join the book besides the blocks
  // packed so far; asked by the packing threads before they pack, so that a
  // block stops growing once the book can no longer hold it.
  size_t Room() const {
    uint64_t least = EBookSizeBound(stub_size_, packed_bytes_, packed_items_ + 1);
    return least >= limit_ ? 0 : static_cast<size_t>(limit_ - least);
  }

 private:
  uint64_t stub_size_;
  uint64_t limit_;
  uint64_t bytes_ = 0;
  uint64_t items_ = 0;
  std::atomic<uint64_t> packed_bytes_{0};
  std::atomic<uint64_t> packed_items_{0};
};

// The info group's items in the order they are set; written after the
// content group, once they are all known.
class InfoItems {
 public:
  explicit InfoItems(BookSize* size) : size_(size) {}

  // An item that would make the book too large is kept out, and status()
  // says so from then on.
  void Set(uint16_t id, const void* data, size_t size) {
    if (!status_.ok()) return;
    status_ = size_->Add(size);
    if (!status_.ok()) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    items_.emplace_back(id, std::vector<uint8_t>(bytes, bytes + size));
  }
  void SetText(uint16_t id, const std::string& text) { Set(id, text.c_str(), text.size() + 1); }
  const Status& status() const { return status_; }

  void WriteTo(PayloadWriter* writer) const {
    writer->BeginGroup(kInfoGroup, static_cast<uint32_t>(items_.size()));
    for (const auto& [id, bytes] : items_) {
      writer->WriteItem(id, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
  }

 private:
  BookSize* size_;
  Status status_;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> items_;
};

// Reads a source file whole and packs it; runs on the pack pool's threads.
// A block that grows past the room the book has left stops the book there:
// result->status says so.
void PackSourceFile(const PackJob& job, int compression, BookSize* size, PackedFile* result,
                    SearchIndexItem* index = nullptr) {
  if (job.streamed) {
    result->streamed = true;
    return;
  }
  std::vector<uint8_t> bytes = ReadWholeFile(job.path);
  if (bytes.size() > kMaxEBookBytes) {
    result->status = CannotSave(FileTooLarge(job.path, bytes.size()));
    return;
  }
  if (index != nullptr) index->Read(job.path, bytes);
  result->sourceSize = bytes.size();
  bool tooLarge = false;
  compression = ChoosePacking(compression, bytes.data(), bytes.size());
  result->packed =
      Pack(bytes.data(), bytes.size(), compression, &result->block, size->Room(), &tooLarge);
  if (result->packed) size->Packed(result->block.size());
  if (tooLarge) {
    // kTooLargeAdvice without its leading comma: " more than the ... bytes".
    result->status = CannotSave("With " + job.path + " packed, the EBook would take" +
                                kTooLargeAdvice.substr(1));
  }
}

// Packs the file at path in pieces as it writes them into item id of the
// payload; *read is the bytes read. Data that bzip2 packs past what a reader
// takes for sound is packed again with zlib, as Pack does.
Status WriteStreamed(const std::string& path, uint16_t id, int compression, PayloadWriter* payload,
                     BookSize* size, BuildProgress& progress, uint64_t* read) {
  auto waiting = [&progress] { progress.Waiting(); };
  Status status = size->Add(0);
  if (!status.ok()) return status;
  size->Packed(0);
  payload->BeginItem(id);
  compression = ChoosePackingForFile(compression, path);
  for (;;) {
    StreamedFile streamed(path, compression);
    uint64_t written = 0;
    for (std::vector<uint8_t> piece = streamed.Next(waiting); !piece.empty();
         piece = streamed.Next(waiting)) {
      status = size->AddBytes(piece.size());
      if (!status.ok()) return status;
      size->PackedMore(piece.size());
      payload->AppendToItem(piece.data(), piece.size());
      written += piece.size();
    }
    if (!streamed.status().ok()) return streamed.status();
    if (!streamed.NeedsZlib()) {
      payload->EndItem();
      *read = streamed.SourceSize();
      return Status();
    }
    payload->RestartItem();
    size->Forget(written);
    compression = kCompressionMedium;
  }
}

uint64_t ExpectedSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace

uint64_t EBookSizeBound(uint64_t stubSize, uint64_t itemBytes, uint64_t itemCount) {
  return stubSize + PayloadSizeBound(itemBytes, itemCount);
}

std::string PageListName(const std::string& payloadName) {
  std::string name = LowerName(payloadName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

namespace {

Status CompileBook(EBookProject& project, const CompileInputs& inputs, BuildProgress& progress) {
  bool anything = false;
  for (const auto& piece : project.files) {
    if (piece->included == 1 && IsCompiled(*piece, project)) anything = true;
  }
  if (!anything) {
    return Status::Error("No files to include in EBook");
  }
  Status sizes = CheckSizesBeforeWriting(project, inputs);
  if (!sizes.ok()) return sizes;
  std::string badTime;
  std::optional<BuildTime> buildTime = CurrentBuildTime(&badTime);
  if (!buildTime) {
    return Status::Error(kCannotSaveMessage + badTime);
  }

  // The e-book is written beside its target and replaces it only when
  // complete.
  std::unique_ptr<ReplacingFile> pending;
  try {
    pending = std::make_unique<ReplacingFile>(project.ebookPath);
  } catch (const FileException& e) {
    return Status::Error(kCannotSaveMessage + e.description());
  }
  try {
    File file(pending->TempPath(), File::kModeWrite | File::kModeCreate);
    file.Write(inputs.stub, inputs.stubSize);
    file.Close();
  } catch (const FileException& e) {
    return Status::Error(CannotWriteMessage(project.ebookPath, e));
  }
  uint32_t stubCrc = ComputeFileChecksum(pending->TempPath());
  project.sizeBefore = 0;
  project.sizeAfter = 0;

  Status patched = PatchIcon(project.useIcon != 0, project.iconPath, pending->TempPath());
  if (!patched.ok()) return patched;

  // The file being read or packed, for a report of a failed allocation.
  std::string reading = project.ebookPath;
  try {
    File book(pending->TempPath(), File::kModeReadWrite | File::kShareExclusive);
    BookSize size(inputs.stubSize, inputs.packedBookLimit);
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
      return Status::Error(
          "Too many files for one EBook: it can hold at most 65535 files, help pages "
          "included.");
    }

    // The compiled entries are packed ahead on the pool's threads; this
    // thread takes them in list order, reports the progress and writes each
    // block to the book as soon as it is its turn.
    std::vector<PackJob> jobs;
    SearchIndexItem index;
    for (const CompileEntry& entry : entries) {
      if (IsCompiled(*entry.piece, project)) {
        uint64_t expected = ExpectedSize(entry.sourcePath);
        bool indexed = inputs.searchIndex && entry.piece->searchable != 0;
        // A streamed file holds no more than StreamedFile::kAhead at a
        // time, outside the pool's budget. The index reads a searchable
        // page whole, so those are packed whole however large.
        bool streamed = expected > inputs.streamedFileSize && !indexed;
        jobs.push_back({entry.sourcePath, streamed ? 0 : expected, streamed});
        if (indexed) index.Expect(entry.sourcePath);
      }
    }
    const uint32_t compiledCount = static_cast<uint32_t>(jobs.size());
    const int compression = project.compression;
    PackPool pool(
        std::move(jobs),
        [compression, &size, &index](const PackJob& job, PackedFile* result) {
          PackSourceFile(job, compression, &size, result, &index);
        },
        inputs.packThreads != 0 ? inputs.packThreads : CoresToPackOn(), inputs.packBudget);

    PayloadWriter payload(book, 2);
    payload.BeginGroup(kContentGroup, compiledCount);
    progress.SetRange(0, static_cast<int>(entries.size()));
    std::vector<uint8_t> pageList;
    size_t job = 0;
    for (size_t p = 0; p < entries.size(); ++p) {
      const CompileEntry& entry = entries[p];
      progress.Step();
      progress.SetStatusText("Compiling resources: " + entry.payloadName);
      progress.ShowStatus();
      if (!IsCompiled(*entry.piece, project)) continue;

      reading = entry.sourcePath;
      PackedFile packed = pool.Take(job++, [&progress] { progress.Waiting(); });
      if (!packed.status.ok()) return packed.status;
      if (packed.streamed) {
        Status written = WriteStreamed(entry.sourcePath, static_cast<uint16_t>(p + 1), compression,
                                       &payload, &size, progress, &packed.sourceSize);
        if (!written.ok()) return written;
      } else if (!packed.packed) {
        return Status::Error("Cannot compress file " + entry.sourcePath);
      } else {
        Status added = size.Add(packed.block.size());
        if (!added.ok()) return added;
        payload.WriteItem(static_cast<uint16_t>(p + 1), packed.block.data(),
                          static_cast<uint32_t>(packed.block.size()));
      }
      project.sizeBefore += packed.sourceSize;
      if (inputs.entryWritten) inputs.entryWritten(p);
      AppendPageRecord({PageListName(entry.payloadName), static_cast<uint32_t>(p + 1),
                        static_cast<uint32_t>(entry.piece->inSequence), 0,
                        static_cast<uint32_t>(entry.piece->searchable)},
                       &pageList);
      if (inputs.searchIndex && entry.piece->searchable != 0) {
        index.Add(static_cast<uint32_t>(p + 1), entry.sourcePath);
      }
    }
    reading = project.ebookPath;
    InfoItems info(&size);
    info.Set(kInfoPageList, pageList.data(), pageList.size());
    if (!info.status().ok()) return info.status();

    if (project.useSplash != 0 && !project.splashPath.empty()) {
      reading = project.splashPath;
      PackedFile splash;
      PackSourceFile({project.splashPath, 0}, project.compression, &size, &splash);
      if (!splash.status.ok()) return splash.status;
      if (!splash.packed) {
        return Status::Error("Cannot compress file " + project.splashPath);
      }
      info.Set(kInfoSplash, splash.block.data(), splash.block.size());
      reading = project.ebookPath;
    }

    auto record = SettingsFrom(project, buildTime->fileTime, stubCrc).Encode();
    info.Set(kInfoSettings, record.data(), record.size());
    info.SetText(kInfoReserved4, "");
    info.SetText(kInfoReserved5, "");
    info.SetText(kInfoTitle, project.title);
    info.SetText(kInfoAuthor, project.author);
    info.SetText(kInfoCopyright, project.copyright);
    info.SetText(kInfoUrl, project.url);
    info.SetText(kInfoEmail, project.email);
    info.SetText(kInfoAboutText, project.aboutText);
    info.SetText(kInfoReserved16, "");
    info.SetText(kInfoBuildDate, buildTime->date);
    info.SetText(kInfoMarker, "EBOOK");
    if (index.Pages() > 0) {
      std::vector<uint8_t> indexBytes = index.Finish();
      info.Set(kInfoSearchIndex, indexBytes.data(), indexBytes.size());
    }
    if (!info.status().ok()) return info.status();
    info.WriteTo(&payload);
    Status written = payload.Finish();
    if (!written.ok()) return Status::Error(kCannotSaveMessage + written.message());
    book.Close();
    pending->Replace(ModeForNewFile(0777), [&progress] { progress.Waiting(); });
  } catch (const FileException& e) {
    // The book's own file (its temporary name, or the target it replaces)
    // failed to take the bytes; any other file failed to give them.
    const std::string& failed = e.file_name();
    if (failed == pending->TempPath() || failed == pending->Target() ||
        failed == project.ebookPath) {
      return Status::Error(CannotWriteMessage(project.ebookPath, e));
    }
    return Status::Error("Cannot read file " + failed + "\n" + e.description());
  } catch (const std::bad_alloc&) {
    // Each file being packed is held whole in memory with its packed block;
    // a file too large for the memory stops here.
    return Status::Error("Cannot read file " + reading + "\n" + std::strerror(ENOMEM));
  }
  return Status();
}

}  // namespace

Status Compile(EBookProject& project, const CompileInputs& inputs, BuildProgress& progress) {
  try {
    return CompileBook(project, inputs, progress);
  } catch (const std::exception& e) {
    // A fault of the packing threads or the progress display: the build
    // stops with what it says, and the temporary file has gone with the
    // unwinding.
    return Status::Error(kCannotSaveMessage + e.what());
  } catch (...) {
    return Status::Error(kCannotSaveMessage + "unknown error");
  }
}

}  // namespace qb
