#include "common/payload/update_store.h"

#include <cerrno>
#include <limits>

#include "common/payload/payload_format.h"

namespace qb {

uint64_t CPayloadFile::SeekPayload(int64_t offset, int origin) {
  if (origin == kFromBase) return Seek(int64_t{payloadBase} + offset, kBegin);
  return Seek(offset, static_cast<SeekOrigin>(origin));
}

CUpdateStore::CUpdateStore() { RegisterPayloadClasses(); }

CUpdateStore::~CUpdateStore() {
  try {
    file_.Close();
  } catch (const FileException&) {
    // Nothing useful can be done about a failing close in a destructor.
  }
}

bool CUpdateStore::Open(const std::string& path, bool read_only) {
  file_name_ = path;
  root_.children.clear();
  unsigned flags = read_only ? (File::kModeRead | File::kShareDenyNone)
                             : (File::kModeReadWrite | File::kShareExclusive);
  file_.Open(path, flags);
  if (!ReadTrailer()) return false;
  // The stream ends where the trailer begins.
  Archive ar(file_, Archive::kLoad, Archive::kDefaultBufferSize,
             file_.GetLength() - kTrailerSize);
  root_.Serialize(ar);
  return true;
}

bool CUpdateStore::ReadTrailer() {
  uint64_t length = file_.GetLength();
  if (length > std::numeric_limits<uint32_t>::max()) throw FileException(file_name_, EFBIG);
  uint8_t trailer[kTrailerSize];
  if (length >= kTrailerSize) {
    file_.Seek(-static_cast<int64_t>(kTrailerSize), File::kEnd);
    file_.ReadExact(trailer, kTrailerSize);
    uint16_t magic = static_cast<uint16_t>(trailer[4] | (trailer[5] << 8));
    if (magic == kPayloadMagic) {
      uint32_t base = static_cast<uint32_t>(trailer[0]) | (static_cast<uint32_t>(trailer[1]) << 8) |
                      (static_cast<uint32_t>(trailer[2]) << 16) |
                      (static_cast<uint32_t>(trailer[3]) << 24);
      if (uint64_t{base} > length - kTrailerSize) {
        throw ArchiveException("payload: trailer of " + file_name_ + " puts the payload at " +
                               std::to_string(base) + ", beyond the file's " +
                               std::to_string(length) + " bytes");
      }
      file_.payloadBase = base;
      file_.SeekPayload(0, CPayloadFile::kFromBase);
      return true;
    }
  }
  file_.payloadBase = static_cast<uint32_t>(length);
  file_.SeekPayload(0, CPayloadFile::kFromBase);
  return false;
}

void CUpdateStore::SetItem(uint16_t type, uint16_t id, const void* data, uint32_t size) {
  auto* group = static_cast<CUpdateDir*>(root_.FindChild(type));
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

void CUpdateStore::Commit() {
  file_.SeekPayload(0, CPayloadFile::kFromBase);
  Archive ar(file_, Archive::kStore);
  root_.Serialize(ar);
  ar.WriteDword(file_.payloadBase);
  ar.WriteWord(kPayloadMagic);
  ar.Close();
  file_.SetLength(file_.GetPosition());
}

void CUpdateStore::Close() {
  file_.Close();
  root_.children.clear();
}

}  // namespace qb
