// The Game Boy cartridge controllers: the cartridge RAM module
// "SRAM", the shared bank routines, and one module per controller: "MBC1",
// "MBC2", "MBC3", "MBC5", "MBC6", "MBC7", "MMMO1", "Camera", "TAMA5",
// "HUC1" and "HUC3". Each owns the write handlers of $0000-$7FFF and the
// handlers of $A000-$BFFF, remaps the switchable ROM bank through
// MBC_MapBank0/1 and registers one state block. MBC2 (its 512 RAM cells)
// and MBC3 (its seven clock bytes, which do not run) keep a ".mbc" file
// beside the image when the cartridge has a battery.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord DMGRAMChip;  // "SRAM"
extern TChipRecord MBC1Chip, MBC2Chip, MBC3Chip, MBC5Chip, MBC6Chip, MBC7Chip, MMMO1Chip,
    CameraChip, TAMA5Chip, HUC1Chip, HUC3Chip;

// The controller module of a cartridge type byte ($147), or nullptr.
TChipRecord* DMG_ControllerFor(uint8_t cartType);

// Map the 16 KB ROM bank (bank and 127) at $0000-$3FFF or $4000-$7FFF.
void MBC_MapBank0(uint32_t bank);
void MBC_MapBank1(uint32_t bank);

// The controllers' register blocks, for tests and the debugger: the shared
// block of MBC1/MBC5/MBC6/MBC7, MBC2's 516 bytes, MBC3's 11 bytes.
extern uint8_t MBCRegisters[4];
extern uint8_t MBC2Block[516];
extern uint8_t MBC3Block[11];
