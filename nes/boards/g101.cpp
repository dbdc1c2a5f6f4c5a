// Irem G-101: two 8 KB PRG banks with a mode that swaps $8000 and $C000,
// eight 1 KB CHR banks, mirroring. Battery RAM at $6000-$7FFF as the loader
// set it up. Saved as "G101" (11 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/irem.h"
#include "nes/nes_mapper.h"

TG101Regs G101Regs;

namespace {

void ApplyAll();

// After a load, ApplyAll restores PRG, CHR and mirroring from the 11 restored bytes.
constinit TStateBlock Block = State_Block("G101", &G101Regs, sizeof(G101Regs), ApplyAll);

// Control bit 1 swaps the windows of PRG0 and fixed bank 30. With the bit set, PRG0 sits at $C000
// and bank 30 at $8000. PRG1 stays at $A000 and bank 31 at $E000.
void ApplyPRG() {
  const bool swap = (G101Regs.Control & 2) != 0;
  NES_MapPRG((G101Regs.PRG0 & 0x1Fu) * 0x2000u, swap ? 0xC0 : 0x80, 0x20);
  NES_MapPRG((G101Regs.PRG1 & 0x1Fu) * 0x2000u, 0xA0, 0x20);
  NES_MapPRG(30u * 0x2000u, swap ? 0x80 : 0xC0, 0x20);
  NES_MapPRG(31u * 0x2000u, 0xE0, 0x20);
}

void ApplyAll() {
  ApplyPRG();
  for (uint32_t n = 0; n < 8; n++) NES_MapCHR(G101Regs.CHR[n] * 1024u, n, 1);
  NESMirrorHook();
}

void Mirror() {
  if (G101Regs.Control & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void WritePRG0(uint32_t) {
  G101Regs.PRG0 = DataBus;
  // Only PRG0's window is remapped, and the current Control bit 1 decides whether it is $8000 or
  // $C000.
  NES_MapPRG((G101Regs.PRG0 & 0x1Fu) * 0x2000u, (G101Regs.Control & 2) ? 0xC0 : 0x80, 0x20);
}
void WriteControl(uint32_t) {
  G101Regs.Control = DataBus;
  // Both windows move with the swap bit, so every PRG window is remapped, not just the one
  // written.
  ApplyPRG();
  NESMirrorHook();
}
void WritePRG1(uint32_t) {
  G101Regs.PRG1 = DataBus;
  NES_MapPRG((G101Regs.PRG1 & 0x1Fu) * 0x2000u, 0xA0, 0x20);
}
void WriteCHR(uint32_t address) {
  // The low three address bits pick the 1 KB CHR slot, so a write to $B005 sets CHR[5].
  G101Regs.CHR[address & 7] = DataBus;
  NES_MapCHR(DataBus * 1024u, address & 7, 1);
}

void Attach() {
  // Every register starts at 0xFF except Control. Control 0 means vertical mirroring and no PRG
  // swap.
  std::memset(&G101Regs, 0xFF, sizeof(G101Regs));
  G101Regs.Control = 0;
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  Bus_SetHandlers(0x80, 0x8F, nullptr, WritePRG0);
  Bus_SetHandlers(0x90, 0x9F, nullptr, WriteControl);
  Bus_SetHandlers(0xA0, 0xAF, nullptr, WritePRG1);
  Bus_SetHandlers(0xB0, 0xBF, nullptr, WriteCHR);
  // Writes to $C000-$FFFF are ignored.
  Bus_SetHandlers(0xC0, 0xFF, nullptr, Bus_NoWrite);
  NESMirrorHook = Mirror;
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord G101Chip = Chip_Record("Irem G-101", Attach, nullptr, ApplyAll);
