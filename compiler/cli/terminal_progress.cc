/*
 * Draws a compile's progress on stderr. SetRange and Step move a position between two bounds, and
 * SetStatusText keeps the current name. ShowStatus writes either one plain line per call, or a
 * bar, percentage and name redrawn in place with a carriage return. Finish ends a drawn line, so
 * that later output starts on a fresh line.
 */
#include "compiler/cli/terminal_progress.h"

#include "compiler/cli/terminal_text.h"

namespace qb {

namespace {
constexpr int kBarWidth = 30;
constexpr size_t kStatusWidth = 44;
}  // namespace

void TerminalProgress::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  position_ = lower;
}

// Clamped at upper, so extra steps keep showing 100%.
void TerminalProgress::Step() {
  if (position_ < upper_) ++position_;
}

void TerminalProgress::ShowStatus() {
  if (!bar_) {
    std::fprintf(out_, "%s\n", ForTerminal(status_).c_str());
    return;
  }
  int span = upper_ - lower_;
  // With range 0..40 at position 10, done is 10*30/40 = 7 '#' marks and percent is 25. An empty
  // span shows a full bar at 100%.
  int done = span > 0 ? (position_ - lower_) * kBarWidth / span : kBarWidth;
  int percent = span > 0 ? (position_ - lower_) * 100 / span : 100;
  std::string bar(static_cast<size_t>(done), '#');
  bar.resize(kBarWidth, ' ');
  // Keep the line within a terminal's width: show the end of long names,
  // starting on a whole character.
  std::string status = ForTerminal(status_);
  if (status.size() > kStatusWidth) {
    // A 50-byte status keeps "..." plus its last 41 bytes (start = 9). start then moves past UTF-8
    // continuation bytes (10xxxxxx) so that no character is split.
    size_t start = status.size() - kStatusWidth + 3;
    while (start < status.size() && (static_cast<unsigned char>(status[start]) & 0xC0) == 0x80) {
      ++start;
    }
    status = "..." + status.substr(start);
  }
  // Padding the status to kStatusWidth overwrites the tail of a longer earlier status, since '\r'
  // only returns to the start of the line.
  std::fprintf(out_, "\r[%s] %3d%% %-*s", bar.c_str(), percent, static_cast<int>(kStatusWidth),
               status.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void TerminalProgress::Finish() {
  if (drawn_) {
    std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = false;
  }
}

}  // namespace qb
