/*
 * Reads an executable's window icon by chaining the resource helpers: locate the resource section,
 * read it whole, find the group entry of the wanted width, find the icon image that entry names,
 * and decode that image's bytes. Any step that finds nothing, or a FileException while reading,
 * gives nullopt.
 */
#include "common/resources/executable_icon.h"

#include "common/platform/file.h"
#include "common/resources/resource_format.h"
#include "common/resources/resource_tree.h"
#include "common/resources/section_locator.h"

namespace qb {

std::optional<RgbaImage> LoadExecutableIcon(const std::string& path, uint8_t width) {
  try {
    File file(path, File::kModeRead | File::kShareDenyNone);
    FileByteSource source(file);
    auto location = FindResourceSection(source);
    if (!location) return std::nullopt;
    std::vector<uint8_t> bytes = ReadSection(source, *location);
    ResourceSectionView section{ByteReader(bytes), location->virtualAddress};
    auto entry = FindGroupIconEntry(section, kStubIconGroupId, width);
    if (!entry) return std::nullopt;
    auto image = FindIconImage(section, entry->id);
    if (!image) return std::nullopt;
    return DecodeIconDib(section.bytes.Slice(image->offset, image->size));
  } catch (const FileException&) {
    return std::nullopt;
  }
}

}  // namespace qb
