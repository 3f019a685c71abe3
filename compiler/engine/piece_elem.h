// One file of a project: its name relative to the source folder (or, in the
// help-file list, to the help folder) and its flags.
//
// Archived as: name (framework string) | inSequence DWORD | reserved DWORD |
// searchable DWORD | included DWORD. The scan mark is never stored.
#pragma once

#include <string>

#include "common/platform/archive.h"

namespace qb {

class CPieceElem : public Serializable {
 public:
  static const ClassInfo kClass;

  CPieceElem() = default;
  explicit CPieceElem(std::string name) : name(std::move(name)) {}

  const ClassInfo& GetClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::string name;    // "\" between folders, case as found on disk
  int inSequence = 1;  // a page of the book's page sequence
  int included = 1;    // goes into the e-book
  int reserved = 0;    // always 0
  int searchable = 0;  // takes part in full-text search
  int seen = 0;        // scan mark; not saved
};

// Makes CPieceElem known to the archive's class registry.
void RegisterProjectClasses();

}  // namespace qb
