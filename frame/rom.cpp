#include "frame/rom.h"

#include <cstdio>

#include "platform/host.h"

alignas(64) uint8_t RomArena[kRomArenaSize];

// The first load writes the copier fill into 12 MB of the arena: in 2 MB
// pages a handful of page faults instead of 3,000.

namespace {
struct TLargePages {
  TLargePages() { Host_PreferLargePages(RomArena, kRomArenaSize); }
} const LargePages;
}  // namespace

uint8_t* const ImageBase = RomArena;
uint8_t* RomNext = RomArena;
uint32_t RomLeft = kRomArenaSize;
uint32_t RomReadMax = 0;

void Rom_ResetArena() {
  RomNext = ImageBase;
  RomLeft = kRomArenaSize;
}

uint32_t Rom_NextPow2(uint32_t n) {
  if (n <= 1) return 1;
  if (n > 0x80000000u) return 0;  // does not fit in 32 bits: larger than any arena
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

void Rom_TakeBlock(uint32_t n) {
  uint32_t p = Rom_NextPow2(n);
  if (p != 0 && RomLeft >= p) {
    RomNext += p;
    RomLeft -= p;
  }
}

uint32_t Rom_ArenaLeft() { return RomLeft; }

uint32_t Rom_BytesFrom(const uint8_t* p) {
  if (p < RomArena || p > RomArena + kRomArenaSize) return 0;
  return static_cast<uint32_t>(RomArena + kRomArenaSize - p);
}

void Rom_ReadFile(const std::string& name, TRomFile& file) {
  file.Size = 0;
  file.Mask = 0;
  file.Data = RomNext;
  RomReadMax = RomLeft == 0 ? 0 : Rom_NextPow2(RomLeft + 1) / 2;
  size_t n = 0;
  if (Host_ReadFile(name, RomNext, RomReadMax, n) != HOST_READ_MISSING) {
    file.Size = static_cast<uint32_t>(n);
    file.Mask = Rom_NextPow2(file.Size) - 1;
  }
  Rom_TakeBlock(file.Size);
}
