/*
 * Turns the two extern symbols bracketing the embedded stub into a pointer and a byte length.
 */
#include "compiler/stub/stub_image.h"

extern "C" {
extern const uint8_t qb_stub_image_begin[];
extern const uint8_t qb_stub_image_end[];
}

namespace qb {

StubImage EmbeddedStub() {
  return {qb_stub_image_begin, static_cast<size_t>(qb_stub_image_end - qb_stub_image_begin)};
}

}  // namespace qb
