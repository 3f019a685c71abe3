/*
 * Provides the process-wide file chooser, which falls back to one that always cancels, along with
 * the default-extension rule and a scripted chooser for tests that answers from a queue.
 */
#include "common/platform/file_chooser.h"

namespace qb {

namespace {

// Without a display nobody can choose, which is the same as cancelling.
class CancellingChooser : public FileChooser {
 public:
  std::optional<std::string> Choose(const FileDialogRequest&) override { return std::nullopt; }
};

}  // namespace

FileChooser& CurrentFileChooser() {
  static CancellingChooser fallback;
  return Installed<FileChooser>::GetOr(fallback);
}

FileChooser* SetCurrentFileChooser(FileChooser* chooser) {
  return Installed<FileChooser>::Set(chooser);
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty() || path.empty()) return path;
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the segment after the last slash is checked: "out.d/name" with "ebp" gives
  // "out.d/name.ebp", while "a.b" and "dir/" stay as they are.
  if (base.empty() || base.find('.') != std::string::npos) return path;
  return path + "." + extension;
}

std::optional<std::string> ScriptedFileChooser::Choose(const FileDialogRequest& request) {
  requests.push_back(request);
  if (answers.empty()) return std::nullopt;
  std::optional<std::string> answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace qb
