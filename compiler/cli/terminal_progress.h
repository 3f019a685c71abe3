// Progress of a compile on the command line: a bar redrawn in place on a
// terminal, one plain line per step otherwise.
#pragma once

#include <cstdio>
#include <string>

#include "compiler/engine/build_progress.h"
#include "compiler/engine/entry_name.h"

namespace qb {

class TerminalProgress : public BuildProgress {
 public:
  // bar: draw a bar on out (a terminal); otherwise write plain lines.
  TerminalProgress(std::FILE* out, bool bar) : out_(out), bar_(bar) {}
  ~TerminalProgress() override { Finish(); }

  void SetRange(int lower, int upper) override;
  void Step() override;
  void SetStatusText(const std::string& text) override { status_ = ShownName(text); }
  void ShowStatus() override;
  // Ends the bar's line; called before any other output.
  void Finish();

 private:
  std::FILE* out_;
  bool bar_;
  int lower_ = 0;
  int upper_ = 0;
  int position_ = 0;
  bool drawn_ = false;
  std::string status_;
};

}  // namespace qb
