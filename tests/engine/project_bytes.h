// Builds project files byte by byte, independent of the code under test, so
// tests can load hand-made files and damage them on purpose.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace qb::test {

inline void Append(Bytes* to, const Bytes& more) {
  to->insert(to->end(), more.begin(), more.end());
}

// A string in the framework format: BYTE length below 255, else FF + WORD.
inline void PutString(Bytes* b, const std::string& s) {
  if (s.size() < 0xFF) {
    b->push_back(static_cast<uint8_t>(s.size()));
  } else {
    b->push_back(0xFF);
    PutWord(b, static_cast<uint16_t>(s.size()));
  }
  PutText(b, s);
}

struct HandPiece {
  std::string name;
  uint32_t inSequence;
  uint32_t reserved;
  uint32_t searchable;
  uint32_t included;
};

// The entries as the archive writes them: the class header before the
// first, the tag 0x8001 before every later one.
inline Bytes PieceBytes(const std::vector<HandPiece>& pieces) {
  Bytes b;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i == 0) {
      PutWord(&b, 0xFFFF);
      PutWord(&b, 1);
      PutWord(&b, 10);
      PutText(&b, "CPieceElem");
    } else {
      PutWord(&b, 0x8001);
    }
    PutString(&b, pieces[i].name);
    PutDword(&b, pieces[i].inSequence);
    PutDword(&b, pieces[i].reserved);
    PutDword(&b, pieces[i].searchable);
    PutDword(&b, pieces[i].included);
  }
  return b;
}

// Strings S1..S14 (missing numbers empty) and DWORDs D1..D<dword_count>
// (missing numbers 0).
inline Bytes TailBytes(const std::map<int, std::string>& strings,
                       const std::map<int, uint32_t>& dwords, int dword_count) {
  Bytes b;
  for (int s = 1; s <= 14; ++s) {
    auto it = strings.find(s);
    PutString(&b, it == strings.end() ? std::string() : it->second);
  }
  for (int d = 1; d <= dword_count; ++d) {
    auto it = dwords.find(d);
    PutDword(&b, it == dwords.end() ? 0u : it->second);
  }
  return b;
}

inline Bytes ProjectBytes(uint32_t version, const std::vector<HandPiece>& pieces,
                          const std::map<int, std::string>& strings,
                          const std::map<int, uint32_t>& dwords, int dword_count) {
  Bytes b;
  PutDword(&b, version);
  PutDword(&b, static_cast<uint32_t>(pieces.size()));
  Append(&b, PieceBytes(pieces));
  Append(&b, TailBytes(strings, dwords, dword_count));
  return b;
}

}  // namespace qb::test
