// Super Famicom cartridge set-up of a plain image: Satellaview memory packs,
// battery RAM, the ROM map by the header's map mode, the coprocessor the
// cartridge type names, mirroring to the power-of-two span, the cleaned
// title and the DSP firmware choice.
#pragma once

#include <cstdint>
#include <string>

#include "frame/common.h"

// The Satellaview base cartridge; empty means ProgramFolder + "sfc/bsx.sfc".
extern std::string BSXBasePath;

// Works from SFCHeaderCopy and HeaderOffset, which the loader has set.
void SFC_SetupCartridge();
// The 48 bytes at that offset of the file data look like a memory-pack header.
bool BSX_IsPackHeader(uint32_t offset);
// Loads the base cartridge in place of a memory pack.
void BSX_LoadBase();
void SFC_ChooseDSPFirmware();
// Up to count bytes, stopping before a zero byte; bytes below $20 or from
// $80 up become "_"; trailing blanks are dropped.
void GamePak_CleanTitle(TShortStr& out, const uint8_t* source, int count);
// Fills [size, span) by copying forward from image + span / 2, so the last
// part of the image repeats. Never writes past the ROM arena.
void GamePak_MirrorTail(uint8_t* image, uint32_t size, uint32_t span);
// An image below 32 KB repeats from its start to fill 32 KB.
void GamePak_RepeatImage(uint8_t* image, uint32_t size, uint32_t span);
