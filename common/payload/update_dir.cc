/*
 * Registers the two payload classes so that the archive can create them by tag when loading, and
 * gives each one its store and load path. An item that is loaded points into the mapped stream
 * when the archive can hand out bytes in place, and otherwise owns a copy. A directory loads its
 * children as archived objects, and the class it accepts depends on the archive's object depth.
 * Both loads first drop what they held, and they check a claimed size or count against the bytes
 * left before allocating anything.
 */
#include "common/payload/update_dir.h"

#include <cstring>
#include <string>

namespace qb {

// The factory builds an empty object that Serialize then fills while loading.
const ClassInfo CUpdateElem::kClass{"CUpdateElem", 1,
                                    [] { return std::make_unique<CUpdateElem>(); }};
const ClassInfo CUpdateDir::kClass{"CUpdateDir", 1, [] { return std::make_unique<CUpdateDir>(); }};

// This must run before any payload is loaded or stored; the PayloadWriter constructor calls it.
void RegisterPayloadClasses() {
  ClassRegistry::Instance().Register(&CUpdateElem::kClass);
  ClassRegistry::Instance().Register(&CUpdateDir::kClass);
}

// Clearing both data and mapped first means that a count of 0 leaves Data() null and size 0.
void CUpdateElem::SetData(const uint8_t* bytes, uint32_t count) {
  data.reset();
  mapped = nullptr;
  size = 0;
  if (count == 0) return;
  data.reset(new uint8_t[count]);
  std::memcpy(data.get(), bytes, count);
  size = count;
}

void CUpdateElem::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(id);
    ar.WriteDword(size);
    ar.Write(Data(), size);
    return;
  }
  // Resetting before reading means that a failed load leaves an empty item, not stale bytes.
  data.reset();
  mapped = nullptr;
  size = 0;
  id = ar.ReadWord();
  uint32_t count = ar.ReadDword();
  if (!ar.ok()) return;
  // Checking before allocating keeps a damaged size field from causing an allocation larger than
  // the stream itself.
  if (count > ar.BytesLeft()) {
    return ar.Fail(Status::Corruption("payload: item " + std::to_string(id) + ": size " +
                                      std::to_string(count) + " past end of stream (" +
                                      std::to_string(ar.BytesLeft()) + " bytes left)"));
  }
  if (count == 0) return;
  // A null result means either a failed read or an archive that is not backed by a map; the ok()
  // check tells the two apart before a copy is made.
  if (const uint8_t* in_place = ar.ReadInPlace(count)) {
    mapped = in_place;
  } else {
    if (!ar.ok()) return;
    data.reset(new uint8_t[count]);
    ar.Read(data.get(), count);
  }
  size = count;
}

void CUpdateDir::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(id);
    ar.WriteCount(static_cast<uint32_t>(children.size()));
    for (auto& child : children) ar.WriteObject(*child);
    return;
  }
  children.clear();
  id = ar.ReadWord();
  uint32_t count = ar.ReadCount();
  if (!ar.ok()) return;
  // Every child takes at least its two-byte tag.
  if (uint64_t{count} * 2 > ar.BytesLeft()) {
    return ar.Fail(Status::Corruption("payload: directory " + std::to_string(id) + ": count " +
                                      std::to_string(count) + " larger than the " +
                                      std::to_string(ar.BytesLeft()) + " bytes left"));
  }
  // ObjectDepth is 0 only for the directory serialised directly; the directories it reads as
  // objects sit deeper, so they get CUpdateElem as their child class.
  const ClassInfo* child_class = ar.ObjectDepth() == 0 ? &CUpdateDir::kClass : &CUpdateElem::kClass;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<Serializable> child = ar.ReadObject(child_class);
    // A failed stream leaves the tree to the caller, who drops it.
    if (child == nullptr) return;
    // The cast holds because both accepted classes are CUpdateElem, since CUpdateDir derives from
    // it.
    children.emplace_back(static_cast<CUpdateElem*>(child.release()));
  }
}

// This is a linear scan, so when ids repeat, the earliest child wins.
CUpdateElem* CUpdateDir::FindChild(uint16_t child_id) const {
  for (const auto& child : children) {
    if (child->id == child_id) return child.get();
  }
  return nullptr;
}

}  // namespace qb
