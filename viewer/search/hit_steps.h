// Stepping through the hits of a search (F3, Shift+F3, Next hit and
// Previous hit): from hit to hit on the page shown, and on from the last
// hit of one listed page to the first of the next (from the first back to
// the last of the previous), in the order of the result list, around the
// ends. The number of hits on a page is known only once it is shown and
// marked, so a step onto another page names the first or the last hit and
// the caller fixes it when the page's marks are counted.
#pragma once

#include <cstddef>

namespace qb {

class HitSteps {
 public:
  // Where a step leads.
  struct Step {
    size_t row = 0;
    // The page of row must be opened first.
    bool openPage = false;
    // The hit to mark (0-based); kLastHit for the page's last one.
    int hit = 0;
  };
  static constexpr int kLastHit = -1;

  // New results of rows pages; no page is current.
  void Reset(size_t rows);
  // The reader opened row's page from the list: its first hit is current.
  void Opened(size_t row);
  // The page of the current row is shown with marks hits marked.
  void Marked(int marks);
  // The page shown is not the current row's (the reader went elsewhere):
  // the next step goes on from the current row as if its hits were done.
  void LeftPage();

  bool HasResults() const { return rows > 0; }
  bool HasCurrent() const { return current; }
  size_t Row() const { return row; }
  int Hit() const { return hit; }

  // The step forward or back; it becomes the current position.
  Step Next();
  Step Previous();

 private:
  Step Move(size_t toRow, bool open, int toHit);

  size_t rows = 0;
  bool current = false;
  size_t row = 0;
  int hit = 0;
  // Hits marked on the current row's page; -1 until counted.
  int marks = -1;
};

}  // namespace qb
