/*
 * Turns an author's picture into .ico bytes. IconFileBytes passes an .ico that has a 32x32 image
 * through unchanged. It loads anything else with gdk-pixbuf, fits it into each size through
 * SquareIcon and copies the pixels out with RgbaOf. EncodeIco writes a 6-byte header, one 16-byte
 * entry per image, then each image as a bottom-up 32-bit DIB followed by its 1-bit AND mask.
 */
#include "compiler/engine/icon_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

#include "common/platform/coding.h"
#include "common/platform/file.h"
#include "common/platform/glib_ptr.h"
#include "common/resources/ico_file.h"

namespace qb {

namespace {

constexpr uint8_t kIcoMagic[] = {0, 0, 1, 0};
constexpr int kMaxPictureSide = 8192;
// Far beyond any icon: a larger file is not read into memory.
constexpr uint64_t kMaxIconFileBytes = 64 * 1024 * 1024;

// Only a 32x32 entry counts, since that is the size the icon patch replaces.
bool HasLargeIcoImage(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < sizeof kIcoMagic || std::memcmp(bytes.data(), kIcoMagic, 4) != 0) {
    return false;
  }
  auto entries = ReadIcoDirectory(ByteReader(bytes));
  if (!entries) return false;
  return std::any_of(entries->begin(), entries->end(),
                     [](const IcoEntry& entry) { return entry.width == 32 && entry.height == 32; });
}

// The picture at path drawn or scaled into a size x size square.
GObjectPtr<GdkPixbuf> SquareIcon(const std::string& path, bool vector, GdkPixbuf* whole, int size) {
  GObjectPtr<GdkPixbuf> fitted;
  int width = gdk_pixbuf_get_width(whole);
  int height = gdk_pixbuf_get_height(whole);
  if (vector) {
    // Drawn at the size itself: lines stay sharp.
    fitted = TakeObject(gdk_pixbuf_new_from_file_at_scale(path.c_str(), size, size, TRUE, nullptr));
  } else {
    // The smaller ratio keeps the aspect: a 64x32 picture at size 32 gets scale 0.5, giving 32x16,
    // later centred with 8 transparent rows above and below.
    double scale = std::min(static_cast<double>(size) / width, static_cast<double>(size) / height);
    int w = std::max(1, static_cast<int>(width * scale + 0.5));
    int h = std::max(1, static_cast<int>(height * scale + 0.5));
    // Whole multiples up keep each pixel a crisp block; downscaling averages
    // every source pixel (HYPER) instead of dropping some.
    bool whole_multiple = scale > 1.0 && w % width == 0 && h % height == 0;
    GdkInterpType interp = scale >= 1.0
                               ? (whole_multiple ? GDK_INTERP_NEAREST : GDK_INTERP_BILINEAR)
                               : GDK_INTERP_HYPER;
    fitted = TakeObject(gdk_pixbuf_scale_simple(whole, w, h, interp));
  }
  if (!fitted) return nullptr;
  GObjectPtr<GdkPixbuf> square =
      TakeObject(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  if (!square) return nullptr;
  // Clearing to all-zero pixels leaves the margins around a non-square picture fully transparent.
  gdk_pixbuf_fill(square.get(), 0);
  GObjectPtr<GdkPixbuf> with_alpha = TakeObject(gdk_pixbuf_add_alpha(fitted.get(), FALSE, 0, 0, 0));
  if (!with_alpha) return nullptr;
  int w = std::min(size, gdk_pixbuf_get_width(with_alpha.get()));
  int h = std::min(size, gdk_pixbuf_get_height(with_alpha.get()));
  gdk_pixbuf_copy_area(with_alpha.get(), 0, 0, w, h, square.get(), (size - w) / 2, (size - h) / 2);
  return square;
}

IconPicture RgbaOf(GdkPixbuf* square, int size) {
  IconPicture picture;
  picture.size = size;
  // rgba packs rows with no padding, while the pixbuf's rowstride may be wider, hence the copy row
  // by row.
  picture.rgba.resize(static_cast<size_t>(size) * size * 4);
  const guint8* pixels = gdk_pixbuf_read_pixels(square);
  int stride = gdk_pixbuf_get_rowstride(square);
  for (int y = 0; y < size; ++y) {
    std::memcpy(&picture.rgba[static_cast<size_t>(y) * size * 4], pixels + y * stride,
                static_cast<size_t>(size) * 4);
  }
  return picture;
}

}  // namespace

std::vector<uint8_t> EncodeIco(const std::vector<IconPicture>& pictures) {
  std::vector<std::vector<uint8_t>> images;
  for (const IconPicture& picture : pictures) {
    int size = picture.size;
    // Mask rows are padded to 32 bits: sizes 16 and 32 give 4 bytes, size 48 gives 8.
    size_t mask_stride = ((static_cast<size_t>(size) + 31) / 32) * 4;
    std::vector<uint8_t> dib;
    AppendDword(&dib, 40);
    AppendDword(&dib, static_cast<uint32_t>(size));
    // The height is doubled because the image holds the colour rows and then the mask rows.
    AppendDword(&dib, static_cast<uint32_t>(size * 2));  // colour bits and mask
    AppendWord(&dib, 1);
    AppendWord(&dib, 32);
    AppendDword(&dib, 0);  // uncompressed
    // For size 32 this is 4096 colour bytes plus 128 mask bytes, 4224 in all.
    AppendDword(&dib, static_cast<uint32_t>(size * size * 4 + mask_stride * size));
    for (int i = 0; i < 4; ++i) AppendDword(&dib, 0);
    // Bottom row first, blue, green, red, alpha.
    for (int y = size - 1; y >= 0; --y) {
      for (int x = 0; x < size; ++x) {
        const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * size + x) * 4];
        dib.insert(dib.end(), {p[2], p[1], p[0], p[3]});
      }
    }
    for (int y = size - 1; y >= 0; --y) {
      std::vector<uint8_t> row(mask_stride, 0);
      for (int x = 0; x < size; ++x) {
        // A fully transparent pixel sets its mask bit, filling each byte from its most significant
        // bit.
        if (picture.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] == 0) {
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
      dib.insert(dib.end(), row.begin(), row.end());
    }
    images.push_back(std::move(dib));
  }
  std::vector<uint8_t> ico;
  AppendWord(&ico, 0);
  AppendWord(&ico, 1);
  AppendWord(&ico, static_cast<uint16_t>(images.size()));
  // Image data starts after the header and the entries: at offset 38 for two images.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // A side of 256 or more is written as 0, which .ico uses to mean 256.
    uint8_t side = static_cast<uint8_t>(pictures[i].size >= 256 ? 0 : pictures[i].size);
    ico.insert(ico.end(), {side, side, 0, 0});
    AppendWord(&ico, 1);
    AppendWord(&ico, 32);
    AppendDword(&ico, static_cast<uint32_t>(images[i].size()));
    AppendDword(&ico, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

std::optional<std::vector<uint8_t>> IconFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    File file(path, File::kModeRead | File::kShareDenyNone);
    if (file.GetLength() > kMaxIconFileBytes) return std::nullopt;
    bytes.resize(file.GetLength());
    bytes.resize(file.Read(bytes.data(), bytes.size()));
  } catch (const FileException&) {
    return std::nullopt;
  }
  if (HasLargeIcoImage(bytes)) return bytes;

  int width = 0;
  int height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
  if (format == nullptr || width <= 0 || height <= 0 || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    return std::nullopt;
  }
  // Scalable formats such as SVG are redrawn at each size instead of scaled from the loaded
  // picture.
  bool vector = gdk_pixbuf_format_is_scalable(format) != 0;
  GObjectPtr<GdkPixbuf> whole = TakeObject(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
  if (!whole) return std::nullopt;
  std::vector<IconPicture> pictures;
  for (int size : kIconSizes) {
    GObjectPtr<GdkPixbuf> square = SquareIcon(path, vector, whole.get(), size);
    // A failure at any size gives nothing, so the .ico never lacks one of kIconSizes.
    if (!square) return std::nullopt;
    pictures.push_back(RgbaOf(square.get(), size));
  }
  return EncodeIco(pictures);
}

}  // namespace qb
