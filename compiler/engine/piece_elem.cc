/*
 * Registers CPieceElem with the archive's class registry under version 1, and writes or reads its
 * fields in one fixed order.
 */
#include "compiler/engine/piece_elem.h"

#include <memory>

namespace qb {

const ClassInfo CPieceElem::kClass{"CPieceElem", 1, [] { return std::make_unique<CPieceElem>(); }};

void RegisterProjectClasses() { ClassRegistry::Instance().Register(&CPieceElem::kClass); }

void CPieceElem::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name);
    ar.WriteDword(static_cast<uint32_t>(inSequence));
    ar.WriteDword(static_cast<uint32_t>(reserved));
    ar.WriteDword(static_cast<uint32_t>(searchable));
    ar.WriteDword(static_cast<uint32_t>(included));
    return;
  }
  name = ar.ReadString();
  inSequence = static_cast<int>(ar.ReadDword());
  reserved = static_cast<int>(ar.ReadDword());
  searchable = static_cast<int>(ar.ReadDword());
  included = static_cast<int>(ar.ReadDword());
  // The scan mark is not stored, so each loaded entry starts unseen.
  seen = 0;
}

}  // namespace qb
