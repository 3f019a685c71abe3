// The viewer's start-up without a window: checksum, settings, texts,
// replacement pairs and the page map of an e-book whose payload is the
// input, then every page of it loaded as a request would load it.
#include <cstdint>
#include <string>

#include "common/platform/settings.h"
#include "fuzz/fuzz_input.h"
#include "viewer/book/ebook_app.h"
#include "viewer/book/page_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qb::fuzz::InputFile input("book");
  qb::fuzz::InstallSilentPrompt();
  const std::string& path = input.Write(data, size, qb::fuzz::StubPrefix());
  qb::CEBookApp app(path);
  if (app.LoadPayload()) {
    size_t served = 0;
    for (const auto& record : app.pages.Records()) {
      if (++served > 64) break;
      // Entries served from memory are found by their name; in a
      // temporary-folder book the others are found by their file URL.
      bool in_memory = !app.pages.ExtractFromMemory() || qb::IsHelpEntry(record->name);
      if (in_memory && app.pages.FindPage(record->name) == nullptr) __builtin_trap();
      qb::PageBuffer buffer(app.pages);
      if (buffer.LoadEntry(record->name) && buffer.Data() != nullptr) {
        uint8_t chunk[4096];
        while (buffer.Read(chunk, sizeof chunk) != 0) {
        }
      }
    }
  }
  app.pages.Clear();
  app.tempFolder.Cleanup();
  return 0;
}
