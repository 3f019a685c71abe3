// The settings record (info item 3): 39 little-endian DWORDs, 156 bytes.
// Fields not named here are reserved and written as 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/payload/payload_format.h"

namespace qb {

struct EBookSettings {
  uint32_t showAboutOnStart = 0;   // offset 0
  uint32_t startMaximized = 0;     // 4
  uint32_t startFullScreen = 0;    // 8
  uint32_t alwaysOnTop = 0;        // 12
  uint32_t showToolbar = 0;        // 16
  uint32_t btnHome = 0;            // 36
  uint32_t btnPrevNext = 0;        // 40
  uint32_t btnBackForward = 0;     // 44
  uint32_t btnStop = 0;            // 48
  uint32_t btnCopy = 0;            // 52
  uint32_t btnSearch = 0;          // 56
  uint32_t btnFullScreen = 0;      // 60
  uint32_t btnFontSize = 0;        // 64
  uint32_t btnPrint = 0;           // 68
  uint32_t btnAbout = 0;           // 72
  uint32_t btnExit = 0;            // 76
  uint32_t buildTimeLow = 0;       // 84
  uint32_t buildTimeHigh = 0;      // 88
  uint32_t integrateHelp = 0;      // 108
  uint32_t bannerEnum = 0;         // 112
  uint32_t bannerCid = 0;          // 116
  uint32_t stubCrc = 0;            // 120
  uint32_t windowWidth = 0;        // 124
  uint32_t windowHeight = 0;       // 128
  uint32_t startOnLastPage = 0;    // 132
  uint32_t extractFromMemory = 0;  // 140
  uint32_t showMenu = 0;           // 148

  std::array<uint8_t, kSettingsSize> Encode() const;
  // Fills the fields from the first min(size, 156) bytes; the fields beyond
  // a short record keep their values.
  void Decode(const uint8_t* bytes, size_t size);
  // The settings an info item of size bytes holds. A short item fills only
  // its own bytes (a field it cuts short keeps the bytes it has); the rest
  // stays zero.
  static EBookSettings FromItem(const uint8_t* bytes, size_t size);
};

// The build moment as the record keeps it: local date and time as a count of
// 100-nanosecond intervals since 1601-01-01 (local time, not UTC).
uint64_t LocalFileTimeNow();
// The same for a moment given in seconds and nanoseconds since 1970-01-01
// 00:00:00 UTC, at or after that moment.
uint64_t LocalFileTime(int64_t seconds, long nanoseconds);

}  // namespace qb
