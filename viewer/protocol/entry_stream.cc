/*
 * Implements a GIO input stream that unpacks one book entry lazily, as reads arrive.
 * NewEntryStream fills the per-stream state. Each read_fn call goes through ReadFn, which checks
 * cancellation and guards the call, to EntryStreamRead::Run. Run holds the BookAccess lock shared
 * for the whole read, so BookAccess::Close cannot clear the pages in the middle of one. The
 * unpacker is built on the first read. Packed bytes already consumed are handed back to the pages
 * in steps. close_fn drops the unpacker and finalize deletes the state.
 */
#include "viewer/protocol/entry_stream.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/payload/block_unpacker.h"
#include "viewer/book/viewer_log.h"

namespace qb {

namespace {

// How much of the packed entry is read between two give-backs of its pages.
constexpr size_t kReleaseStep = size_t{4} << 20;

// left counts down the unpacked bytes the stream still owes; released is the packed-byte count
// last handed to Unpacked.
struct EntryStreamState {
  std::shared_ptr<BookAccess> access;
  const CUpdateElem* item = nullptr;
  std::string name;
  uint64_t start = 0;
  uint64_t left = 0;
  std::unique_ptr<BlockUnpacker> unpacker;  // made by the first read
  size_t released = 0;
};

}  // namespace

struct QbEntryStream {
  GInputStream parent;
  EntryStreamState* state;
};
struct QbEntryStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(QbEntryStream, qb_entry_stream, G_TYPE_INPUT_STREAM)

// One read, with the book held open for its length.
struct EntryStreamRead {
  static gssize Run(EntryStreamState* state, void* buffer, gsize count, GError** error) {
    std::shared_lock<std::shared_mutex> hold(state->access->lock_);
    const PageModel* pages = state->access->pages_;
    if (pages == nullptr) {
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_CLOSED, "%s: the book is closed",
                  state->name.c_str());
      return -1;
    }
    // A stream that has delivered its announced length answers end of stream (0) without touching
    // the unpacker.
    if (state->left == 0 || count == 0) return 0;
    // Building the unpacker here keeps stream creation cheap. Skip unpacks and discards the first
    // start bytes, so a range beginning at byte N unpacks N bytes before the first one returned.
    if (!state->unpacker) {
      state->unpacker = std::make_unique<BlockUnpacker>(state->item->Data(), state->item->size);
      if (!state->unpacker->Skip(state->start)) return Damaged(state, error);
    }
    BlockUnpacker& unpacker = *state->unpacker;
    // Capping at left means the stream never yields more than the announced length, even when the
    // entry holds more.
    size_t want = static_cast<size_t>(std::min<uint64_t>(count, state->left));
    long got = unpacker.Read(static_cast<uint8_t*>(buffer), want);
    if (got < 0) return Damaged(state, error);
    if (got == 0) {
      // The entry ended before the length its response announced.
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "%s: the entry ends early",
                  state->name.c_str());
      return -1;
    }
    state->left -= static_cast<uint64_t>(got);
    size_t read = unpacker.BlockBytesRead();
    // Pages are given back each time another 4 MiB of packed input has been consumed since the
    // last give-back, and once more at the last byte so the tail is released too.
    if (read - state->released >= kReleaseStep || state->left == 0) {
      pages->Unpacked(*state->item, read);
      state->released = read;
    }
    return got;
  }

  static gssize Damaged(EntryStreamState* state, GError** error) {
    std::string why = state->unpacker->Error();
    LogWarning(state->name + ": the entry is damaged and cannot be unpacked (" + why + ")");
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "%s: %s", state->name.c_str(),
                why.c_str());
    return -1;
  }
};

namespace {

gssize ReadFn(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
              GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  EntryStreamState* state = reinterpret_cast<QbEntryStream*>(stream)->state;
  gssize result = -1;
  bool answered = CatchAtEdge("entry stream", false, [&] {
    result = EntryStreamRead::Run(state, buffer, count, error);
    return true;
  });
  // With -1 returned, GIO expects an error to be set; this supplies a generic one when Run set
  // none.
  if (!answered && error != nullptr && *error == nullptr) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s: cannot be read", state->name.c_str());
  }
  return answered ? result : -1;
}

gboolean CloseFn(GInputStream* stream, GCancellable*, GError**) {
  EntryStreamState* state = reinterpret_cast<QbEntryStream*>(stream)->state;
  // Only the unpacker is dropped here; the state itself lives until finalize.
  state->unpacker.reset();
  return TRUE;
}

}  // namespace

static void qb_entry_stream_finalize(GObject* object) {
  delete reinterpret_cast<QbEntryStream*>(object)->state;
  G_OBJECT_CLASS(qb_entry_stream_parent_class)->finalize(object);
}

static void qb_entry_stream_class_init(QbEntryStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = qb_entry_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = ReadFn;
  G_INPUT_STREAM_CLASS(klass)->close_fn = CloseFn;
}

// Every instance gets its state at init, so NewEntryStream and finalize can rely on it being
// there.
static void qb_entry_stream_init(QbEntryStream* self) { self->state = new EntryStreamState(); }

GInputStream* NewEntryStream(std::shared_ptr<BookAccess> access, const CUpdateElem* item,
                             std::string name, uint64_t start, uint64_t length) {
  auto* stream = static_cast<QbEntryStream*>(g_object_new(qb_entry_stream_get_type(), nullptr));
  stream->state->access = std::move(access);
  stream->state->item = item;
  stream->state->name = std::move(name);
  stream->state->start = start;
  stream->state->left = length;
  return G_INPUT_STREAM(stream);
}

}  // namespace qb
