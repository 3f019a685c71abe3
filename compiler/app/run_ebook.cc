#include "compiler/app/run_ebook.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "common/platform/prompt.h"

namespace qb {

namespace {

// GLib reports a failed start with its own codes; the message shows the
// system's error number, which each of them stands for.
struct SpawnErrno {
  GSpawnError code;
  int error;
};

constexpr SpawnErrno kSpawnErrnos[] = {
    {G_SPAWN_ERROR_FORK, ENOMEM},   // documented: fork failed for lack of memory
    {G_SPAWN_ERROR_READ, EIO},      // reading from the child failed
    {G_SPAWN_ERROR_CHDIR, ENOENT},  // no working directory is given, so never seen
    {G_SPAWN_ERROR_ACCES, EACCES},
    {G_SPAWN_ERROR_PERM, EPERM},
    {G_SPAWN_ERROR_TOO_BIG, E2BIG},
    {G_SPAWN_ERROR_NOEXEC, ENOEXEC},
    {G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_SPAWN_ERROR_NOENT, ENOENT},
    {G_SPAWN_ERROR_NOMEM, ENOMEM},
    {G_SPAWN_ERROR_NOTDIR, ENOTDIR},
    {G_SPAWN_ERROR_LOOP, ELOOP},
    {G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
    {G_SPAWN_ERROR_IO, EIO},
    {G_SPAWN_ERROR_NFILE, ENFILE},
    {G_SPAWN_ERROR_MFILE, EMFILE},
    {G_SPAWN_ERROR_INVAL, EINVAL},
    {G_SPAWN_ERROR_ISDIR, EISDIR},
    {G_SPAWN_ERROR_LIBBAD, ELIBBAD},
};

// The system's error number for a failed start; EIO for a failure GLib
// does not tie to one (G_SPAWN_ERROR_FAILED).
int SystemErrorOf(const GError* error) {
  if (error == nullptr || error->domain != G_SPAWN_ERROR) return EIO;
  for (const SpawnErrno& known : kSpawnErrnos) {
    if (error->code == known.code) return known.error;
  }
  return EIO;
}

}  // namespace

bool RunEBook(const std::string& ebookPath) {
  // A bare name would be looked up on PATH; run the file that was built.
  std::string program = std::filesystem::absolute(ebookPath).string();
  gchar* argv[] = {const_cast<gchar*>(program.c_str()), nullptr};
  GError* error = nullptr;
  gboolean started =
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  if (started) return true;
  int code = SystemErrorOf(error);
  g_clear_error(&error);
  char text[4200];
  std::snprintf(text, sizeof text, "Failed to run \"%s\", Error: %d", ebookPath.c_str(), code);
  CurrentPrompt().Ask(text, "Quillbind", PromptButtons::kOk, PromptIcon::kWarning);
  return false;
}

}  // namespace qb
