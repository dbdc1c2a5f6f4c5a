// Bandai FCG / LZ93D50 chip and its boards:
//   "Bandai FCG-2" (iNES 16): registers at $6000-$7FFF;
//   "Bandai LZ93D50" (iNES 159): registers at $8000-$FFFF, EEPROM or battery
//     RAM at $6000-$7FFF while $xD bit 7 is set;
//   JUMP2 "Bandai LZ93D50" (iNES 153) and "Bandai DATACH" (iNES 157): CHR
//     RAM, an outer PRG bit in CHR register 0, $6000-$7FFF while bit 5 is set.
// Saved as "FCG3" (16 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/folders.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/boards/bandai.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"

TFCG3Regs FCG3Regs;
void (*FCG3EEPROMHook)(uint8_t value) = nullptr;

namespace {

bool Jump2 = false;

void NoEEPROM(uint8_t) {}

void Count() {
  uint16_t c = static_cast<uint16_t>(FCG3Regs.Counter[0] | (FCG3Regs.Counter[1] << 8));
  c--;
  FCG3Regs.Counter[0] = static_cast<uint8_t>(c);
  FCG3Regs.Counter[1] = static_cast<uint8_t>(c >> 8);
  if (c == 0) NESIRQLine |= 1;
}

void Start() {
  if ((FCG3Regs.IRQControl & 1) == 0) {
    NESCPUCycleHook = NES_NoHook;
    return;
  }
  NESCPUCycleHook = Count;
  Count();
}

void Mirror() { NES_MirrorVHAB(FCG3Regs.Mirror); }

void ApplyPRG() {
  if (Jump2) {
    const uint32_t outer = (FCG3Regs.CHR[0] & 1u) << 4;
    NES_MapPRG(((FCG3Regs.PRG & 0x0Fu) | outer) * 0x4000u, 0x80, 0x40);
    NES_MapPRG((0x0Fu | outer) * 0x4000u, 0xC0, 0x40);
  } else {
    NES_MapPRG((FCG3Regs.PRG & 0x3Fu) * 0x4000u, 0x80, 0x40);
    NES_MapPRG(0x3Fu * 0x4000u, 0xC0, 0x40);
  }
}

void ApplyAll() {
  ApplyPRG();
  if (!Jump2)
    for (uint32_t n = 0; n < 8; n++) NES_MapCHR(FCG3Regs.CHR[n] * 1024u, n, 1);
  NESMirrorHook();
  NESCPUCycleHook = Start;
}

constinit TStateBlock Block = State_Block("FCG3", &FCG3Regs, sizeof(FCG3Regs), ApplyAll);

void Write(uint32_t address) {
  const uint8_t v = DataBus;
  const uint32_t r = address & 0x0F;
  if (r < 8) {
    FCG3Regs.CHR[r] = v;
    if (!Jump2)
      NES_MapCHR(v * 1024u, r, 1);
    else if (r == 0)
      ApplyPRG();
    return;
  }
  switch (r) {
    case 8:
      FCG3Regs.PRG = v;
      ApplyPRG();
      break;
    case 9:
      FCG3Regs.Mirror = v;
      NESMirrorHook();
      break;
    case 10:
      FCG3Regs.IRQControl = v;
      std::memcpy(FCG3Regs.Counter, FCG3Regs.Latch, 2);
      NESCPUCycleHook = Start;
      NESIRQLine &= 0xFE;
      break;
    case 11: FCG3Regs.Latch[0] = v; break;
    case 12: FCG3Regs.Latch[1] = v; break;
    case 13:
      FCG3Regs.EEPROM = v;
      FCG3EEPROMHook(v);
      break;
    default: break;
  }
}

uint8_t RAMEnableBit() { return Jump2 ? 0x20 : 0x80; }

void RAMRead(uint32_t address) {
  if (FCG3Regs.EEPROM & RAMEnableBit())
    SRAMReadHandler(address & 0x1FFF);
  else
    Bus_OpenBusRead(address);
}

void RAMWrite(uint32_t address) {
  if (FCG3Regs.EEPROM & RAMEnableBit()) SRAMWriteHandler(address & 0x1FFF);
}

void AttachChip(bool jump2) {
  Jump2 = jump2;
  std::memset(&FCG3Regs, 0, sizeof(FCG3Regs));
  FCG3EEPROMHook = NoEEPROM;
  NESMirrorHook = Mirror;
  State_RegisterBlock(Block);
}

void AttachFCG2() {
  AttachChip(false);
  Bus_SetHandlers(0x60, 0x7F, nullptr, Write);
}

void AttachLZ93D50() {
  AttachChip(false);
  Bus_SetHandlers(0x60, 0x7F, RAMRead, RAMWrite);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
}

void AttachJUMP2() {
  AttachChip(true);
  Bus_SetHandlers(0x60, 0x7F, RAMRead, RAMWrite);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
  SRAM_SetSize(3);
}

// Every DATACH image shares one EEPROM file, kept in the per-user data
// folder (never the working directory).
void AttachDATACH() {
  RAMFile.Name = UserFolder + kDatachFileName;
  AttachChip(true);
  Bus_SetHandlers(0x60, 0x7F, RAMRead, RAMWrite);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
}

}  // namespace

constinit TChipRecord FCG2Chip = Chip_Record("Bandai FCG-2", AttachFCG2, nullptr, ApplyAll);
constinit TChipRecord LZ93D50Chip = Chip_Record("Bandai LZ93D50", AttachLZ93D50, nullptr, ApplyAll);
constinit TChipRecord JUMP2Chip = Chip_Record("Bandai LZ93D50", AttachJUMP2, nullptr, ApplyAll);
constinit TChipRecord DATACHChip = Chip_Record("Bandai DATACH", AttachDATACH, nullptr, ApplyAll);
