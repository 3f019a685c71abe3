// PayloadWriter: writes a payload front to back onto the end of an open
// file, one item at a time, so that no item has to stay in memory once it
// is written. The bytes are those CUpdateStore::Commit writes for the same
// groups and items in the same order: the archive's own tags and counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/platform/archive.h"
#include "common/platform/file.h"

namespace qb {

class PayloadWriter {
 public:
  // The payload starts at the file's current end, which becomes its base.
  // groupCount is the number of groups Finish will have seen; each group
  // must hold at least one item, as a stored payload's groups do.
  PayloadWriter(File& file, uint32_t groupCount);
  PayloadWriter(const PayloadWriter&) = delete;
  PayloadWriter& operator=(const PayloadWriter&) = delete;

  // Starts a group of itemCount items; the items follow with WriteItem, each
  // of at least one byte. A call that would pass the counts announced, or
  // leave a group or an item empty, fails the writer: from then on nothing
  // is written, and Finish says why. The file's own failures throw
  // FileException (file.h).
  void BeginGroup(uint16_t type, uint32_t itemCount);
  void WriteItem(uint16_t id, const void* data, uint32_t size);
  // The same item, its bytes coming in pieces (a file packed as it is
  // read): BeginItem, AppendToItem as often as needed, then EndItem, which
  // writes the item's size where it belongs. The bytes are those WriteItem
  // writes for all the pieces at once. EndItem fails the writer when the
  // item stayed empty or passed 32 bits.
  void BeginItem(uint16_t id);
  void AppendToItem(const void* data, size_t size);
  // Drops the pieces appended so far: the next piece is the item's first.
  void RestartItem();
  void EndItem();
  // Writes the trailer and cuts the file after it, unless the writer has
  // failed or the groups and items written differ from the counts
  // announced: then it writes nothing more and gives the first failure.
  Status Finish();

  uint32_t PayloadBase() const { return base_; }
  // The first failure so far, or ok.
  const Status& status() const { return ar_.status(); }

 private:
  void BeyondCount(uint16_t id);

  File& file_;
  Archive ar_;
  uint32_t base_ = 0;
  uint32_t groups_left_;
  uint32_t items_left_ = 0;
  // The item coming in pieces: where its size goes, and its bytes so far.
  uint64_t item_size_at_ = 0;
  uint64_t item_size_ = 0;
  bool in_item_ = false;
};

}  // namespace qb
