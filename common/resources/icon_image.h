// Icon images as DIBs: BITMAPINFOHEADER (40 bytes), palette (for 1, 4 and 8
// bits per pixel), colour bits and AND mask, both bottom-up with rows padded
// to four bytes; the header's height counts both halves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/platform/coding.h"

namespace qb {

// The layout of an icon DIB, checked against the bytes that hold it.
struct IconDibLayout {
  int width = 0;
  int height = 0;  // of the icon: half the header's height
  int bitCount = 0;
  uint32_t paletteEntries = 0;  // 0 above 8 bits per pixel
  size_t headerSize = 0;
  size_t colorOffset = 0;
  size_t colorStride = 0;
  size_t maskOffset = 0;
  size_t maskStride = 0;
  size_t totalSize = 0;  // every byte the image needs, header to the end of the mask
};

// Reads and checks the header of an uncompressed icon DIB of 1, 4, 8, 24 or
// 32 bits per pixel; nullopt for any other kind (PNG images, compressed or
// 16-bit bitmaps), an odd or non-positive height, a width above 256, or
// bytes that end before the image does.
std::optional<IconDibLayout> ReadIconDibLayout(const ByteReader& dib);

// Pixels of an icon, top row first, four bytes (R, G, B, A) each.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Decodes an icon DIB. A pixel whose AND-mask bit is set is transparent; a
// 32-bit image with any non-zero alpha value uses its alpha instead.
std::optional<RgbaImage> DecodeIconDib(const ByteReader& dib);

// Brings an icon DIB into the form width x height (the header's height, both
// halves) at bitCount bits per pixel, exactly size bytes long. Only 8 bits per
// pixel with a full 256-entry palette is produced, and the source must have
// the same width and height. Images of 1, 4 and 8 bits keep their palette
// and pixels exactly; 24- and 32-bit images are mapped to a fixed palette of
// 8 red, 8 green and 4 blue levels, with the mask taken from alpha.
std::optional<std::vector<uint8_t>> ConvertIconDib(const ByteReader& dib, int width, int height,
                                                   int bitCount, size_t size);

// True when the DIB is already width x height at bitCount with a 256-entry
// palette and needs exactly size bytes.
bool IsIconDibInForm(const ByteReader& dib, int width, int height, int bitCount, size_t size);

}  // namespace qb
