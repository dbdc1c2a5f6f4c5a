// Taito X1-005: 8 KB PRG banks ($E000 fixed to bank 31), 2 KB and 1 KB CHR
// banks, registers in page $7E and 128 bytes of RAM in page $7F opened by
// $A3 in the enable register. Two boards: X105 with ordinary mirroring, and
// the FM board whose CHR register bit 7 picks each nametable. Saved as
// "X105" (139 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/taito.h"
#include "nes/nes_mapper.h"

TX1005Regs X1005Regs;

namespace {

bool FMBoard = false;

void ApplyAll();

constinit TStateBlock Block = State_Block("X105", &X1005Regs, sizeof(X1005Regs), ApplyAll);

void MapPRG(uint32_t i) { NES_MapPRG((X1005Regs.PRG[i] & 0x1Fu) * 0x2000u, 0x80 + 0x20 * i, 0x20); }

// FM board: nametable page of PPU pages 8-15 from bit 7 of the CHR register.
void SetNametables(uint32_t reg) {
  static const uint8_t kFirst[6] = {8, 10, 12, 13, 14, 15};
  static const uint8_t kCount[6] = {2, 2, 1, 1, 1, 1};
  uint32_t slot = kFirst[reg];
  for (uint32_t i = 0; i < kCount[reg]; i++) {
    uint8_t* p = (X1005Regs.CHR[reg] & 0x80) ? NESNametableB : NESNametableA;
    NES_SetCHRPagePointer(slot, p);
  }
}

void MapCHR(uint32_t reg) {
  if (FMBoard) SetNametables(reg);
  if (reg < 2)
    NES_MapCHR((X1005Regs.CHR[reg] & 0xFEu) * 1024u, reg * 2, 2);
  else
    NES_MapCHR(X1005Regs.CHR[reg] * 1024u, reg + 2, 1);
}

void ApplyAll() {
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  NES_MapPRG(31u * 0x2000u, 0xE0, 0x20);
  for (uint32_t r = 0; r < 6; r++) MapCHR(r);
  NESMirrorHook();
}

void Mirror() {
  if (X1005Regs.Mirror & 1)
    NES_MirrorVertical();
  else
    NES_MirrorHorizontal();
}

void WriteRegister(uint32_t address) {
  const uint32_t r = address & 0x0F;
  if (r < 6) {
    X1005Regs.CHR[r] = DataBus;
    MapCHR(r);
  } else if (r < 8) {
    X1005Regs.Mirror = DataBus;
    NESMirrorHook();
  } else if (r < 10) {
    X1005Regs.RAMEnable = DataBus;
  } else {
    const uint32_t i = (r - 10) >> 1;
    X1005Regs.PRG[i] = DataBus;
    MapPRG(i);
  }
}

void RAMRead(uint32_t address) {
  if (X1005Regs.RAMEnable == 0xA3)
    DataBus = X1005Regs.RAM[address & 0x7F];
  else
    Bus_OpenBusRead(address);
}

void RAMWrite(uint32_t address) {
  if (X1005Regs.RAMEnable == 0xA3) X1005Regs.RAM[address & 0x7F] = DataBus;
}

void Attach(bool fm) {
  FMBoard = fm;
  std::memset(&X1005Regs, 0, sizeof(X1005Regs));
  for (uint8_t& p : X1005Regs.PRG) p = 0x1F;
  Bus_SetHandlers(0x7F, 0x7F, RAMRead, RAMWrite);
  State_RegisterBlock(Block);
  Bus_SetHandlers(0x7E, 0x7E, nullptr, WriteRegister);
  NESMirrorHook = fm ? NES_NoHook : Mirror;
}

void AttachX105() { Attach(false); }
void AttachFM() { Attach(true); }

}  // namespace

constinit TChipRecord X1005Chip80 = Chip_Record("Taito X1-005", AttachX105, nullptr, ApplyAll);
constinit TChipRecord X1005Chip207 = Chip_Record("Taito X1-005", AttachFM, nullptr, ApplyAll);
