// The ROM arena: one 32 MB block that receives the loaded image at its start
// and hands out further power-of-two pieces behind it.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kRomArenaSize = 0x2000000;

struct TRomFile {
  uint32_t Size;
  uint32_t Mask;
  uint8_t* Data;
};

extern uint8_t RomArena[kRomArenaSize];
extern uint8_t* const ImageBase;
extern uint8_t* RomNext;
extern uint32_t RomLeft;
extern uint32_t RomReadMax;

void Rom_ResetArena();
uint32_t Rom_NextPow2(uint32_t n);
void Rom_TakeBlock(uint32_t n);
uint32_t Rom_ArenaLeft();
// Reads at most the largest power of two that still fits; a missing file
// gives Size 0 and takes a 1-byte block.
void Rom_ReadFile(const std::string& name, TRomFile& file);
// Bytes of the arena from p to its end (0 when p lies outside).
uint32_t Rom_BytesFrom(const uint8_t* p);
