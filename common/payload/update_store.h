// CUpdateStore: opens an executable, reads the payload at its end into a tree
// in memory, lets the caller change items and writes the payload back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/payload/ebook_settings.h"
#include "common/payload/update_dir.h"
#include "common/platform/file.h"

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
  // payload when the file ends in a trailer. Returns whether it did. Throws
  // FileException or ArchiveException.
  bool Open(const std::string& path, bool read_only);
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
  void Commit();
  void Close();

  const CUpdateDir& Root() const { return root_; }
  const std::string& FileName() const { return file_name_; }
  uint32_t PayloadBase() const { return file_.payloadBase; }

 private:
  bool ReadTrailer();

  std::string file_name_;
  CPayloadFile file_;
  CUpdateDir root_{0};
};

}  // namespace qb
