// Writing and walking the icon resources of a resource section
// (resource_format.h draws the bytes). The walk serves both the compiler,
// which finds the stub's 32x32 image to replace, and the viewer, which shows
// it as its window icon.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/platform/coding.h"

namespace qb {

// One icon image as it goes into the resource section: the fields of its
// group entry and its DIB bytes.
struct IconResourceImage {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t colorCount = 0;
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  std::vector<uint8_t> bytes;
};

// Builds a whole resource section: the icon group groupId (type 14) listing
// the images in order, and each image as an icon resource (type 3) with ids
// firstIconId, firstIconId + 1, ... Data-entry RVAs are section offsets plus
// virtualAddress.
std::vector<uint8_t> BuildIconResourceSection(const std::vector<IconResourceImage>& images,
                                              uint16_t groupId, uint16_t firstIconId,
                                              uint32_t virtualAddress);

// A resource section in memory with the VirtualAddress its RVAs count from.
struct ResourceSectionView {
  ByteReader bytes;
  uint32_t virtualAddress = 0;
};

// The data a data entry describes, as an offset in the section and a size;
// the whole range lies inside the section.
struct ResourceData {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// A GRPICONDIRENTRY.
struct GroupIconEntry {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t colorCount = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t bytesInRes = 0;
  uint16_t id = 0;
};

// OffsetToData of the first id entry with the given id in the directory at
// dirOffset (named entries are skipped); nullopt when there is none or the
// directory runs past the section.
std::optional<uint32_t> FindResourceEntry(const ByteReader& section, uint32_t dirOffset,
                                          uint16_t id);

// The range a data entry at entryOffset describes; nullopt when the entry or
// its data do not lie inside the section.
std::optional<ResourceData> ReadResourceData(const ResourceSectionView& section,
                                             uint32_t entryOffset);

// In icon group groupId, the last entry whose bWidth is width. The group is
// type 14 -> groupId -> the first language entry, which must be a data entry.
std::optional<GroupIconEntry> FindGroupIconEntry(const ResourceSectionView& section,
                                                 uint16_t groupId, uint8_t width);

// The image of icon iconId: type 3 -> iconId -> a directory holding exactly
// one entry, which must be a data entry.
std::optional<ResourceData> FindIconImage(const ResourceSectionView& section, uint16_t iconId);

}  // namespace qb
