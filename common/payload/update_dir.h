// The payload's directory tree: a root CUpdateDir (id 0) holding groups
// (CUpdateDir, id = type) holding items (CUpdateElem, id = item id).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/platform/archive.h"

namespace qb {

class CUpdateElem : public Serializable {
 public:
  static const ClassInfo kClass;

  CUpdateElem() = default;
  explicit CUpdateElem(uint16_t id) : id(id) {}

  const ClassInfo& GetClass() const override { return kClass; }
  // WORD id, DWORD size, size bytes.
  void Serialize(Archive& ar) override;

  // Replaces the bytes with a copy of data.
  void SetData(const uint8_t* bytes, uint32_t count);
  const uint8_t* Data() const { return data ? data.get() : mapped; }

  uint16_t id = 0;
  std::unique_ptr<uint8_t[]> data;  // null when size is 0 or the bytes are mapped
  // The bytes where they lie in a mapped payload file (loaded from an
  // archive that reads from a map); the map's owner outlives the item.
  const uint8_t* mapped = nullptr;
  uint32_t size = 0;
};

class CUpdateDir : public CUpdateElem {
 public:
  static const ClassInfo kClass;

  CUpdateDir() = default;
  explicit CUpdateDir(uint16_t id) : CUpdateElem(id) {}

  const ClassInfo& GetClass() const override { return kClass; }
  // WORD id, count, then each child as an archived object. While loading,
  // a directory serialised directly (the root) accepts only groups, and a
  // group accepts only plain items, so no deeper tree can be read.
  void Serialize(Archive& ar) override;

  // First child with this id, or nullptr.
  CUpdateElem* FindChild(uint16_t child_id) const;

  std::vector<std::unique_ptr<CUpdateElem>> children;
};

// Makes both classes known to the archive's class registry.
void RegisterPayloadClasses();

}  // namespace qb
