// Super FX cartridges: the modules "MARIO", "GSU1" and "GSU2" and the
// memory map each one gives the S-CPU.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord MARIOChip;
extern TChipRecord GSU1Chip;
extern TChipRecord GSU2Chip;

void SFC_MARIO_Attach();
void SFC_GSU1_Attach();
void SFC_GSU2_Attach();
// Banks $40-$7F and $C0-$FF as linear 64 KB banks of the ROM.
void SFC_GSU_MapLinearROM();
// $6000-$7FFF of banks $00-$3F and $80-$BF reach the first 8 KB of the RAM.
void SFC_GSU_InstallRAMWindow();
void SFC_GSU_RAMWindowRead(uint32_t address);
void SFC_GSU_RAMWindowWrite(uint32_t address);

extern const uint8_t GSUMapMARIO[24];
extern const uint8_t GSUMapGSU1[24];
extern const uint8_t GSUMapGSU2[24];
