// CUpdateStore: opens an executable, reads the payload at its end into a tree
// in memory, lets the caller change items and writes the payload back.
//
// A read-only open maps the file instead of reading it: the tree is read
// from the map, and every item's bytes stay where they lie in it, so a
// reader of a large book pages in only the items it uses. A read-write open
// copies every item, since Commit writes over the bytes they were read from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/payload/ebook_settings.h"
#include "common/payload/update_dir.h"
#include "common/platform/file.h"
#include "common/platform/status.h"

namespace qb {

// The file class with one more seek origin: offsets from payloadBase.
class CPayloadFile : public File {
 public:
  static constexpr int kFromBase = 3;

  uint64_t SeekPayload(int64_t offset, int origin);

  uint32_t payloadBase = 0;
};

// The payload base that a file's last kTrailerSize bytes name, or nothing
// when they do not end in the payload magic.
std::optional<uint32_t> PayloadBaseOf(const uint8_t* trailer);

class CUpdateStore {
 public:
  CUpdateStore();
  ~CUpdateStore();
  CUpdateStore(const CUpdateStore&) = delete;
  CUpdateStore& operator=(const CUpdateStore&) = delete;

  // Opens path read-only (shared) or read-write (exclusive) and loads the
  // payload when the file ends in a trailer (HasPayload). A file without
  // one is ok, and an empty store. A file the system refuses is kIoError; a
  // damaged payload is kCorruption (or kIoError when the file gives fewer
  // bytes than it has), and leaves the store empty. Read-only, the items
  // point into a map of the file (or hold copies when the file cannot be
  // mapped).
  Status Open(const std::string& path, bool read_only);
  // Whether the last Open loaded a payload.
  bool HasPayload() const { return has_payload_; }
  // size 0 removes the item (and its group when that becomes empty).
  void SetItem(uint16_t type, uint16_t id, const void* data, uint32_t size);
  const CUpdateElem* Find(uint16_t type, uint16_t id) const;

  // Items of the info group. A text is zero-terminated; one without its zero
  // ends with the item, and a missing item is the empty text.
  std::string InfoText(uint16_t id) const;
  // The settings record; all zero when the book has none.
  EBookSettings InfoSettings() const;
  // The replacement pairs: zero-terminated strings, find then replace. A
  // string whose zero lies beyond the item, and a last string without a
  // partner, are left out.
  void InfoReplacementPairs(std::vector<std::string>* findStrings,
                            std::vector<std::string>* replaceStrings) const;
  // Writes directory and trailer at payloadBase and cuts the file there.
  Status Commit();
  void Close();

  const CUpdateDir& Root() const { return root_; }
  const std::string& FileName() const { return file_name_; }
  uint32_t PayloadBase() const { return file_.payloadBase; }
  // The whole file as mapped by a read-only open, which the items' bytes
  // point into; null when the items hold copies of their own.
  // Lets the system take back the memory that an item's mapped bytes hold
  // in this process once they have been used (unpacked): they stay in the
  // file's cache and are mapped in again when read next. Readers that go
  // through every item (a search) thus do not keep the whole book resident.
  // Nothing happens for an item that holds a copy.
  void ReleaseItemPages(const CUpdateElem& item) const { ReleaseItemPages(item, item.size); }
  // The same for the item's first upTo bytes only (a reader that goes
  // through one large item from its start, done with what lies behind it).
  void ReleaseItemPages(const CUpdateElem& item, size_t upTo) const;
  // The same for every item at once: one call after a pass over all.
  void ReleaseMappedPages() const;
  const uint8_t* MappedBytes() const { return map_; }
  uint64_t MappedSize() const { return map_size_; }

 private:
  Status Load(bool read_only);
  // Positions the file at the payload; *has_trailer tells whether the file
  // ends in a trailer.
  Status ReadTrailer(bool* has_trailer);
  // Maps the open file read-only; leaves map_ null when it cannot, or when
  // the file at the path is no longer the one opened.
  void MapFile();
  // Drops the tree first: its items may point into the map.
  void ClearTree();

  std::string file_name_;
  CPayloadFile file_;
  CUpdateDir root_{0};
  const uint8_t* map_ = nullptr;
  uint64_t map_size_ = 0;
  bool has_payload_ = false;
};

}  // namespace qb
