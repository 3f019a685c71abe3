// The stream WebKit reads a large entry of the book from: the entry is
// unpacked as WebKit reads it (on GIO's worker threads), so a film or a
// large document never stands whole in memory, and the packed bytes behind
// the reading position are given back to the file's cache as it goes.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "viewer/book/page_model.h"

namespace qb {

// The book as the streams see it: open until the viewer lets go of its
// pages at exit. A read holds the lock shared; closing takes it whole, so
// no stream touches the book's mapped bytes once they are gone.
class BookAccess {
 public:
  explicit BookAccess(const PageModel* pages) : pages_(pages) {}
  // From now on every read fails; waits for the reads under way.
  void Close() {
    std::unique_lock<std::shared_mutex> hold(lock_);
    pages_ = nullptr;
  }

 private:
  friend struct EntryStreamRead;
  std::shared_mutex lock_;
  const PageModel* pages_;
};

// A stream of length bytes of the entry in item, from byte start of its
// unpacked contents on. Reads fail with G_IO_ERROR_INVALID_DATA where the
// entry turns out damaged, and with G_IO_ERROR_CLOSED once access closed.
GInputStream* NewEntryStream(std::shared_ptr<BookAccess> access, const CUpdateElem* item,
                             std::string name, uint64_t start, uint64_t length);

}  // namespace qb
