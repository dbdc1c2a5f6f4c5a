// Copier images: the 512-byte block-count header ($AA $BB) with the copier
// machine "MAGICOM" that runs such images, the "GAME DOCTOR SF 3" header
// whose 24 map bytes describe the memory map, split-image part names and the
// fill of unwritten copier ROM.
#pragma once

#include <cstdint>
#include <string>

#include "frame/chip.h"

constexpr uint32_t kCopierHeaderSize = 512;
// The part of the ROM arena that Copier_FillROMArena fills: 12 MB.
constexpr uint32_t kCopierFillSize = 12 * 1024 * 1024;

// Block-count header: word 0 = 8 KB blocks, byte 2 = flags (bit 7 mode 0,
// bit 6 another part follows, bit 5 battery RAM in the $6000-$7FFF windows,
// bit 4 HiROM-style map, bit 3 2 KB battery RAM, bit 2 battery-RAM mask
// modifier), bytes 8-10 = $AA $BB and 4 (5 in a battery file).
extern uint8_t SWCHeader[kCopierHeaderSize];
// "GAME DOCTOR SF 3" header: bytes 0-15 the text, byte 16 battery-RAM type
// ($81 8 KB, $82 2 KB, else 32 KB), bytes 17-40 one map byte per region,
// bytes 41-42 battery-RAM window mask (0 none).
extern uint8_t GD3Header[kCopierHeaderSize];

constexpr uint32_t kGD3MapOffset = 17;
constexpr uint32_t kGD3RAMTypeOffset = 16;
constexpr uint32_t kGD3WindowMaskOffset = 41;

extern TChipRecord MagicomChip;

// Fills the first kCopierFillSize bytes of the ROM arena with FF FF 00 00;
// a smaller count fills only that start of it (rounded up to whole patterns).
void Copier_FillROMArena(uint32_t bytes = kCopierFillSize);
// The same fill in a block that stands for the start of the arena (bytes: a
// multiple of 4).
void Copier_FillBlock(uint8_t* block, uint32_t bytes);
// The next part of an extension-numbered split image: increments the
// character after the first "." of the file name (after the last "/").
// False, name unchanged, when there is no such character.
bool Copier_NextPartName(std::string& name);
// The next part of a stem-numbered split image: with an 8-character stem
// and an extension of at most 3 characters (or none), increments the stem's
// eighth character. False, name unchanged, otherwise.
bool Copier_NextPartStem(std::string& name);
// The largest of the 24 map bytes that is at most $3F, 0 when none.
uint8_t Copier_MaxMapCode(const uint8_t* mapBytes);
// Builds the memory map and battery-RAM windows from a "GAME DOCTOR SF 3"
// header (the ROM data follows the header in the arena at CartImage.Data).
void Copier_ApplyHeaderMap(const uint8_t* header);
// Default map bytes of a "GAME DOCTOR SF 3" header by board code; bytes 0-16
// are not touched.
void Copier_DefaultHeader(uint8_t boardCode, uint8_t* header);

void Magicom_Start();
void Magicom_Stop();
