// The viewer executable that every e-book starts with, embedded in the
// compiler at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

struct StubImage {
  const uint8_t* data;
  size_t size;
};

StubImage EmbeddedStub();

}  // namespace qb
