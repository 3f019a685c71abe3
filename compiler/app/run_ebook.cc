#include "compiler/app/run_ebook.h"

#include <glib.h>

#include <cstdio>
#include <filesystem>

#include "common/platform/prompt.h"

namespace qb {

bool RunEBook(const std::string& ebookPath) {
  // A bare name would be looked up on PATH; run the file that was built.
  std::string program = std::filesystem::absolute(ebookPath).string();
  gchar* argv[] = {const_cast<gchar*>(program.c_str()), nullptr};
  GError* error = nullptr;
  gboolean started =
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  if (started) return true;
  int code = error != nullptr ? error->code : 0;
  g_clear_error(&error);
  char text[4200];
  std::snprintf(text, sizeof text, "Failed to run \"%s\", Error: %d", ebookPath.c_str(), code);
  CurrentPrompt().Ask(text, "Quillbind", PromptButtons::kOk, PromptIcon::kWarning);
  return false;
}

}  // namespace qb
