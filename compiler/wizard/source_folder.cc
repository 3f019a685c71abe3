#include "compiler/wizard/source_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/platform/file_chooser.h"
#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/engine/home_page_title.h"

namespace qb {

bool ChooseSourceFolder(CCompilerApp& app, bool /*fromContentPage*/) {
  FileDialogRequest request;
  request.kind = FileDialogKind::kFolder;
  request.title = kSourceFolderTitle;
  request.initialPath = app.settings.lastSourceFolder;
  std::optional<std::string> chosen = CurrentFileChooser().Choose(request);
  if (!chosen) return false;
  if (!IsExistingDirectory(*chosen)) {
    CurrentPrompt().Ask(kInvalidFolderMessage, kCompilerCaption, PromptButtons::kOk,
                        PromptIcon::kWarning);
    return false;
  }
  EBookProject& project = app.project;
  // The title follows the folder's home page until the author writes one:
  // it is replaced while it is the start value or the old home page's.
  std::optional<std::string> old_title = HomePageTitle(project);
  bool title_is_ours = project.title == ProjectDefaults().title || project.title == old_title;
  project.files.clear();
  project.ScanSourceFolder(*chosen);
  project.sourceValid = 1;
  if (title_is_ours) {
    if (std::optional<std::string> title = HomePageTitle(project)) project.title = *title;
  }
  return true;
}

bool CanOpenForReading(const std::string& path) {
  // O_NONBLOCK: a FIFO must not hang the wizard.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

bool IsExistingDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace qb
