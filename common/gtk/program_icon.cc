/*
 * Reads the executable's own embedded icon as RGBA pixels and wraps them in a GdkPixbuf.
 */
#include "common/gtk/program_icon.h"

#include "common/platform/glib_ptr.h"
#include "common/resources/executable_icon.h"

namespace qb {

GdkPixbuf* LoadProgramIcon(const std::string& path) {
  std::optional<RgbaImage> image = LoadExecutableIcon(path, 32);
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  GBytesPtr bytes(g_bytes_new(image->rgba.data(), image->rgba.size()));
  // With alpha at 8 bits per channel a pixel is 4 bytes, so a row is width * 4 bytes; a 32-pixel
  // row takes 128.
  return gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, image->width,
                                   image->height, image->width * 4);
}

}  // namespace qb
