// The e-book payload: the one contract between the compiler and every e-book.
//
//   +----------------------+----------------------------+---------------------+
//   | stub (viewer binary) | directory stream           | trailer (6 bytes)   |
//   +----------------------+----------------------------+---------------------+
//   0                      payloadBase                  end - 6
//
//   trailer:  payloadBase DWORD | magic WORD 0x484B (bytes 4B 48)
//
// The directory stream is the archive serialisation of the root directory
// (see update_dir.h); docs/payload-format.md draws it byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

constexpr size_t kTrailerSize = 6;
constexpr uint16_t kPayloadMagic = 0x484B;

// Group types.
constexpr uint16_t kContentGroup = 349;  // one packed block per file
constexpr uint16_t kInfoGroup = 350;     // page list, settings, texts

// Items of the info group.
enum InfoItem : uint16_t {
  kInfoPageList = 2,
  kInfoSettings = 3,
  kInfoReserved4 = 4,
  kInfoReserved5 = 5,
  kInfoTitle = 6,
  kInfoAuthor = 7,
  kInfoCopyright = 8,
  kInfoUrl = 9,
  kInfoEmail = 10,
  kInfoAboutText = 12,
  kInfoMarker = 14,
  kInfoSplash = 15,
  kInfoReserved16 = 16,
  kInfoBuildDate = 17,
  kInfoReplacements = 18,
  kInfoSearchIndex = 19,  // the trigram index of the searchable pages
};

// The directory stream around its items' data (docs/payload-format.md): the
// root's id and count, two groups with their tags, types and counts, and
// the longer tag of the first item, with room to spare; and each item's
// tag, id and size.
constexpr uint64_t kDirectoryFixedBytes = 64;
constexpr uint64_t kItemHeaderBytes = 2 + 2 + 4;

// The most bytes a payload takes whose itemCount items hold itemBytes of
// data, trailer included.
constexpr uint64_t PayloadSizeBound(uint64_t itemBytes, uint64_t itemCount) {
  return kDirectoryFixedBytes + kTrailerSize + itemBytes + itemCount * kItemHeaderBytes;
}

// Packed block: unpackedSize DWORD | method BYTE | stream.
constexpr size_t kPackedHeaderSize = 5;
enum PackMethod : uint8_t { kMethodZlib = 0, kMethodBzip2 = 1 };

// Page-list record: name, NUL, entry id, page flag, reserved, searchable.
constexpr size_t kPageRecordFixedSize = 17;

// Settings record: 39 DWORDs.
constexpr size_t kSettingsSize = 156;

// The integrity value covers offsets 0..kChecksumLastOffset inclusive.
constexpr uint64_t kChecksumLastOffset = 250000;

}  // namespace qb
