#include "viewer/search/hit_steps.h"

namespace qb {

void HitSteps::Reset(size_t count) {
  rows = count;
  current = false;
  row = 0;
  hit = 0;
  marks = -1;
}

void HitSteps::Opened(size_t toRow) {
  if (toRow >= rows) return;
  current = true;
  row = toRow;
  hit = 0;
  marks = -1;
}

void HitSteps::Marked(int count) {
  if (!current) return;
  marks = count < 0 ? 0 : count;
  if (hit == kLastHit || hit >= marks) hit = marks > 0 ? marks - 1 : 0;
}

void HitSteps::LeftPage() {
  if (!current) return;
  marks = 0;
  hit = 0;
}

HitSteps::Step HitSteps::Move(size_t toRow, bool open, int toHit) {
  if (open) marks = -1;
  current = true;
  row = toRow;
  hit = toHit;
  return {toRow, open, toHit};
}

HitSteps::Step HitSteps::Next() {
  if (rows == 0) return {};
  if (!current) return Move(0, true, 0);
  // Until the page's marks are counted, its first hit is the only one known.
  if (marks > 0 && hit + 1 < marks) return Move(row, false, hit + 1);
  // One page listed: around its own hits, without opening it again.
  if (rows == 1 && marks >= 0) return Move(row, false, 0);
  return Move((row + 1) % rows, true, 0);
}

HitSteps::Step HitSteps::Previous() {
  if (rows == 0) return {};
  if (!current) return Move(rows - 1, true, kLastHit);
  if (marks > 0 && hit > 0) return Move(row, false, hit - 1);
  if (rows == 1 && marks >= 0) return Move(row, false, marks > 0 ? marks - 1 : 0);
  return Move((row + rows - 1) % rows, true, kLastHit);
}

}  // namespace qb
