// The resource walk that finds the viewer's window icon, over an ELF file
// and a PE image whose ".rsrc" section is the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/resources/icon_image.h"
#include "common/resources/resource_format.h"
#include "common/resources/resource_tree.h"
#include "common/resources/section_locator.h"

namespace {

void Put(std::vector<uint8_t>* b, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) (*b)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A little-endian ELF64 file with a string table and ".rsrc" holding section.
std::vector<uint8_t> ElfWith(const uint8_t* section, size_t size) {
  static const char names[] = "\0.shstrtab\0.rsrc\0";
  const size_t namesAt = 64, rsrcAt = namesAt + sizeof names;
  const size_t headersAt = (rsrcAt + size + 7) / 8 * 8;
  std::vector<uint8_t> b(headersAt + 3 * 64, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  std::memcpy(b.data(), ident, sizeof ident);
  Put(&b, 16, 2, 2);          // e_type: executable
  Put(&b, 18, 62, 2);         // e_machine: x86-64
  Put(&b, 20, 1, 4);          // e_version
  Put(&b, 40, headersAt, 8);  // e_shoff
  Put(&b, 52, 64, 2);         // e_ehsize
  Put(&b, 58, 64, 2);         // e_shentsize
  Put(&b, 60, 3, 2);          // e_shnum
  Put(&b, 62, 1, 2);          // e_shstrndx
  std::memcpy(b.data() + namesAt, names, sizeof names);
  if (size > 0) std::memcpy(b.data() + rsrcAt, section, size);
  size_t h = headersAt + 64;  // [1] .shstrtab
  Put(&b, h, 1, 4);
  Put(&b, h + 4, 3, 4);  // SHT_STRTAB
  Put(&b, h + 24, namesAt, 8);
  Put(&b, h + 32, sizeof names, 8);
  h += 64;  // [2] .rsrc
  Put(&b, h, 11, 4);
  Put(&b, h + 4, 1, 4);  // SHT_PROGBITS
  Put(&b, h + 24, rsrcAt, 8);
  Put(&b, h + 32, size, 8);
  return b;
}

// A 32-bit x86 PE image with one section, ".rsrc", holding section.
std::vector<uint8_t> PeWith(const uint8_t* section, size_t size) {
  const size_t nt = 0x80, table = nt + 248, rawAt = 0x200;
  std::vector<uint8_t> b(rawAt + size, 0);
  Put(&b, 0, 0x5A4D, 2);
  Put(&b, 60, nt, 4);
  Put(&b, nt, 0x00004550, 4);
  Put(&b, nt + 4, 0x014C, 2);
  Put(&b, nt + 6, 1, 2);
  Put(&b, nt + 20, 224, 2);
  Put(&b, nt + 24, 0x010B, 2);
  std::memcpy(b.data() + table, ".rsrc", 5);
  Put(&b, table + 8, size, 4);
  Put(&b, table + 12, 0x5000, 4);
  Put(&b, table + 16, size, 4);
  Put(&b, table + 20, rawAt, 4);
  if (size > 0) std::memcpy(b.data() + rawAt, section, size);
  return b;
}

// What the viewer does with its own file to show its window icon.
void ReadIcon(const std::vector<uint8_t>& file, size_t sectionSize) {
  qb::MemoryByteSource source(file);
  auto location = qb::FindResourceSection(source);
  if (!location) __builtin_trap();  // the section is there, whatever it holds
  std::vector<uint8_t> bytes = qb::ReadSection(source, *location);
  if (bytes.size() != sectionSize) __builtin_trap();
  qb::ResourceSectionView view{qb::ByteReader(bytes), location->virtualAddress};
  for (uint8_t width : {16, 32}) {
    auto entry = qb::FindGroupIconEntry(view, qb::kStubIconGroupId, width);
    if (!entry) continue;
    auto image = qb::FindIconImage(view, entry->id);
    if (!image) continue;
    if (image->offset > bytes.size() || image->size > bytes.size() - image->offset) {
      __builtin_trap();
    }
    qb::DecodeIconDib(view.bytes.Slice(image->offset, image->size));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ReadIcon(ElfWith(data, size), size);
  ReadIcon(PeWith(data, size), size);
  return 0;
}
