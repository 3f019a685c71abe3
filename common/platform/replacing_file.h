// ReplacingFile: a new version of a file, written under a temporary name
// beside the file it replaces and renamed over it only when complete, so a
// failed write leaves the old file as it was.
//
// The temporary file is "<name>.qbtmp-<process id>-XXXXXX" in the target's
// folder. While one is open, SIGXFSZ is ignored: a write past the process's
// file size limit then fails with EFBIG, which the writer reports, instead
// of ending the program and leaving the temporary file behind. A writer that was killed cannot
// remove its own, so every new ReplacingFile removes those of its target whose process has ended.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace qb {

// mode_bits as the process's umask lets a new file have them.
mode_t ModeForNewFile(mode_t mode_bits);
// The permission bits of path, or fallback when it does not exist.
mode_t ModeOfFile(const std::string& path, mode_t fallback);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of every
// ReplacingFile still open before they end the process as they would have.
// For programs that keep the default actions of these signals; one that
// the process was started ignoring stays ignored.
void RemoveTempFilesOnTerminationSignals();

class ReplacingFile {
 public:
  // Creates an empty temporary file beside the file that target finally
  // names: links are followed, also to a file that does not exist yet, so
  // the rename stays on one file system and a link to the file stays a link.
  // A target that is a directory (or empty) is refused before anything is
  // written. Throws FileException under target's name.
  explicit ReplacingFile(const std::string& target);
  // Removes the temporary file unless it replaced the target.
  ~ReplacingFile();

  // Whether a new version of target can be written: makes the temporary
  // file a ReplacingFile would and removes it again. 0, or the error that
  // stops it (EACCES, EROFS, EISDIR, ...).
  static int CanReplace(const std::string& target);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Where to write the new version.
  const std::string& TempPath() const { return temp_path_; }
  // The file that is replaced, links resolved.
  const std::string& Target() const { return target_; }
  // Errors on the temporary file are reported under the target's name.
  std::string ReportedName(const std::string& file_name) const {
    return file_name == temp_path_ ? given_target_ : file_name;
  }

  // Gives the temporary file mode, flushes it to the disk and renames it
  // over the target. Throws FileException. Flushing a large file can take
  // seconds: whileFlushing (when given) runs every 10 ms on the calling
  // thread meanwhile, so a window can go on answering.
  void Replace(mode_t mode, const std::function<void()>& whileFlushing = {});

 private:
  void Create();

  std::string given_target_;
  std::string target_;
  std::string temp_path_;
  struct sigaction file_size_action_ = {};  // restored by the destructor
};

}  // namespace qb
