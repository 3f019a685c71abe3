// A stand-in for the viewer: a small program made into a stub by
// qb_add_stub. Run as a program it reads the icon from its own file, as the
// viewer does for its window icon, and prints its size and a hash of its
// pixels (FNV-1a over R, G, B, A, top row first).
#include <cstdint>
#include <cstdio>

#include "common/resources/executable_icon.h"

int main() {
  auto icon = qb::LoadExecutableIcon("/proc/self/exe");
  if (!icon) {
    std::puts("no icon");
    return 1;
  }
  uint32_t hash = 2166136261u;
  for (uint8_t c : icon->rgba) hash = (hash ^ c) * 16777619u;
  std::printf("icon %dx%d %08x\n", icon->width, icon->height, static_cast<unsigned>(hash));
  return 0;
}
