/*
 * Loads the payload appended to an executable into a tree of groups and items, lets callers change
 * items, and writes the payload back. Open clears the old tree and calls Load. Load has
 * ReadTrailer find the payload base in the file's last bytes and seek there, then deserialises the
 * tree from that point up to the trailer. A read-only open also maps the file, so item bytes can
 * stay in the map; ClearTree must therefore drop the tree before it unmaps. Commit rewrites the
 * tree and trailer from the payload base and cuts the file after them.
 */
#include "common/payload/update_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/payload/payload_format.h"
#include "common/platform/coding.h"

namespace qb {

std::optional<uint32_t> PayloadBaseOf(const uint8_t* trailer) {
  // The trailer is a little-endian DWORD payload base followed by the payload magic WORD; without
  // the magic the file carries no payload.
  if (DecodeWord(trailer + 4) != kPayloadMagic) return std::nullopt;
  return DecodeDword(trailer);
}

uint64_t CPayloadFile::SeekPayload(int64_t offset, int origin) {
  // kFromBase becomes an absolute offset from the file start, computed in signed 64 bits, so a
  // negative offset steps back from the base. Any other origin is passed on as the File's own seek
  // origin.
  if (origin == kFromBase) return Seek(int64_t{payloadBase} + offset, kBegin);
  return Seek(offset, static_cast<SeekOrigin>(origin));
}

// Registering the payload classes up front lets Archive::ReadObject find them by name while
// loading.
CUpdateStore::CUpdateStore() { RegisterPayloadClasses(); }

CUpdateStore::~CUpdateStore() {
  ClearTree();
  // ClearTree runs first so no item outlives the map it points into; Close may throw
  // FileException, which must not escape a destructor.
  try {
    file_.Close();
  } catch (const FileException&) {
    // Nothing useful can be done about a failing close in a destructor.
  }
}

void CUpdateStore::ClearTree() {
  root_.children.clear();
  if (map_ != nullptr) {
    // munmap takes a non-const pointer; nothing is written through it.
    munmap(const_cast<uint8_t*>(map_), static_cast<size_t>(map_size_));
    map_ = nullptr;
    map_size_ = 0;
  }
}

void CUpdateStore::MapFile() {
  int fd = open(file_name_.c_str(), O_RDONLY | O_CLOEXEC);
  // Failing to open a second descriptor is not an error: map_ stays null and items are read from
  // file_ as copies.
  if (fd < 0) return;
  struct stat info;
  // A file replaced since the open would show another length; the items
  // are then read from the open file as before.
  if (fstat(fd, &info) == 0 && info.st_size > 0 &&
      static_cast<uint64_t>(info.st_size) == file_.GetLength()) {
    size_t length = static_cast<size_t>(info.st_size);
    // The mapping stays valid after close(fd) below, so the descriptor is needed only here.
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      map_ = static_cast<const uint8_t*>(mapped);
      map_size_ = length;
    }
  }
  close(fd);
}

void CUpdateStore::ReleaseItemPages(const CUpdateElem& item, size_t upTo) const {
  // Only an item whose bytes were not copied (data null, mapped set) has pages to give back.
  if (map_ == nullptr || item.data != nullptr || item.mapped == nullptr) return;
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t begin = reinterpret_cast<uintptr_t>(item.mapped);
  // An upTo beyond the item's size is clamped to it.
  uintptr_t end = begin + std::min<size_t>(upTo, item.size);
  // Only the pages wholly inside the item: the ones at its ends may serve
  // its neighbours too.
  begin = (begin + page - 1) & ~(page - 1);
  // Example with 4096-byte pages: an item at 0x1800 of 0x3000 bytes has begin rounded up to 0x2000
  // and its end 0x4800 rounded down to 0x4000, so one page is dropped. An item within a single
  // page gives begin >= end, and nothing is released.
  end &= ~(page - 1);
  // The map is read-only and private, so dropping its pages loses nothing.
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void CUpdateStore::ReleaseMappedPages() const {
  if (map_ != nullptr) {
    // Later reads through item pointers fault the pages in again from the file.
    madvise(const_cast<uint8_t*>(map_), static_cast<size_t>(map_size_), MADV_DONTNEED);
  }
}

Status CUpdateStore::Open(const std::string& path, bool read_only) {
  file_name_ = path;
  // Reset first, so a failed open reports neither a payload nor a tree left over from the previous
  // file.
  has_payload_ = false;
  ClearTree();
  Status status;
  try {
    // A FileException from opening or reading becomes kIoError; Load returns stream damage as a
    // Status of its own.
    status = Load(read_only);
  } catch (const FileException& e) {
    status = Status::IoError(e.file_name(), e.description());
  }
  // A damaged stream leaves no half of a tree behind.
  if (!status.ok()) ClearTree();
  return status;
}

Status CUpdateStore::Load(bool read_only) {
  // Read-only opens share the file; read-write opens lock others out, since Commit rewrites the
  // file's tail.
  unsigned flags = read_only ? (File::kModeRead | File::kShareDenyNone)
                             : (File::kModeReadWrite | File::kShareExclusive);
  file_.Open(file_name_, flags);
  bool found = false;
  Status status = ReadTrailer(&found);
  // A file with no trailer yields an ok status, an empty tree and has_payload_ false.
  if (!status.ok() || !found) return status;
  // The stream ends where the trailer begins.
  Archive ar(file_, Archive::kLoad, Archive::kDefaultBufferSize, file_.GetLength() - kTrailerSize);
  if (read_only) {
    MapFile();
    // Mapping is tried only on a read-only open, because a read-write store's items must be copies
    // before Commit overwrites their bytes. If mapping fails, the same archive reads and copies as
    // usual.
    if (map_ != nullptr) ar.ReadFromMap(map_, map_size_);
  }
  root_.Serialize(ar);
  // ar.ok() covers every nested read; on failure has_payload_ stays false and Open clears the
  // partial tree.
  has_payload_ = ar.ok();
  return ar.status();
}

Status CUpdateStore::ReadTrailer(bool* has_trailer) {
  uint64_t length = file_.GetLength();
  // The trailer holds the base in 32 bits, so a longer file cannot be described and is refused
  // with EFBIG.
  if (length > std::numeric_limits<uint32_t>::max()) {
    return Status::IoError(file_name_, std::strerror(EFBIG));
  }
  uint8_t trailer[kTrailerSize];
  if (length >= kTrailerSize) {
    file_.Seek(-static_cast<int64_t>(kTrailerSize), File::kEnd);
    file_.ReadExact(trailer, kTrailerSize);
    if (std::optional<uint32_t> found = PayloadBaseOf(trailer)) {
      uint32_t base = *found;
      // The base must leave room for the trailer: in a 1000-byte file, any base above 1000 -
      // kTrailerSize is corruption.
      if (uint64_t{base} > length - kTrailerSize) {
        return Status::Corruption("payload: trailer of " + file_name_ + " puts the payload at " +
                                  std::to_string(base) + ", beyond the file's " +
                                  std::to_string(length) + " bytes");
      }
      file_.payloadBase = base;
      file_.SeekPayload(0, CPayloadFile::kFromBase);
      *has_trailer = true;
      return Status();
    }
  }
  // Without a trailer the payload starts at the end of the file, so a later Commit appends the
  // directory and trailer after the existing bytes.
  file_.payloadBase = static_cast<uint32_t>(length);
  file_.SeekPayload(0, CPayloadFile::kFromBase);
  return Status();
}

void CUpdateStore::SetItem(uint16_t type, uint16_t id, const void* data, uint32_t size) {
  auto* group = static_cast<CUpdateDir*>(root_.FindChild(type));
  // Size 0 removes the first item with that id, then removes the group once it is empty; a missing
  // group is a no-op.
  if (size == 0) {
    if (group == nullptr) return;
    auto& items = group->children;
    for (auto it = items.begin(); it != items.end(); ++it) {
      if ((*it)->id == id) {
        items.erase(it);
        break;
      }
    }
    if (items.empty()) {
      for (auto it = root_.children.begin(); it != root_.children.end(); ++it) {
        if (it->get() == group) {
          root_.children.erase(it);
          break;
        }
      }
    }
    return;
  }
  // A missing group or item is created at the end of its list.
  if (group == nullptr) {
    root_.children.push_back(std::make_unique<CUpdateDir>(type));
    group = static_cast<CUpdateDir*>(root_.children.back().get());
  }
  CUpdateElem* item = group->FindChild(id);
  if (item == nullptr) {
    group->children.push_back(std::make_unique<CUpdateElem>(id));
    item = group->children.back().get();
  }
  item->SetData(static_cast<const uint8_t*>(data), size);
}

const CUpdateElem* CUpdateStore::Find(uint16_t type, uint16_t id) const {
  const auto* group = static_cast<const CUpdateDir*>(root_.FindChild(type));
  return group == nullptr ? nullptr : group->FindChild(id);
}

std::string CUpdateStore::InfoText(uint16_t id) const {
  const CUpdateElem* item = Find(kInfoGroup, id);
  // strnlen stops at the item's end when the text has no terminating zero.
  if (item == nullptr || item->size == 0) return std::string();
  const char* text = reinterpret_cast<const char*>(item->Data());
  return std::string(text, strnlen(text, item->size));
}

EBookSettings CUpdateStore::InfoSettings() const {
  const CUpdateElem* item = Find(kInfoGroup, kInfoSettings);
  if (item == nullptr) return EBookSettings();
  return EBookSettings::FromItem(item->Data(), item->size);
}

void CUpdateStore::InfoReplacementPairs(std::vector<std::string>* findStrings,
                                        std::vector<std::string>* replaceStrings) const {
  findStrings->clear();
  replaceStrings->clear();
  const CUpdateElem* item = Find(kInfoGroup, kInfoReplacements);
  if (item == nullptr) return;
  const char* bytes = reinterpret_cast<const char*>(item->Data());
  size_t size = item->size;
  size_t offset = 0;
  auto next = [&](std::string* out) {
    // Each string needs its zero inside the item. Example: the bytes a\0b\0c (size 5) give "a" at
    // offset 0 and "b" at offset 2. At offset 4 the string c reaches the end without a zero, so
    // next fails and one pair results.
    if (offset >= size) return false;
    size_t length = strnlen(bytes + offset, size - offset);
    if (offset + length >= size) return false;
    out->assign(bytes + offset, length);
    offset += length + 1;
    return true;
  };
  std::string find;
  std::string replace;
  // && skips reading a replace once a find fails; a find without its replace is dropped.
  while (next(&find) && next(&replace)) {
    findStrings->push_back(find);
    replaceStrings->push_back(replace);
  }
}

Status CUpdateStore::Commit() {
  try {
    // The old directory and trailer are overwritten from payloadBase; the bytes before the base
    // are kept.
    file_.SeekPayload(0, CPayloadFile::kFromBase);
    Archive ar(file_, Archive::kStore);
    root_.Serialize(ar);
    // The trailer follows the directory in the layout that PayloadBaseOf reads back: the base
    // DWORD, then the magic WORD.
    ar.WriteDword(file_.payloadBase);
    ar.WriteWord(kPayloadMagic);
    ar.Close();
    // On an archive failure the file is not truncated, and the caller gets the Status.
    if (!ar.ok()) return ar.status();
    // Truncating after the trailer ensures that a shorter new payload leaves no tail of the old
    // one.
    file_.SetLength(file_.GetPosition());
  } catch (const FileException& e) {
    return Status::IoError(e.file_name(), e.description());
  }
  return Status();
}

void CUpdateStore::Close() {
  file_.Close();
  ClearTree();
}

}  // namespace qb
