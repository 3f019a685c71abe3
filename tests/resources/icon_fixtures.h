// Hand-made icon images, .ico files and a small PE32 image for the resource
// tests. Written byte by byte here, apart from the library under test, so
// that a fault in its reader and writer cannot cancel out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace qb::test {

struct Bgr {
  uint8_t blue, green, red;
};

// An icon image given pixel by pixel, top row first.
struct TestIcon {
  int side = 32;
  int bitCount = 8;
  std::vector<Bgr> palette;       // 1, 4 and 8 bits per pixel
  std::vector<uint32_t> pixels;   // palette index, or 0xAARRGGBB for 24 and 32 bits
  std::vector<bool> transparent;  // the AND mask
};

// A pattern of every palette colour (paletteEntries of them, 2^bitCount when
// 0) with a few transparent pixels; seed varies colours and pattern.
inline TestIcon PatternIcon(int side, int bitCount, uint32_t paletteEntries = 0, int seed = 0) {
  TestIcon icon;
  icon.side = side;
  icon.bitCount = bitCount;
  uint32_t colours = bitCount <= 8 ? (paletteEntries ? paletteEntries : 1u << bitCount) : 0;
  for (uint32_t i = 0; i < colours; ++i) {
    icon.palette.push_back({static_cast<uint8_t>(i * 37 + seed), static_cast<uint8_t>(255 - i * 11),
                            static_cast<uint8_t>(i * 5 + 3 * seed)});
  }
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      bool clear = (x + 2 * y + seed) % 7 == 0;
      icon.transparent.push_back(clear);
      if (bitCount <= 8) {
        icon.pixels.push_back(static_cast<uint32_t>(x * 3 + y * 5 + seed) % colours);
      } else {
        uint32_t alpha = (bitCount == 32 && clear) ? 0 : 0xFF;
        icon.pixels.push_back(alpha << 24 | static_cast<uint32_t>(x * 8) << 16 |
                              static_cast<uint32_t>(y * 8 + seed) << 8 |
                              static_cast<uint32_t>(x * y) % 256);
      }
    }
  }
  return icon;
}

inline size_t Stride(int side, int bitCount) {
  return (static_cast<size_t>(side) * bitCount + 31) / 32 * 4;
}

// The icon as a DIB: header (height doubled), palette, colour bits, mask.
inline Bytes EncodeDib(const TestIcon& icon) {
  Bytes b;
  const int side = icon.side;
  const size_t colourStride = Stride(side, icon.bitCount);
  const size_t maskStride = Stride(side, 1);
  bool fullPalette = icon.bitCount <= 8 && icon.palette.size() == (1u << icon.bitCount);
  PutDword(&b, 40);
  PutDword(&b, static_cast<uint32_t>(side));
  PutDword(&b, static_cast<uint32_t>(side * 2));
  PutWord(&b, 1);
  PutWord(&b, static_cast<uint16_t>(icon.bitCount));
  PutDword(&b, 0);
  PutDword(&b, static_cast<uint32_t>((colourStride + maskStride) * side));
  PutDword(&b, 0);
  PutDword(&b, 0);
  PutDword(&b, fullPalette ? 0 : static_cast<uint32_t>(icon.palette.size()));
  PutDword(&b, 0);
  for (const Bgr& c : icon.palette) {
    b.push_back(c.blue);
    b.push_back(c.green);
    b.push_back(c.red);
    b.push_back(0);
  }
  for (int y = side - 1; y >= 0; --y) {
    Bytes row(colourStride, 0);
    for (int x = 0; x < side; ++x) {
      uint32_t p = icon.pixels[static_cast<size_t>(y) * side + x];
      switch (icon.bitCount) {
        case 1:
          row[x / 8] |= static_cast<uint8_t>(p << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? p << 4 : p);
          break;
        case 8:
          row[x] = static_cast<uint8_t>(p);
          break;
        default:
          for (int c = 0; c < icon.bitCount / 8; ++c) {
            // blue, green, red, alpha
            row[static_cast<size_t>(x) * (icon.bitCount / 8) + c] =
                static_cast<uint8_t>(p >> (c == 3 ? 24 : 8 * c));
          }
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  for (int y = side - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < side; ++x) {
      if (icon.transparent[static_cast<size_t>(y) * side + x])
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// R, G, B, A per pixel, top row first, as a viewer shows the icon.
inline Bytes ExpectedRgba(const TestIcon& icon) {
  Bytes out;
  for (size_t i = 0; i < icon.pixels.size(); ++i) {
    uint32_t p = icon.pixels[i];
    if (icon.bitCount <= 8) {
      const Bgr& c = icon.palette[p];
      out.insert(out.end(), {c.red, c.green, c.blue});
    } else {
      out.insert(out.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                             static_cast<uint8_t>(p)});
    }
    bool clear = icon.bitCount == 32 ? (p >> 24) == 0 : icon.transparent[i];
    out.push_back(clear ? 0 : 255);
  }
  return out;
}

struct IcoImage {
  uint8_t width;
  uint8_t height;
  uint8_t colorCount;
  uint16_t bitCount;
  Bytes dib;
};

inline IcoImage IcoOf(const TestIcon& icon, uint8_t colorCount) {
  return {static_cast<uint8_t>(icon.side), static_cast<uint8_t>(icon.side), colorCount,
          static_cast<uint16_t>(icon.bitCount), EncodeDib(icon)};
}

inline Bytes MakeIco(const std::vector<IcoImage>& images) {
  Bytes b;
  PutWord(&b, 0);
  PutWord(&b, 1);
  PutWord(&b, static_cast<uint16_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const IcoImage& image : images) {
    b.push_back(image.width);
    b.push_back(image.height);
    b.push_back(image.colorCount);
    b.push_back(0);
    PutWord(&b, 1);
    PutWord(&b, image.bitCount);
    PutDword(&b, static_cast<uint32_t>(image.dib.size()));
    PutDword(&b, offset);
    offset += static_cast<uint32_t>(image.dib.size());
  }
  for (const IcoImage& image : images) b.insert(b.end(), image.dib.begin(), image.dib.end());
  return b;
}

// A 32-bit x86 PE image with a ".text" section and a ".rsrc" section holding
// rsrc; the header fields that mark such an image can be changed.
struct PeFields {
  uint16_t dosMagic = 0x5A4D;
  uint32_t lfanew = 0x80;
  uint32_t signature = 0x00004550;
  uint16_t machine = 0x014C;
  uint16_t optionalMagic = 0x010B;
  char rsrcName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  uint32_t virtualAddress = 0x5000;
  uint32_t pointerToRawData = 0x40000;  // beyond the integrity range, as in the stubs
};

constexpr size_t kPeSectionTable = 0x80 + 248;

inline void SetWordAt(Bytes* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<uint8_t>(v);
  (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void SetDwordAt(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline Bytes MakePe32(const Bytes& rsrc, const PeFields& f = PeFields()) {
  const uint32_t rawSize = static_cast<uint32_t>((rsrc.size() + 0x1FF) / 0x200 * 0x200);
  Bytes b(f.pointerToRawData + rawSize, 0);
  SetWordAt(&b, 0, f.dosMagic);
  SetDwordAt(&b, 60, f.lfanew);
  const size_t nt = 0x80;
  SetDwordAt(&b, nt, f.signature);
  SetWordAt(&b, nt + 4, f.machine);
  SetWordAt(&b, nt + 6, 2);     // NumberOfSections
  SetWordAt(&b, nt + 20, 224);  // SizeOfOptionalHeader
  SetWordAt(&b, nt + 24, f.optionalMagic);
  // .text: 0x200 bytes of int3 at 0x400.
  const char text[8] = {'.', 't', 'e', 'x', 't', 0, 0, 0};
  std::copy(text, text + 8, b.begin() + kPeSectionTable);
  SetDwordAt(&b, kPeSectionTable + 8, 0x200);
  SetDwordAt(&b, kPeSectionTable + 12, 0x1000);
  SetDwordAt(&b, kPeSectionTable + 16, 0x200);
  SetDwordAt(&b, kPeSectionTable + 20, 0x400);
  std::fill(b.begin() + 0x400, b.begin() + 0x600, 0xCC);
  const size_t rs = kPeSectionTable + 40;
  std::copy(f.rsrcName, f.rsrcName + 8, b.begin() + rs);
  SetDwordAt(&b, rs + 8, static_cast<uint32_t>(rsrc.size()));
  SetDwordAt(&b, rs + 12, f.virtualAddress);
  SetDwordAt(&b, rs + 16, rawSize);
  SetDwordAt(&b, rs + 20, f.pointerToRawData);
  std::copy(rsrc.begin(), rsrc.end(), b.begin() + f.pointerToRawData);
  return b;
}

// Standard output of a command, or "" when it cannot be started.
inline std::string CommandOutput(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// FNV-1a of bytes, as the stub probe prints it for its icon's pixels.
inline uint32_t Fnv1a(const Bytes& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace qb::test
