/*
 * Builds a resource section that holds one icon group and its images, and walks such a section to
 * find a group entry or an icon's bytes. The builder appends the PE resource tree in order: the
 * root, the two type directories, one language directory per resource, the data entries, then the
 * 8-aligned data. Each pointer is patched by its saved offset once its target's place is known.
 * The readers check a directory's bounds with ReadDirectory before touching its entries, and
 * follow type, then id, then language through FindResourceEntry. They split OffsetToData on
 * kSubdirectoryFlag and turn data RVAs into section offsets by subtracting virtualAddress.
 */
#include "common/resources/resource_tree.h"

#include "common/resources/resource_format.h"

namespace qb {

namespace {

// Appends a directory header with count id entries and no named ones.
void AppendDirectory(std::vector<uint8_t>* out, uint16_t idCount) {
  AppendDword(out, 0);  // Characteristics
  AppendDword(out, 0);  // TimeDateStamp
  AppendWord(out, 0);   // MajorVersion
  AppendWord(out, 0);   // MinorVersion
  AppendWord(out, 0);   // NumberOfNamedEntries
  // The 16-byte header is followed directly by the idCount 8-byte entries that the caller appends
  // next.
  AppendWord(out, idCount);
}

// Appends an entry and returns the offset of its OffsetToData, filled in
// once the target's place is known.
size_t AppendEntry(std::vector<uint8_t>* out, uint16_t id) {
  AppendWord(out, id);
  // A zero high word in the Name field marks the entry as named by id.
  AppendWord(out, 0);
  // An offset is returned rather than a pointer, because later appends may reallocate the vector
  // and leave a pointer dangling.
  size_t at = out->size();
  AppendDword(out, 0);
  return at;
}

// Pads with zero bytes; a 100-byte buffer aligned to 8 gets 4 bytes and ends at 104.
void AlignTo(std::vector<uint8_t>* out, size_t alignment) {
  while (out->size() % alignment != 0) out->push_back(0);
}

// Builds a GRPICONDIR: reserved 0, type 1 and the count, then one 14-byte entry per image. Each
// entry's id is firstIconId + i, the same id BuildIconResourceSection gives that image's icon
// resource.
std::vector<uint8_t> GroupIconDirectory(const std::vector<IconResourceImage>& images,
                                        uint16_t firstIconId) {
  std::vector<uint8_t> group;
  AppendWord(&group, 0);
  AppendWord(&group, 1);  // icons, not cursors
  AppendWord(&group, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconResourceImage& image = images[i];
    group.push_back(image.width);
    group.push_back(image.height);
    group.push_back(image.colorCount);
    group.push_back(0);
    AppendWord(&group, image.planes);
    AppendWord(&group, image.bitCount);
    AppendDword(&group, static_cast<uint32_t>(image.bytes.size()));
    // The id is truncated to 16 bits, so ids past 65535 wrap.
    AppendWord(&group, static_cast<uint16_t>(firstIconId + i));
  }
  return group;
}

// The offset is section-relative; the flag marks the target as a directory, and AsSubdirectory
// clears it again.
uint32_t Subdirectory(size_t offset) { return static_cast<uint32_t>(offset) | kSubdirectoryFlag; }

// Reads a directory's entry counts; nullopt when its entries run past the section.
struct DirectoryCounts {
  uint16_t named;
  uint16_t ids;
};
std::optional<DirectoryCounts> ReadDirectory(const ByteReader& section, uint32_t dirOffset) {
  // Offsets are summed in 64 bits, so a dirOffset near 4 GiB cannot wrap.
  auto named = section.Word(uint64_t{dirOffset} + kResourceDirNamedCountOffset);
  auto ids = section.Word(uint64_t{dirOffset} + kResourceDirIdCountOffset);
  if (!named || !ids) return std::nullopt;
  uint64_t entries = uint64_t{dirOffset} + kResourceDirectorySize;
  // Every entry must fit: 2 named plus 3 id entries need 5 entries' bytes after the header.
  if (!section.Contains(entries, (uint64_t{*named} + *ids) * kResourceEntrySize)) {
    return std::nullopt;
  }
  return DirectoryCounts{*named, *ids};
}

// The subdirectory an entry points to; nullopt for a data entry.
std::optional<uint32_t> AsSubdirectory(std::optional<uint32_t> offsetToData) {
  // A nullopt input stays nullopt, so a FindResourceEntry result can be passed in directly.
  if (!offsetToData || (*offsetToData & kSubdirectoryFlag) == 0) return std::nullopt;
  return *offsetToData & ~kSubdirectoryFlag;
}

// The data entry an entry points to; nullopt for a subdirectory.
std::optional<uint32_t> AsDataEntry(std::optional<uint32_t> offsetToData) {
  if (!offsetToData || (*offsetToData & kSubdirectoryFlag) != 0) return std::nullopt;
  return *offsetToData;
}

// type -> id: the subdirectory of languages of one resource.
std::optional<uint32_t> FindLanguages(const ByteReader& section, uint16_t type, uint16_t id) {
  // The root directory lies at section offset 0; both the type entry and the id entry must point
  // to subdirectories.
  auto types = AsSubdirectory(FindResourceEntry(section, 0, type));
  if (!types) return std::nullopt;
  return AsSubdirectory(FindResourceEntry(section, *types, id));
}

}  // namespace

std::vector<uint8_t> BuildIconResourceSection(const std::vector<IconResourceImage>& images,
                                              uint16_t groupId, uint16_t firstIconId,
                                              uint32_t virtualAddress) {
  // Directories first (root, the two type directories, then one language
  // directory per resource), then the data entries, then the data.
  std::vector<uint8_t> out;
  // The count is truncated to 16 bits, like the group's idCount.
  const uint16_t count = static_cast<uint16_t>(images.size());

  AppendDirectory(&out, 2);  // ids ascending: icons (3) before the group (14)
  size_t rootIcons = AppendEntry(&out, kResourceTypeIcon);
  size_t rootGroup = AppendEntry(&out, kResourceTypeGroupIcon);

  // Each patch points an earlier entry at the current end, which is where the directory appended
  // next begins.
  EncodeDword(out.data() + rootIcons, Subdirectory(out.size()));
  AppendDirectory(&out, count);
  std::vector<size_t> iconEntries;
  for (uint16_t i = 0; i < count; ++i) {
    iconEntries.push_back(AppendEntry(&out, static_cast<uint16_t>(firstIconId + i)));
  }

  EncodeDword(out.data() + rootGroup, Subdirectory(out.size()));
  AppendDirectory(&out, 1);
  size_t groupEntry = AppendEntry(&out, groupId);

  // Language directories: one per icon, then the group's.
  std::vector<size_t> languageEntries;
  for (uint16_t i = 0; i < count; ++i) {
    // The i-th icon's id entry gets the i-th language directory, so languageEntries keeps the
    // order of images.
    EncodeDword(out.data() + iconEntries[i], Subdirectory(out.size()));
    AppendDirectory(&out, 1);
    languageEntries.push_back(AppendEntry(&out, kResourceLanguage));
  }
  EncodeDword(out.data() + groupEntry, Subdirectory(out.size()));
  AppendDirectory(&out, 1);
  // The group's language entry comes last, which gives count + 1 entries in the same order as data
  // below.
  languageEntries.push_back(AppendEntry(&out, kResourceLanguage));

  // Data entries, in the same order: the icons, then the group.
  std::vector<size_t> dataRvas;
  // Holds pointers into images and into the local group, and both outlive their use here.
  std::vector<const std::vector<uint8_t>*> data;
  for (const IconResourceImage& image : images) data.push_back(&image.bytes);
  std::vector<uint8_t> group = GroupIconDirectory(images, firstIconId);
  data.push_back(&group);
  for (size_t i = 0; i < data.size(); ++i) {
    // A language entry points to its data entry by its plain offset with no flag, so AsDataEntry
    // accepts it.
    EncodeDword(out.data() + languageEntries[i], static_cast<uint32_t>(out.size()));
    dataRvas.push_back(out.size());
    AppendDword(&out, 0);  // OffsetToData, below
    AppendDword(&out, static_cast<uint32_t>(data[i]->size()));
    AppendDword(&out, 0);  // CodePage
    AppendDword(&out, 0);  // Reserved
  }

  for (size_t i = 0; i < data.size(); ++i) {
    AlignTo(&out, 8);
    // A data entry holds an RVA, not a section offset: data at offset 0x120 with virtualAddress
    // 0x5000 is stored as 0x5120.
    EncodeDword(out.data() + dataRvas[i], static_cast<uint32_t>(out.size()) + virtualAddress);
    out.insert(out.end(), data[i]->begin(), data[i]->end());
  }
  AlignTo(&out, 8);
  return out;
}

// Named entries come first and are skipped. The unchecked reads below rely on ReadDirectory having
// placed every entry inside the section.
std::optional<uint32_t> FindResourceEntry(const ByteReader& section, uint32_t dirOffset,
                                          uint16_t id) {
  auto counts = ReadDirectory(section, dirOffset);
  if (!counts) return std::nullopt;
  uint64_t entry =
      uint64_t{dirOffset} + kResourceDirectorySize + uint64_t{counts->named} * kResourceEntrySize;
  for (uint16_t i = 0; i < counts->ids; ++i, entry += kResourceEntrySize) {
    // The first id match wins; its OffsetToData lies 4 bytes into the entry.
    if (*section.Word(entry) == id) return *section.Dword(entry + 4);
  }
  return std::nullopt;
}

std::optional<ResourceData> ReadResourceData(const ResourceSectionView& section,
                                             uint32_t entryOffset) {
  auto rva = section.bytes.Dword(entryOffset);
  auto size = section.bytes.Dword(uint64_t{entryOffset} + 4);
  // An RVA below virtualAddress is rejected before the subtraction, so the subtraction cannot
  // wrap.
  if (!rva || !size || *rva < section.virtualAddress) return std::nullopt;
  uint32_t offset = *rva - section.virtualAddress;
  // With rva 0x5120 and virtualAddress 0x5000 the offset is 0x120, and offset 0x120 plus size must
  // lie within the section.
  if (!section.bytes.Contains(offset, *size)) return std::nullopt;
  return ResourceData{offset, *size};
}

std::optional<GroupIconEntry> FindGroupIconEntry(const ResourceSectionView& section,
                                                 uint16_t groupId, uint8_t width) {
  auto languages = FindLanguages(section.bytes, kResourceTypeGroupIcon, groupId);
  if (!languages) return std::nullopt;
  auto counts = ReadDirectory(section.bytes, *languages);
  if (!counts || counts->named + counts->ids == 0) return std::nullopt;
  // Only the first entry of the language directory is used, whether it is named or by id; its
  // OffsetToData lies at the header size plus 4.
  auto dataEntry = AsDataEntry(section.bytes.Dword(*languages + kResourceDirectorySize + 4));
  if (!dataEntry) return std::nullopt;
  auto data = ReadResourceData(section, *dataEntry);
  if (!data) return std::nullopt;

  ByteReader group = section.bytes.Slice(data->offset, data->size);
  // idCount lies at offset 4 of the GRPICONDIR header.
  auto idCount = group.Word(4);
  if (!idCount) return std::nullopt;
  std::optional<GroupIconEntry> kept;
  // The loop does not stop at a match, so a later entry of the same width overwrites kept.
  for (uint16_t i = 0; i < *idCount; ++i) {
    const uint8_t* e =
        group.At(kGroupIconDirSize + size_t{i} * kGroupIconEntrySize, kGroupIconEntrySize);
    if (e == nullptr) return std::nullopt;  // the group claims more entries than it holds
    if (e[0] != width) continue;
    ByteReader entry(e, kGroupIconEntrySize);
    // Within the entry, planes lies at 4, bitCount at 6, the byte size at 8 and the icon id at 12.
    kept = GroupIconEntry{
        e[0], e[1], e[2], *entry.Word(4), *entry.Word(6), *entry.Dword(8), *entry.Word(12)};
  }
  return kept;
}

std::optional<ResourceData> FindIconImage(const ResourceSectionView& section, uint16_t iconId) {
  auto languages = FindLanguages(section.bytes, kResourceTypeIcon, iconId);
  if (!languages) return std::nullopt;
  auto counts = ReadDirectory(section.bytes, *languages);
  // This is stricter than the group lookup: the language directory must hold exactly one entry.
  if (!counts || counts->named + counts->ids != 1) return std::nullopt;
  auto dataEntry = AsDataEntry(section.bytes.Dword(*languages + kResourceDirectorySize + 4));
  if (!dataEntry) return std::nullopt;
  return ReadResourceData(section, *dataEntry);
}

}  // namespace qb
