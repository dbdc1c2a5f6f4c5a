// VRC3: a 16 KB PRG bank at $8000 ($C000 fixed to bank 15) and a CPU-cycle
// IRQ counter of 16 bits, or of 8 bits whose high byte stands still. Battery
// RAM at $6000-$7FFF as the loader set it up; mirroring and CHR stay the
// loader's. Saved as "VRC3" (6 bytes).
#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/vrc.h"
#include "nes/nes_mapper.h"

TVRC3Regs VRC3Regs;

namespace {

void ApplyAll();

constinit TStateBlock Block = State_Block("VRC3", &VRC3Regs, sizeof(VRC3Regs), ApplyAll);

void Tick16() {
  if (++VRC3Regs.Counter[0] == 0 && ++VRC3Regs.Counter[1] == 0) {
    VRC3Regs.Counter[0] = VRC3Regs.Latch[0];
    VRC3Regs.Counter[1] = VRC3Regs.Latch[1];
    NESIRQLine |= 1;
  }
}

void Tick8() {
  if (++VRC3Regs.Counter[0] == 0) {
    VRC3Regs.Counter[0] = VRC3Regs.Latch[0];
    NESIRQLine |= 1;
  }
}

void Arm() {
  if ((VRC3Regs.Control & 2) == 0) {
    NESCPUCycleHook = NES_NoHook;
    return;
  }
  NESCPUCycleHook = (VRC3Regs.Control & 4) ? Tick8 : Tick16;
  NESCPUCycleHook();
}

void ApplyAll() {
  NESCPUCycleHook = Arm;
  NES_MapPRG((VRC3Regs.PRG & 0x0Fu) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(15u * 0x4000u, 0xC0, 0x40);
}

void WriteLatch(uint32_t address) {
  const uint32_t shift = ((address >> 12) & 3) * 4;  // $8000-$B000: nibbles 0-3
  uint32_t latch = VRC3Regs.Latch[0] | (VRC3Regs.Latch[1] << 8);
  latch = (latch & ~(0xFu << shift)) | ((DataBus & 0x0Fu) << shift);
  VRC3Regs.Latch[0] = static_cast<uint8_t>(latch);
  VRC3Regs.Latch[1] = static_cast<uint8_t>(latch >> 8);
}

void WriteControl(uint32_t) {
  VRC3Regs.Control = DataBus;
  if (DataBus & 2) {
    VRC3Regs.Counter[0] = VRC3Regs.Latch[0];
    VRC3Regs.Counter[1] = VRC3Regs.Latch[1];
  }
  NESIRQLine &= 0xFE;
  NESCPUCycleHook = Arm;
}

void WriteAcknowledge(uint32_t) {
  VRC3Regs.Control = static_cast<uint8_t>((VRC3Regs.Control & ~2) | ((VRC3Regs.Control & 1) << 1));
  NESIRQLine &= 0xFE;
  NESCPUCycleHook = Arm;
}

void WritePRG(uint32_t) {
  VRC3Regs.PRG = DataBus;
  NES_MapPRG((VRC3Regs.PRG & 0x0Fu) * 0x4000u, 0x80, 0x40);
}

void Attach() {
  VRC3Regs = TVRC3Regs{};
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  Bus_SetHandlers(0x80, 0xBF, nullptr, WriteLatch);
  Bus_SetHandlers(0xC0, 0xCF, nullptr, WriteControl);
  Bus_SetHandlers(0xD0, 0xDF, nullptr, WriteAcknowledge);
  Bus_SetHandlers(0xE0, 0xEF, nullptr, Bus_NoWrite);
  Bus_SetHandlers(0xF0, 0xFF, nullptr, WritePRG);
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord VRC3Chip = Chip_Record("Konami VRCIII", Attach, nullptr, ApplyAll);
