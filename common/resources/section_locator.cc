/*
 * Locates a named section of an executable through ByteSource, which reads either an open file or
 * a vector in memory. ReadExactAt turns a short read into nullopt, so each header read either gets
 * all its bytes or fails. FindResourceSection checks the ELF magic and then hands the source to
 * the ELF or the PE parser. The parser finds the section's header and Clamp trims the section to
 * the bytes the file holds. ReadSection then reads that clamped range.
 */
#include "common/resources/section_locator.h"

#include <cstring>

#include "common/platform/coding.h"
#include "common/resources/resource_format.h"

namespace qb {

namespace {

// ELF64 header and section header fields.
constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint8_t kElfClass64 = 2;
constexpr uint8_t kElfDataLittle = 1;
constexpr size_t kElfHeaderSize = 64;
// These are the ELF64 header offsets of e_shoff, e_shentsize, e_shnum and e_shstrndx.
constexpr size_t kElfShoffOffset = 0x28;
constexpr size_t kElfShentsizeOffset = 0x3A;
constexpr size_t kElfShnumOffset = 0x3C;
constexpr size_t kElfShstrndxOffset = 0x3E;
constexpr size_t kElfSectionHeaderSize = 64;
constexpr uint32_t kElfSectionNoBits = 8;  // SHT_NOBITS: no bytes in the file

// Clamps a section to the bytes the file holds; nullopt when it starts past the end.
std::optional<SectionLocation> Clamp(const ByteSource& source, uint64_t offset, uint64_t size,
                                     uint32_t virtualAddress) {
  uint64_t length = source.Size();
  // An offset equal to the length still yields a section, one of size 0.
  if (offset > length) return std::nullopt;
  // In a 1000-byte file, a section at 900 claiming 300 bytes is cut to 100.
  if (size > length - offset) size = length - offset;
  return SectionLocation{offset, size, virtualAddress};
}

}  // namespace

std::optional<std::vector<uint8_t>> ByteSource::ReadExactAt(uint64_t offset, size_t count) {
  std::vector<uint8_t> bytes(count);
  // Any short read fails the whole request.
  if (ReadAt(offset, bytes.data(), count) != count) return std::nullopt;
  return bytes;
}

size_t FileByteSource::ReadAt(uint64_t offset, void* buffer, size_t count) {
  // Offsets at or past the end read nothing and never seek.
  if (offset >= file_.GetLength()) return 0;
  file_.Seek(static_cast<int64_t>(offset), File::kBegin);
  return file_.Read(buffer, count);
}

size_t MemoryByteSource::ReadAt(uint64_t offset, void* buffer, size_t count) {
  // An empty read may come with no buffer at all (an empty section's bytes).
  if (offset >= bytes_.size() || count == 0) return 0;
  // Copies only what remains: a 10-byte vector read at offset 8 for 5 bytes gives 2.
  size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, n);
  return n;
}

std::optional<SectionLocation> FindPeSection(ByteSource& source, const std::string& name) {
  auto dos = source.ReadExactAt(0, kDosHeaderSize);
  if (!dos) return std::nullopt;
  ByteReader dosHeader(*dos);
  // Unchecked reads are fine here because all 64 header bytes were read.
  if (*dosHeader.Word(0) != kDosMagic) return std::nullopt;
  uint32_t lfanew = *dosHeader.Dword(kDosLfanewOffset);

  auto nt = source.ReadExactAt(lfanew, kNtHeaders32Size);
  if (!nt) return std::nullopt;
  ByteReader ntHeaders(*nt);
  // Word 4 is Machine and word 24 is the optional header's Magic (after the 4-byte signature and
  // the 20-byte file header); word 6 is NumberOfSections.
  if (*ntHeaders.Dword(0) != kNtSignature || *ntHeaders.Word(4) != kMachineI386 ||
      *ntHeaders.Word(24) != kOptionalHeader32Magic) {
    return std::nullopt;
  }
  uint16_t sections = *ntHeaders.Word(6);

  // The name is zero-padded or cut to the 8-byte field, so comparing all 8 bytes matches the
  // header's NUL-padded name.
  char wanted[8] = {};
  std::memcpy(wanted, name.data(), std::min<size_t>(name.size(), sizeof wanted));
  // The section table is taken to start right after the fixed 248 bytes of NT headers.
  uint64_t header = uint64_t{lfanew} + kNtHeaders32Size;
  for (uint16_t i = 0; i < sections; ++i, header += kPeSectionHeaderSize) {
    auto bytes = source.ReadExactAt(header, kPeSectionHeaderSize);
    if (!bytes) return std::nullopt;
    if (std::memcmp(bytes->data(), wanted, sizeof wanted) != 0) continue;
    ByteReader section(*bytes);
    // VirtualAddress, SizeOfRawData and PointerToRawData lie at 12, 16 and 20 of the header.
    uint32_t virtualAddress = *section.Dword(12);
    uint32_t sizeOfRawData = *section.Dword(16);
    uint32_t pointerToRawData = *section.Dword(20);
    return Clamp(source, pointerToRawData, sizeOfRawData, virtualAddress);
  }
  return std::nullopt;
}

bool IsElf(ByteSource& source) {
  auto magic = source.ReadExactAt(0, sizeof kElfMagic);
  return magic && std::memcmp(magic->data(), kElfMagic, sizeof kElfMagic) == 0;
}

std::optional<SectionLocation> FindElfSection(ByteSource& source, const std::string& name) {
  auto header = source.ReadExactAt(0, kElfHeaderSize);
  if (!header || std::memcmp(header->data(), kElfMagic, sizeof kElfMagic) != 0 ||
      (*header)[4] != kElfClass64 || (*header)[5] != kElfDataLittle) {
    return std::nullopt;
  }
  ByteReader elf(*header);
  uint64_t shoff = *elf.Qword(kElfShoffOffset);
  uint16_t shentsize = *elf.Word(kElfShentsizeOffset);
  uint16_t shnum = *elf.Word(kElfShnumOffset);
  uint16_t shstrndx = *elf.Word(kElfShstrndxOffset);
  // A table index at or past shnum would point outside the header table read below.
  if (shentsize != kElfSectionHeaderSize || shstrndx >= shnum) return std::nullopt;

  // At most 65,535 headers of 64 bytes: read the whole table at once.
  auto table = source.ReadExactAt(shoff, size_t{shnum} * kElfSectionHeaderSize);
  if (!table) return std::nullopt;
  ByteReader headers(*table);
  auto field64 = [&](uint16_t index, size_t at) {
    // These reads are unchecked because the whole table, shnum times 64 bytes, was read.
    return *headers.Qword(size_t{index} * kElfSectionHeaderSize + at);
  };
  auto field32 = [&](uint16_t index, size_t at) {
    return *headers.Dword(size_t{index} * kElfSectionHeaderSize + at);
  };
  // sh_offset and sh_size of the section-name string table.
  uint64_t namesOffset = field64(shstrndx, 24);
  uint64_t namesSize = field64(shstrndx, 32);

  // A name matches when the string table holds it followed by its NUL.
  const size_t wanted = name.size() + 1;
  for (uint16_t i = 0; i < shnum; ++i) {
    uint32_t nameAt = field32(i, 0);
    // The check is written as a subtraction so nameAt plus wanted cannot overflow: with namesSize
    // 20 and nameAt 15, ".rsrc" needs 6 > 5 and is skipped.
    if (nameAt > namesSize || wanted > namesSize - nameAt) continue;
    auto stored = source.ReadExactAt(namesOffset + nameAt, wanted);
    if (!stored || std::memcmp(stored->data(), name.c_str(), wanted) != 0) continue;
    // A matching SHT_NOBITS section ends the search rather than letting it go on to a later one.
    if (field32(i, 4) == kElfSectionNoBits) return std::nullopt;
    return Clamp(source, field64(i, 24), field64(i, 32), kElfResourceVirtualAddress);
  }
  return std::nullopt;
}

std::optional<SectionLocation> FindResourceSection(ByteSource& source) {
  // Anything without the ELF magic goes to the PE parser, which does its own checks.
  if (IsElf(source)) return FindElfSection(source, kResourceSectionName);
  return FindPeSection(source, kResourceSectionName);
}

std::vector<uint8_t> ReadSection(ByteSource& source, const SectionLocation& section) {
  std::vector<uint8_t> bytes(section.size);
  // The vector shrinks to what was actually read.
  bytes.resize(source.ReadAt(section.fileOffset, bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace qb
