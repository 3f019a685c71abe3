// The resource section of an executable, in the PE/COFF resource format, as
// the viewer stub carries its icons. One place names every size and id.
//
// A resource section is a tree of three levels (type, name, language):
//
//   directory (16 bytes)      .. 12: NumberOfNamedEntries WORD | 14: NumberOfIdEntries WORD
//   entry (8 bytes, follows)  0: Id WORD (2 bytes unused) | 4: OffsetToData DWORD
//                             OffsetToData with kSubdirectoryFlag: a subdirectory at
//                             (OffsetToData & ~flag) from the section start; without
//                             it: a data entry at OffsetToData.
//   data entry (16 bytes)     0: OffsetToData DWORD (an RVA) | 4: Size DWORD | 8: CodePage | 12: 0
//
// Named entries come before id entries in every directory.
//
// A data RVA v lies at section offset v - VirtualAddress. PE files give the
// section's VirtualAddress in its section header. Our ELF stubs carry the tree
// in a non-allocated section named ".rsrc" that is never mapped, so their
// convention is VirtualAddress 0: every RVA in it is a plain offset from the
// start of the section.
//
// Icon resources:
//
//   type 14 (group icon), id 206 -> language -> data: GRPICONDIR
//     GRPICONDIR (6 bytes)        0: 0 WORD | 2: type 1 WORD | 4: idCount WORD
//     GRPICONDIRENTRY (14 bytes)  0: bWidth | 1: bHeight | 2: bColorCount | 3: 0 |
//                                 4: wPlanes WORD | 6: wBitCount WORD |
//                                 8: dwBytesInRes DWORD | 12: nID WORD
//   type 3 (icon), id nID -> language -> data: the image as a DIB
//     BITMAPINFOHEADER (40 bytes), palette, colour bits, AND mask; the
//     header's height counts both halves (twice the icon's height).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

constexpr char kResourceSectionName[] = ".rsrc";

constexpr size_t kResourceDirectorySize = 16;
constexpr size_t kResourceDirNamedCountOffset = 12;
constexpr size_t kResourceDirIdCountOffset = 14;
constexpr size_t kResourceEntrySize = 8;
constexpr size_t kResourceDataEntrySize = 16;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;

constexpr uint16_t kResourceTypeIcon = 3;
constexpr uint16_t kResourceTypeGroupIcon = 14;
// The language of every resource we write: US English.
constexpr uint16_t kResourceLanguage = 0x0409;

constexpr uint32_t kElfResourceVirtualAddress = 0;

// The icon group of the viewer stub and the icon that the viewer shows and
// the compiler replaces: 32 wide, stored as a 32x64 DIB of 8 bits per pixel.
constexpr uint16_t kStubIconGroupId = 206;
constexpr uint8_t kStubIconWidth = 32;
constexpr int kStubDibWidth = 32;
constexpr int kStubDibHeight = 64;
constexpr int kStubDibBitCount = 8;

constexpr size_t kGroupIconDirSize = 6;
constexpr size_t kGroupIconEntrySize = 14;

// .ico files: ICONDIR (6 bytes, idCount WORD at 4), then idCount 16-byte
// ICONDIRENTRY records: 0: bWidth | 1: bHeight | 2: bColorCount | 3: 0 |
// 4: wPlanes WORD | 6: wBitCount WORD | 8: dwBytesInRes DWORD |
// 12: dwImageOffset DWORD.
constexpr size_t kIcoDirSize = 6;
constexpr size_t kIcoEntrySize = 16;

constexpr size_t kBitmapInfoHeaderSize = 40;

}  // namespace qb
