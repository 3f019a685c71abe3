#include "common/payload/payload_writer.h"

#include <limits>
#include <string>

#include "common/payload/payload_format.h"
#include "common/payload/update_dir.h"
#include "common/platform/coding.h"

namespace qb {

namespace {

// A group's head as CUpdateDir::Serialize stores it: its id and the count
// of the items that follow. The archive gives it the tag and the object
// index of a CUpdateDir.
class GroupHead : public Serializable {
 public:
  GroupHead(uint16_t type, uint32_t count) : type_(type), count_(count) {}
  const ClassInfo& GetClass() const override { return CUpdateDir::kClass; }
  void Serialize(Archive& ar) override {
    ar.WriteWord(type_);
    ar.WriteCount(count_);
  }

 private:
  uint16_t type_;
  uint32_t count_;
};

// An item as CUpdateElem::Serialize stores it, from bytes it does not own.
class ItemView : public Serializable {
 public:
  ItemView(uint16_t id, const void* data, uint32_t size) : id_(id), data_(data), size_(size) {}
  const ClassInfo& GetClass() const override { return CUpdateElem::kClass; }
  void Serialize(Archive& ar) override {
    ar.WriteWord(id_);
    ar.WriteDword(size_);
    ar.Write(data_, size_);
  }

 private:
  uint16_t id_;
  const void* data_;
  uint32_t size_;
};

// An item's head: its id and a size to be written when its bytes are in.
class ItemHead : public Serializable {
 public:
  explicit ItemHead(uint16_t id) : id_(id) {}
  const ClassInfo& GetClass() const override { return CUpdateElem::kClass; }
  void Serialize(Archive& ar) override {
    ar.WriteWord(id_);
    ar.WriteDword(0);
  }

 private:
  uint16_t id_;
};

}  // namespace

PayloadWriter::PayloadWriter(File& file, uint32_t groupCount)
    : file_(file), ar_(file, Archive::kStore), groups_left_(groupCount) {
  RegisterPayloadClasses();
  uint64_t end = file.Seek(0, File::kEnd);
  if (end > std::numeric_limits<uint32_t>::max()) {
    ar_.Fail(Status::Error("payload: " + file.GetFilePath() + " is too long for a payload base"));
  }
  base_ = static_cast<uint32_t>(end);
  ar_.WriteWord(0);  // the root's id
  ar_.WriteCount(groupCount);
}

void PayloadWriter::BeginGroup(uint16_t type, uint32_t itemCount) {
  if (!ar_.ok()) return;
  if (groups_left_ == 0 || items_left_ != 0 || itemCount == 0) {
    return ar_.Fail(
        Status::Error("payload: group " + std::to_string(type) + " does not fit the counts"));
  }
  --groups_left_;
  items_left_ = itemCount;
  GroupHead head(type, itemCount);
  ar_.WriteObject(head);
}

void PayloadWriter::WriteItem(uint16_t id, const void* data, uint32_t size) {
  if (!ar_.ok()) return;
  if (items_left_ == 0 || in_item_) return BeyondCount(id);
  // The store drops an item set to no bytes, so a payload holds none.
  if (size == 0) {
    return ar_.Fail(Status::Error("payload: item " + std::to_string(id) + " has no bytes"));
  }
  --items_left_;
  ItemView item(id, data, size);
  ar_.WriteObject(item);
}

void PayloadWriter::BeyondCount(uint16_t id) {
  ar_.Fail(Status::Error("payload: item " + std::to_string(id) + " beyond its group's count"));
}

void PayloadWriter::BeginItem(uint16_t id) {
  if (!ar_.ok()) return;
  if (items_left_ == 0 || in_item_) return BeyondCount(id);
  --items_left_;
  ItemHead head(id);
  ar_.WriteObject(head);
  // The size is the head's last four bytes.
  item_size_at_ = base_ + ar_.StreamOffset() - 4;
  item_size_ = 0;
  in_item_ = true;
}

void PayloadWriter::AppendToItem(const void* data, size_t size) {
  ar_.Write(data, size);
  item_size_ += size;
}

void PayloadWriter::RestartItem() {
  if (!ar_.ok()) return;
  // What follows overwrites the dropped bytes; Finish cuts the file after
  // the trailer, so none of them can be left at the end.
  ar_.Flush();
  file_.Seek(static_cast<int64_t>(item_size_at_ + 4), File::kBegin);
  item_size_ = 0;
}

void PayloadWriter::EndItem() {
  in_item_ = false;
  if (!ar_.ok()) return;
  if (item_size_ == 0 || item_size_ > std::numeric_limits<uint32_t>::max()) {
    return ar_.Fail(Status::Error("payload: an item of " + std::to_string(item_size_) + " bytes"));
  }
  ar_.Flush();
  uint64_t end = file_.GetPosition();
  uint8_t size[4];
  EncodeDword(size, static_cast<uint32_t>(item_size_));
  file_.Seek(static_cast<int64_t>(item_size_at_), File::kBegin);
  file_.Write(size, sizeof size);
  file_.Seek(static_cast<int64_t>(end), File::kBegin);
}

Status PayloadWriter::Finish() {
  if (in_item_) ar_.Fail(Status::Error("payload: finished inside an item"));
  if (groups_left_ != 0 || items_left_ != 0) {
    ar_.Fail(Status::Error("payload: finished with groups or items still to come"));
  }
  if (!ar_.ok()) return ar_.status();
  ar_.WriteDword(base_);
  ar_.WriteWord(kPayloadMagic);
  ar_.Close();
  file_.SetLength(file_.GetPosition());
  return ar_.status();
}

}  // namespace qb
