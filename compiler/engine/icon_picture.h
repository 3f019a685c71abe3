// Icons from the pictures authors have: a PNG, JPEG, SVG, BMP or ICO file
// made into the .ico form the icon patch takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// The sizes of the icon images a book needs: the window's small and large
// icon.
constexpr int kIconSizes[] = {16, 32};

// The bytes of an .ico file for the picture at path. An .ico file that has
// a 32x32 image already is taken as it is; any other picture gdk-pixbuf
// reads becomes an .ico with a 16x16 and a 32x32 image of 32 bits per pixel:
// a vector picture drawn at each size, a larger picture scaled down
// smoothly, a smaller one by whole multiples without blurring, and one that
// is not square centred on a transparent square. Nothing when the file
// cannot be read or is no picture.
std::optional<std::vector<uint8_t>> IconFileBytes(const std::string& path);

// The .ico bytes of square RGBA images (four bytes per pixel, top row
// first), each stored as an uncompressed 32-bit DIB with its AND mask.
struct IconPicture {
  int size = 0;
  std::vector<uint8_t> rgba;
};
std::vector<uint8_t> EncodeIco(const std::vector<IconPicture>& pictures);

}  // namespace qb
