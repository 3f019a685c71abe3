// Finding the resource section ".rsrc" of an executable: from the section
// headers of an ELF64 file (our stubs), or from the headers of a 32-bit x86
// PE image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/file.h"

namespace qb {

// Random-access reads of an executable's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads up to count bytes at offset; returns fewer only at the end.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;

  // The count bytes at offset, or nullopt when the source ends before them.
  std::optional<std::vector<uint8_t>> ReadExactAt(uint64_t offset, size_t count);
};

// Reads through an open File; read errors throw FileException.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(File& file) : file_(file) {}
  uint64_t Size() const override { return file_.GetLength(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override;

 private:
  File& file_;
};

class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override;

 private:
  const std::vector<uint8_t>& bytes_;
};

// Where a section's bytes lie in the file, how many of them the file holds,
// and the VirtualAddress that RVAs into it count from.
struct SectionLocation {
  uint64_t fileOffset = 0;
  uint64_t size = 0;
  uint32_t virtualAddress = 0;
};

// PE image header fields that mark a 32-bit x86 image.
constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kNtSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kOptionalHeader32Magic = 0x010B;
constexpr size_t kDosHeaderSize = 64;
constexpr size_t kDosLfanewOffset = 60;
constexpr size_t kNtHeaders32Size = 248;  // signature, file header, PE32 optional header
constexpr size_t kPeSectionHeaderSize = 40;

// The first section with the given name (at most 8 bytes) of a 32-bit x86 PE
// image. nullopt when the file is not such an image (e_magic, Signature,
// Machine, optional-header Magic) or has no such section.
std::optional<SectionLocation> FindPeSection(ByteSource& source, const std::string& name);

// The first section with the given name of a little-endian ELF64 file, from
// its section headers; VirtualAddress is kElfResourceVirtualAddress.
std::optional<SectionLocation> FindElfSection(ByteSource& source, const std::string& name);

// True when the source starts with the ELF magic.
bool IsElf(ByteSource& source);

// ".rsrc" of an ELF file when the source is one, otherwise of a PE image.
std::optional<SectionLocation> FindResourceSection(ByteSource& source);

// The section's bytes, as many as the file holds.
std::vector<uint8_t> ReadSection(ByteSource& source, const SectionLocation& section);

}  // namespace qb
