// The Bandai boards: the FCG / LZ93D50 chip (eight 1 KB CHR banks, a 16 KB
// PRG bank, mirroring, a 16-bit CPU-cycle counter, and the control register
// that drives a serial EEPROM), its boards FCG-2, LZ93D50 and JUMP2 / DATACH,
// the X24C01P and X24C02P EEPROMs, and the Oeka Kids board.
#pragma once

#include <cstdint>

#include "frame/state.h"

struct TFCG3Regs {
  uint8_t CHR[8];      // JUMP2: CHR 0 is the outer-bank register
  uint8_t PRG;
  uint8_t Mirror;
  uint8_t IRQControl;  // bit 0 enable
  uint8_t Latch[2];    // little-endian
  uint8_t EEPROM;      // bit 5 SCL, bit 6 SDA, bit 7 (LZ93D50) or bit 5 (JUMP2) $6000 enable
  uint8_t Counter[2];  // little-endian
};
static_assert(sizeof(TFCG3Regs) == 16);
extern TFCG3Regs FCG3Regs;  // "FCG3"

// Called with each value written to register $xD; empty unless an EEPROM
// is attached.
extern void (*FCG3EEPROMHook)(uint8_t value);

// The EEPROM: its own memory (256 bytes, saved as "EEPR" and as the image's
// battery file) and the line state with the transfer under way ("EEPX").
constexpr uint32_t kEEPROMSize = 256;
struct TEEPROM {
  uint8_t Memory[kEEPROMSize];
  uint8_t Clock, DataIn, DataOut;
  void (*Action)();
  uint8_t Address, Data, Mask, Device;
  uint32_t Size;  // 128 or 256
};
extern TEEPROM EEPROM;

// The file name every DATACH image shares, in the per-user data folder.
constexpr const char* kDatachFileName = "datach_base_cassette.sav";

// Oeka Kids: register bytes ("CART", 3 bytes) and the 32 KB of CHR RAM, the
// board's own memory saved as "OEKA".
struct TOekaKidsRegs {
  uint8_t A13;
  uint8_t Reg;    // bits 1-0 PRG, bit 2 CHR half
  uint8_t Inner;  // bits 1-0
};
extern TOekaKidsRegs OekaKidsRegs;
constexpr uint32_t kOekaKidsRAMSize = 32768;
extern uint8_t OekaKidsRAM[kOekaKidsRAMSize];
