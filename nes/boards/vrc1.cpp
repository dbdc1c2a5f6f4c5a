// VRC1: three 8 KB PRG banks ($E000 fixed to bank 15), two 4 KB CHR banks
// whose bit 4 comes from the control register, and mirroring. Saved as
// "VRC1" (6 bytes).
#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/vrc.h"
#include "nes/nes_mapper.h"

TVRC1Regs VRC1Regs;

namespace {

// Declared ahead because the save block names ApplyAll as its after-load routine.
void ApplyAll();

constinit TStateBlock Block = State_Block("VRC1", &VRC1Regs, sizeof(VRC1Regs), ApplyAll);

// Register i maps 8 KB at $8000 + $2000 * i, and only its low 4 bits count, so $13 selects bank 3.
void MapPRG(uint32_t i) { NES_MapPRG((VRC1Regs.PRG[i] & 0x0Fu) * 0x2000u, 0x80 + 0x20 * i, 0x20); }

void ApplyCHR() {
  // Control bit 1 (bit 2 for the second window) becomes bank bit 4. For example, Control = 2 and
  // CHR0 = 5 map 4 KB bank 21 at PPU $0000.
  NES_MapCHR((((VRC1Regs.Control >> 1) & 1) * 16u + (VRC1Regs.CHR0 & 0x0F)) * 0x1000u, 0, 4);
  NES_MapCHR((((VRC1Regs.Control >> 2) & 1) * 16u + (VRC1Regs.CHR1 & 0x0F)) * 0x1000u, 4, 4);
}

void ApplyAll() {
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  // The last 8 KB window is always bank 15, and no register changes it.
  NES_MapPRG(15u * 0x2000u, 0xE0, 0x20);
  ApplyCHR();
  NESMirrorHook();
}

void Mirror() {
  if (VRC1Regs.Control & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void WritePRG0(uint32_t) { VRC1Regs.PRG[0] = DataBus; MapPRG(0); }
void WritePRG1(uint32_t) { VRC1Regs.PRG[1] = DataBus; MapPRG(1); }
void WritePRG2(uint32_t) { VRC1Regs.PRG[2] = DataBus; MapPRG(2); }
// One register holds both the CHR high bits and mirroring, so a write re-applies both.
void WriteControl(uint32_t) {
  VRC1Regs.Control = DataBus;
  ApplyCHR();
  NESMirrorHook();
}
void WriteCHR0(uint32_t) { VRC1Regs.CHR0 = DataBus; ApplyCHR(); }
void WriteCHR1(uint32_t) { VRC1Regs.CHR1 = DataBus; ApplyCHR(); }

void Attach() {
  VRC1Regs = TVRC1Regs{};
  Bus_SetHandlers(0x80, 0x8F, nullptr, WritePRG0);
  Bus_SetHandlers(0x90, 0x9F, nullptr, WriteControl);
  Bus_SetHandlers(0xA0, 0xAF, nullptr, WritePRG1);
  // Writes to the $B000 and $D000 ranges are ignored.
  Bus_SetHandlers(0xB0, 0xBF, nullptr, Bus_NoWrite);
  Bus_SetHandlers(0xC0, 0xCF, nullptr, WritePRG2);
  Bus_SetHandlers(0xD0, 0xDF, nullptr, Bus_NoWrite);
  Bus_SetHandlers(0xE0, 0xEF, nullptr, WriteCHR0);
  Bus_SetHandlers(0xF0, 0xFF, nullptr, WriteCHR1);
  NESMirrorHook = Mirror;
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord VRC1Chip = Chip_Record("Konami VRC", Attach, nullptr, ApplyAll);
