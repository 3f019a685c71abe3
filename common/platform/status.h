// Status: how the engine and the payload library report a failure. A call
// that can fail returns one: ok, or an error whose message is the text the
// program shows ("Cannot write EBook file <book>: No space left on device"),
// naming the file and what failed. The wizard and the command-line builder
// show message() as it is; the payload store's callers tell a file the
// system refused (kIoError, with the system's reason apart) from bytes that
// do not hold a payload (kCorruption), since they say those differently.
//
// Exceptions are left to what libraries throw (std::bad_alloc), caught at
// the edge of a call.
#pragma once

#include <string>
#include <utility>

namespace qb {

class [[nodiscard]] Status {
 public:
  enum class Code { kOk, kError, kIoError, kCorruption };

  Status() = default;
  // A failure whose message says it all.
  static Status Error(std::string message) { return Status(Code::kError, std::move(message)); }
  // The system refused a call on file: message is "<file>: <reason>".
  static Status IoError(const std::string& file, std::string reason) {
    Status status(Code::kIoError, file + ": " + reason);
    status.reason_ = std::move(reason);
    return status;
  }
  // Bytes that do not hold what they should (a damaged stream).
  static Status Corruption(std::string message) {
    return Status(Code::kCorruption, std::move(message));
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  bool IsIoError() const { return code_ == Code::kIoError; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  // Empty when ok.
  const std::string& message() const { return message_; }
  // The message without the file it names (for kIoError, the system's text
  // alone), for callers that name the file themselves.
  const std::string& reason() const { return reason_.empty() ? message_ : reason_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
  std::string reason_;
};

}  // namespace qb
