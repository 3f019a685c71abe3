// qb_make_rsrc: the build's tool for the viewer stub's ".rsrc" section.
//
//   qb_make_rsrc section ICON.ico OUT   writes the resource section for the
//                                       icon's 16x16 and 32x32 images
//   qb_make_rsrc pad STUB OUT           writes as many zero bytes as ".rsrc"
//                                       in STUB must move to lie beyond the
//                                       integrity range (possibly none)
//   qb_make_rsrc check STUB             fails unless ".rsrc" lies beyond the
//                                       integrity range and holds the icon
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/payload/payload_format.h"
#include "common/platform/file.h"
#include "common/resources/executable_icon.h"
#include "common/resources/ico_file.h"
#include "common/resources/icon_image.h"
#include "common/resources/resource_format.h"
#include "common/resources/resource_tree.h"
#include "common/resources/section_locator.h"

namespace qb {
namespace {

constexpr char kProgram[] = "qb_make_rsrc";
constexpr uint16_t kFirstIconId = 1;
// The stub's icons, in the order of the group.
constexpr uint8_t kStubIconSizes[] = {16, 32};

// Returns 1 so a caller can return Fail(...) directly as the exit code.
int Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
  return 1;
}

// False only when the file cannot be opened or a read error sets badbit. Reaching end of file is
// the normal stop.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // istreambuf_iterator copies raw bytes, skipping no whitespace.
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed, so it also gives false here.
  return static_cast<bool>(out);
}

int MakeSection(const std::string& icoPath, const std::string& outPath) {
  std::vector<uint8_t> ico;
  if (!ReadWhole(icoPath, &ico)) return Fail(icoPath + ": cannot read");
  ByteReader file(ico);
  // No value when the bytes do not parse as an icon directory.
  auto entries = ReadIcoDirectory(file);
  if (!entries) return Fail(icoPath + ": not an icon file");

  std::vector<IconResourceImage> images;
  for (uint8_t side : kStubIconSizes) {
    const IcoEntry* found = nullptr;
    for (const IcoEntry& entry : *entries) {
      // No break, so if several entries have this size, the last one wins.
      if (entry.width == side && entry.height == side) found = &entry;
    }
    std::string name = icoPath + ": " + std::to_string(side) + "x" + std::to_string(side);
    if (found == nullptr) return Fail(name + " image missing");
    ByteReader dib = IcoImageBytes(file, *found);
    auto layout = ReadIconDibLayout(dib);
    // The image must be exactly side by side, with kStubDibBitCount bits and a 256-entry palette.
    // A right-sized image with another depth or palette fails.
    if (!layout || layout->bitCount != kStubDibBitCount || layout->paletteEntries != 256 ||
        layout->width != side || layout->height != side) {
      return Fail(name + " image is not a 256-colour image of 8 bits per pixel");
    }
    // Only layout->totalSize bytes are kept, so anything after the image in the icon file is
    // dropped.
    images.push_back({side, side, 0, 1, kStubDibBitCount,
                      std::vector<uint8_t>(dib.data(), dib.data() + layout->totalSize)});
  }
  // The images go in kStubIconSizes order, with ids starting at kFirstIconId, laid out for
  // kElfResourceVirtualAddress.
  std::vector<uint8_t> section =
      BuildIconResourceSection(images, kStubIconGroupId, kFirstIconId, kElfResourceVirtualAddress);
  if (!WriteWhole(outPath, section)) return Fail(outPath + ": cannot write");
  return 0;
}

// The resource section of an ELF file, or an error message.
std::optional<SectionLocation> LocateInElf(const std::string& path, std::string* error) {
  // File failures arrive as FileException and become the error text, so callers only test for no
  // value.
  try {
    File file(path, File::kModeRead | File::kShareDenyNone);
    FileByteSource source(file);
    auto location = FindElfSection(source, kResourceSectionName);
    if (!location) *error = path + ": no " + kResourceSectionName + " section";
    return location;
  } catch (const FileException& e) {
    *error = e.file_name() + ": " + e.description();
    return std::nullopt;
  }
}

int MakePadding(const std::string& stubPath, const std::string& outPath) {
  std::string error;
  auto location = LocateInElf(stubPath, &error);
  if (!location) return Fail(error);
  // A section starting 100 bytes before kChecksumLastOffset gives 101, which moves its first byte
  // to kChecksumLastOffset + 1. A section already beyond gives 0.
  uint64_t shift = location->fileOffset > kChecksumLastOffset
                       ? 0
                       : kChecksumLastOffset + 1 - location->fileOffset;
  // A zero shift still writes an empty OUT, so the file exists after every success.
  if (!WriteWhole(outPath, std::vector<uint8_t>(shift, 0))) return Fail(outPath + ": cannot write");
  // The count also goes to stdout for the build to read.
  std::printf("%llu\n", static_cast<unsigned long long>(shift));
  return 0;
}

int Check(const std::string& stubPath) {
  std::string error;
  auto location = LocateInElf(stubPath, &error);
  if (!location) return Fail(error);
  // The location is printed before the checks, so it shows even when a check then fails.
  std::printf("%s: %s at offset %llu, %llu bytes\n", stubPath.c_str(), kResourceSectionName,
              static_cast<unsigned long long>(location->fileOffset),
              static_cast<unsigned long long>(location->size));
  // Offsets up to and including kChecksumLastOffset count as inside the range.
  if (location->fileOffset <= kChecksumLastOffset) {
    return Fail(stubPath + ": " + kResourceSectionName + " begins inside the integrity range 0.." +
                std::to_string(kChecksumLastOffset));
  }
  if (!LoadExecutableIcon(stubPath, kStubIconWidth)) {
    return Fail(stubPath + ": no 32x32 image in icon group " + std::to_string(kStubIconGroupId));
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: %s section ICON.ico OUT\n"
               "       %s pad STUB OUT\n"
               "       %s check STUB\n",
               kProgram, kProgram, kProgram);
  // Exit code 2 keeps misuse apart from the 1 that Fail returns.
  return 2;
}

}  // namespace
}  // namespace qb

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Each command needs its exact argument count. Any other form falls through to the usage text.
  if (args.size() == 3 && args[0] == "section") return qb::MakeSection(args[1], args[2]);
  if (args.size() == 3 && args[0] == "pad") return qb::MakePadding(args[1], args[2]);
  if (args.size() == 2 && args[0] == "check") return qb::Check(args[1]);
  return qb::Usage();
}
