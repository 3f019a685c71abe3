// CUpdateStore: opens an executable, reads the payload at its end into a tree
// in memory, lets the caller change items and writes the payload back.
#pragma once

#include <cstdint>
#include <string>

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
