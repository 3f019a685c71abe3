// Builds payload files byte by byte, so tests can damage them on purpose.
#pragma once

#include <string>

#include "common/payload/payload_format.h"
#include "tests/support/test_files.h"

namespace qb::test {

// The bytes that announce a class the first time it appears.
inline Bytes NewClassTag(const std::string& name, uint16_t schema = 1) {
  Bytes b;
  PutWord(&b, 0xFFFF);
  PutWord(&b, schema);
  PutWord(&b, static_cast<uint16_t>(name.size()));
  PutText(&b, name);
  return b;
}

inline void Append(Bytes* to, const Bytes& more) {
  to->insert(to->end(), more.begin(), more.end());
}

// stub bytes + stream + trailer pointing at the stream.
inline Bytes WithTrailer(const Bytes& stub, const Bytes& stream) {
  Bytes file = stub;
  Append(&file, stream);
  PutDword(&file, static_cast<uint32_t>(stub.size()));
  PutWord(&file, kPayloadMagic);
  return file;
}

}  // namespace qb::test
