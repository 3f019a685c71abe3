// The compile routine: the project becomes an e-book file, the viewer stub
// followed by the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/platform/status.h"
#include "compiler/engine/build_progress.h"
#include "compiler/engine/pack_pool.h"

namespace qb {

class EBookProject;

// The largest e-book a reader opens: it takes the file's length, and so
// every offset into it, as a 32-bit number.
constexpr uint64_t kMaxEBookBytes = 0xFFFFFFFF;

// The default size above which a file is packed in pieces as it is written.
inline constexpr uint64_t kStreamedFileSize = uint64_t{8} << 20;

struct CompileInputs {
  const uint8_t* stub = nullptr;  // the viewer executable, byte for byte
  size_t stubSize = 0;
  std::string helpFolder;  // the compiler's "ebookhelp" folder
  // Threads that pack the files: 0 for one per core, 1 to pack on the
  // calling thread alone. The book's bytes are the same for every count.
  unsigned packThreads = 0;
  // How many bytes of files the packing threads may hold ahead of the
  // writing; a larger single file is packed alone.
  uint64_t packBudget = PackPool::kDefaultBudget;
  // The size past which the compile stops the book while it packs (tests
  // set a smaller one; every book is held to kMaxEBookBytes besides).
  uint64_t packedBookLimit = kMaxEBookBytes;
  // Files larger than this are packed in pieces as they are written
  // (StreamedFile), so that no file is ever held whole; the book's bytes
  // are the same either way.
  uint64_t streamedFileSize = kStreamedFileSize;
  // Called after each file is written into the book, with its place in the
  // list; tests make a build fail part-way through here.
  std::function<void(size_t entry)> entryWritten;
  // Write the search index of the searchable pages (info item
  // kInfoSearchIndex); without it the viewer searches every page.
  bool searchIndex = true;
};

// Builds project.ebookPath. The e-book is written to a temporary file beside
// the target, each packed file as soon as it is its turn, and renamed over
// the target only when complete, so a failed compile never destroys an
// e-book that was there. Progress is reported from the calling thread,
// through progress; a failure comes back as a status whose message is what
// the author is shown ("Cannot write EBook file <book>: No space left on
// device"); a stub without the icon to patch fails with no message
// (icon_patch.h). With SOURCE_DATE_EPOCH set, the book's build time is that
// moment instead of now (see build_time.h).
Status Compile(EBookProject& project, const CompileInputs& inputs, BuildProgress& progress);

// At least the size of an e-book made of the stub and itemCount payload
// items holding itemBytes bytes in all: each item's tag, id and size, the
// directory's fixed parts and the trailer come on top. Exceeds the true
// size by less than 64 bytes; never wraps for sizes below 2^63.
uint64_t EBookSizeBound(uint64_t stubSize, uint64_t itemBytes, uint64_t itemCount);

// The payload name of a project entry in the page list: "/" between folders,
// lower case.
std::string PageListName(const std::string& payloadName);

}  // namespace qb
