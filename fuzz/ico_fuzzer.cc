// .ico files as the icon patch reads them: the directory, each image's
// layout and pixels, and the conversion into the stub's icon forms.
#include <cstdint>

#include "common/platform/coding.h"
#include "common/resources/ico_file.h"
#include "common/resources/icon_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qb::ByteReader ico(data, size);
  auto entries = qb::ReadIcoDirectory(ico);
  if (!entries) return 0;
  for (const qb::IcoEntry& entry : *entries) {
    qb::ByteReader dib = qb::IcoImageBytes(ico, entry);
    if (dib.size() > 0 && (dib.data() < data || dib.data() + dib.size() > data + size)) {
      __builtin_trap();
    }
    auto layout = qb::ReadIconDibLayout(dib);
    auto image = qb::DecodeIconDib(dib);
    if (image) {
      if (!layout) __builtin_trap();
      if (image->rgba.size() != size_t(image->width) * size_t(image->height) * 4) __builtin_trap();
    }
    if (!layout) continue;
    // The forms the stub's icon group holds: 16 and 32 pixels, 8 bits.
    for (int side : {16, 32}) {
      size_t form = 40 + 256 * 4 + size_t(side) * side + size_t(side) * ((side + 31) / 32 * 4);
      auto converted = qb::ConvertIconDib(dib, side, side, 8, form);
      if (converted) {
        if (converted->size() != form) __builtin_trap();
        qb::ByteReader again(*converted);
        if (!qb::IsIconDibInForm(again, side, side, 8, form)) __builtin_trap();
      }
    }
  }
  return 0;
}
