// The icon an executable carries in its resource section, as pixels: what
// the viewer shows as its window icon, read from its own file.
#pragma once

#include <optional>
#include <string>

#include "common/resources/icon_image.h"

namespace qb {

// The image of the given width (the last one of that width) in icon group
// kStubIconGroupId of the executable at path (ELF or PE). nullopt when the
// file cannot be read or carries no such icon.
std::optional<RgbaImage> LoadExecutableIcon(const std::string& path, uint8_t width = 32);

}  // namespace qb
