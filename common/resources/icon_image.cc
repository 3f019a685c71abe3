/*
 * Reads, decodes and rewrites icon DIBs. ReadIconDibLayout checks a header and works out where the
 * palette, colour rows and mask lie, refusing any image whose bytes end early; DecodeIconDib and
 * ConvertIconDib both start from that layout, so their raw pointer reads stay inside the checked
 * totalSize. DecodeIconDib yields top-down RGBA; ConvertIconDib produces 8-bit images with a
 * 256-entry palette, copying indexed images and quantising deeper ones through DecodeIconDib onto
 * a fixed palette. IsIconDibInForm tells whether a DIB already has that form.
 */
#include "common/resources/icon_image.h"

#include "common/resources/resource_format.h"

namespace qb {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr int kMaxIconSide = 256;
constexpr uint32_t kFullPalette = 256;
constexpr size_t kPaletteEntrySize = 4;  // blue, green, red, reserved

// Rows are padded to whole 32-bit words: width 32 at 8 bits gives (256+31)/32*4 = 32 bytes; width
// 5 at 1 bit gives (5+31)/32*4 = 4.
size_t RowStride(int width, int bitCount) {
  return (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
}

// Bits run from the high bit of each byte: x=9 reads bit 6 of byte 1.
bool MaskBit(const uint8_t* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// The palette index of pixel x in a row of 1, 4 or 8 bits per pixel.
uint8_t PixelIndex(const uint8_t* row, int x, int bitCount) {
  // In 4-bit rows the even pixel is the high nibble; 8 bits read the byte itself.
  switch (bitCount) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 0x01;
    case 4:
      return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default:
      return row[x];
  }
}

void AppendHeader(std::vector<uint8_t>* out, int width, int height, int bitCount,
                  uint32_t imageSize) {
  AppendDword(out, kBitmapInfoHeaderSize);
  AppendDword(out, static_cast<uint32_t>(width));
  AppendDword(out, static_cast<uint32_t>(height));
  AppendWord(out, 1);  // planes
  AppendWord(out, static_cast<uint16_t>(bitCount));
  AppendDword(out, kBiRgb);
  AppendDword(out, imageSize);
  AppendDword(out, 0);  // horizontal resolution
  AppendDword(out, 0);  // vertical resolution
  AppendDword(out, 0);  // colours used: all 2^bitCount
  AppendDword(out, 0);  // colours important
}

// The fixed palette for images with more than 256 colours: index bits
// RRRGGGBB.
uint8_t Level(int value, int levels) {
  // Maps 0..255 to the nearest of levels steps: with 8 levels, 128 gives (1792+255)/510 = 4.
  return static_cast<uint8_t>((value * (levels - 1) * 2 + 255) / 510);
}
uint8_t ScaleUp(int level, int levels) {
  // Spreads a level back over 0..255 with rounding: level 4 of 8 gives (1020+3)/7 = 146.
  return static_cast<uint8_t>((level * 255 + (levels - 1) / 2) / (levels - 1));
}

}  // namespace

std::optional<IconDibLayout> ReadIconDibLayout(const ByteReader& dib) {
  auto headerSize = dib.Dword(0);
  // Larger headers are accepted; only the first 40 bytes are read, and the palette starts after
  // the full header.
  if (!headerSize || *headerSize < kBitmapInfoHeaderSize || !dib.Contains(0, *headerSize)) {
    return std::nullopt;
  }
  // The check above covers offsets 0 to 39, so these reads cannot fail.
  int32_t width = static_cast<int32_t>(*dib.Dword(4));
  int32_t fullHeight = static_cast<int32_t>(*dib.Dword(8));
  uint16_t bitCount = *dib.Word(14);
  uint32_t compression = *dib.Dword(16);
  uint32_t colorsUsed = *dib.Dword(32);
  if (width <= 0 || width > kMaxIconSide || fullHeight <= 0 || fullHeight % 2 != 0 ||
      fullHeight / 2 > kMaxIconSide || compression != kBiRgb) {
    return std::nullopt;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
    return std::nullopt;
  }

  IconDibLayout layout;
  layout.width = width;
  layout.height = fullHeight / 2;
  layout.bitCount = bitCount;
  // colorsUsed 0 means the full 2^bitCount palette; for 24 and 32 bits paletteEntries stays 0, so
  // the colour bits follow the header directly.
  if (bitCount <= 8) {
    uint32_t most = 1u << bitCount;
    if (colorsUsed > most) return std::nullopt;
    layout.paletteEntries = colorsUsed == 0 ? most : colorsUsed;
  }
  layout.headerSize = *headerSize;
  layout.colorOffset = layout.headerSize + layout.paletteEntries * kPaletteEntrySize;
  layout.colorStride = RowStride(width, bitCount);
  layout.maskOffset = layout.colorOffset + layout.colorStride * layout.height;
  layout.maskStride = RowStride(width, 1);
  // For a 32x32 image at 8 bits: 40 + 1024 palette + 32*32 colour + 4*32 mask = 2216 bytes.
  layout.totalSize = layout.maskOffset + layout.maskStride * layout.height;
  if (!dib.Contains(0, layout.totalSize)) return std::nullopt;
  return layout;
}

std::optional<RgbaImage> DecodeIconDib(const ByteReader& dib) {
  auto layout = ReadIconDibLayout(dib);
  if (!layout) return std::nullopt;
  const uint8_t* bytes = dib.data();
  const uint8_t* palette = bytes + layout->headerSize;

  bool useAlpha = false;
  // Once a row holds a non-zero alpha byte, no further rows are scanned.
  if (layout->bitCount == 32) {
    for (int y = 0; y < layout->height && !useAlpha; ++y) {
      const uint8_t* row = bytes + layout->colorOffset + layout->colorStride * y;
      for (int x = 0; x < layout->width; ++x) useAlpha = useAlpha || row[4 * x + 3] != 0;
    }
  }

  RgbaImage image;
  image.width = layout->width;
  image.height = layout->height;
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    int stored = image.height - 1 - y;  // rows are stored bottom-up
    const uint8_t* row = bytes + layout->colorOffset + layout->colorStride * stored;
    const uint8_t* mask = bytes + layout->maskOffset + layout->maskStride * stored;
    for (int x = 0; x < image.width; ++x) {
      uint8_t* out = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      // The mask decides alpha for indexed and 24-bit images and for 32-bit images whose alpha
      // bytes are all zero.
      uint8_t blue = 0, green = 0, red = 0, alpha = MaskBit(mask, x) ? 0 : 255;
      if (layout->bitCount <= 8) {
        uint8_t index = PixelIndex(row, x, layout->bitCount);
        // An index beyond a short palette shows black, as it does on screen.
        if (index < layout->paletteEntries) {
          blue = palette[index * kPaletteEntrySize];
          green = palette[index * kPaletteEntrySize + 1];
          red = palette[index * kPaletteEntrySize + 2];
        }
      } else {
        // 24-bit pixels take 3 bytes, 32-bit ones 4, blue first.
        const uint8_t* pixel = row + static_cast<size_t>(x) * (layout->bitCount / 8);
        blue = pixel[0];
        green = pixel[1];
        red = pixel[2];
        if (useAlpha) alpha = pixel[3];
      }
      // DIB pixels are blue, green, red; the output swaps them to RGB.
      out[0] = red;
      out[1] = green;
      out[2] = blue;
      out[3] = alpha;
    }
  }
  return image;
}

bool IsIconDibInForm(const ByteReader& dib, int width, int height, int bitCount, size_t size) {
  auto layout = ReadIconDibLayout(dib);
  // A 256-entry palette is only possible at 8 bits, and the layout's height is doubled to match
  // the header's count of both halves.
  return layout && layout->width == width && layout->height * 2 == height &&
         layout->bitCount == bitCount && layout->paletteEntries == kFullPalette &&
         layout->headerSize == kBitmapInfoHeaderSize && layout->totalSize == size;
}

std::optional<std::vector<uint8_t>> ConvertIconDib(const ByteReader& dib, int width, int height,
                                                   int bitCount, size_t size) {
  auto layout = ReadIconDibLayout(dib);
  // Only 8-bit output is produced; any other requested bitCount is refused.
  if (!layout || bitCount != 8 || layout->width != width || layout->height * 2 != height) {
    return std::nullopt;
  }
  const int rows = layout->height;
  const size_t colorStride = RowStride(width, 8);
  const size_t maskStride = RowStride(width, 1);
  const size_t colorSize = colorStride * rows;
  const size_t maskSize = maskStride * rows;
  // The requested size must equal the 8-bit form exactly: 2216 bytes for a 32-wide image of header
  // height 64.
  if (kBitmapInfoHeaderSize + kFullPalette * kPaletteEntrySize + colorSize + maskSize != size) {
    return std::nullopt;
  }

  std::vector<uint8_t> out;
  out.reserve(size);
  // The height written is the header's, counting both halves; imageSize covers colour bits and
  // mask.
  AppendHeader(&out, width, height, 8, static_cast<uint32_t>(colorSize + maskSize));
  const uint8_t* bytes = dib.data();

  if (layout->bitCount <= 8) {
    // Same palette (padded with black), same indices, same mask.
    const uint8_t* palette = bytes + layout->headerSize;
    for (uint32_t i = 0; i < kFullPalette; ++i) {
      for (size_t c = 0; c < 3; ++c) {
        out.push_back(i < layout->paletteEntries ? palette[i * kPaletteEntrySize + c] : 0);
      }
      out.push_back(0);
    }
    // Rows keep their stored bottom-up order; 1- and 4-bit indices are unpacked to one byte each
    // and the row padded to colorStride.
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row = bytes + layout->colorOffset + layout->colorStride * y;
      size_t start = out.size();
      for (int x = 0; x < width; ++x) out.push_back(PixelIndex(row, x, layout->bitCount));
      out.resize(start + colorStride, 0);
    }
    const uint8_t* mask = bytes + layout->maskOffset;
    // The mask has the same width as the source's, so its stride and size match and it is copied
    // unchanged.
    out.insert(out.end(), mask, mask + maskSize);
    return out;
  }

  // The layout was already checked, so decoding cannot fail here.
  auto image = DecodeIconDib(dib);
  // Palette entries are written blue, green, red, so each field of i is scaled back to its own
  // channel, matching the index built for opaque pixels below.
  for (uint32_t i = 0; i < kFullPalette; ++i) {
    out.push_back(ScaleUp(i & 0x03, 4));
    out.push_back(ScaleUp((i >> 2) & 0x07, 8));
    out.push_back(ScaleUp((i >> 5) & 0x07, 8));
    out.push_back(0);
  }
  std::vector<uint8_t> mask(maskSize, 0);
  // Output rows go bottom-up, so stored row 0 reads the last row of the decoded image.
  for (int stored = 0; stored < rows; ++stored) {
    int y = rows - 1 - stored;
    size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      const uint8_t* pixel = &image->rgba[(static_cast<size_t>(y) * width + x) * 4];
      // Alpha below 128 turns transparent; partial alpha is lost.
      if (pixel[3] < 128) {
        // Transparent: black colour bits under a set mask bit.
        mask[maskStride * stored + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.push_back(0);
      } else {
        // Orange (255,128,0) maps to levels 7, 4, 0, giving index 7<<5 | 4<<2 | 0 = 240.
        out.push_back(static_cast<uint8_t>(Level(pixel[0], 8) << 5 | Level(pixel[1], 8) << 2 |
                                           Level(pixel[2], 4)));
      }
    }
    out.resize(start + colorStride, 0);
  }
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

}  // namespace qb
