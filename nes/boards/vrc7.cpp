// VRC7: three 8 KB PRG banks ($E000 fixed to bank 63), eight 1 KB CHR
// banks, mirroring and the VRC IRQ counter; its sound ports are ignored.
// Registers are told apart by address bit 4 or 3 (A0) only. Battery RAM at
// $6000-$7FFF as the loader set it up. Saved as "VRC7" (17 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/vrc.h"
#include "nes/nes_mapper.h"

TVRC7Regs VRC7Regs;

namespace {

void ApplyAll();

constinit TStateBlock Block = State_Block("VRC7", &VRC7Regs, sizeof(VRC7Regs), ApplyAll);

void MapPRG(uint32_t i) { NES_MapPRG((VRC7Regs.PRG[i] & 0x3Fu) * 0x2000u, 0x80 + 0x20 * i, 0x20); }

void ApplyAll() {
  VRCIRQ = &VRC7Regs.IRQ;
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  NES_MapPRG(63u * 0x2000u, 0xE0, 0x20);
  for (uint32_t n = 0; n < 8; n++) NES_MapCHR(VRC7Regs.CHR[n] * 1024u, n, 1);
  NESMirrorHook();
  NESCPUCycleHook = VRC_IRQArm;
}

void Mirror() { NES_MirrorVHAB(VRC7Regs.Mirror); }

void Write(uint32_t address) {
  const uint8_t v = DataBus;
  const uint32_t index = VRC_RegisterIndexA0(address);
  switch (index) {
    case 0: case 1: case 2:
      VRC7Regs.PRG[index] = v;
      MapPRG(index);
      break;
    case 3:
      break;  // sound ports
    case 12:
      VRC7Regs.Mirror = v;
      NESMirrorHook();
      break;
    case 13: VRC7Regs.IRQ.Latch = v; break;
    case 14: VRC_IRQWriteControl(v); break;
    case 15: VRC_IRQAcknowledge(); break;
    default: {  // 4-11: CHR 0-7
      const uint32_t n = index - 4;
      VRC7Regs.CHR[n] = v;
      NES_MapCHR(v * 1024u, n, 1);
      break;
    }
  }
}

void Attach(uint8_t wiring) {
  std::memset(&VRC7Regs, 0, sizeof(VRC7Regs));
  VRC_AttachBoard(VRC7Regs.IRQ, Write, Mirror, Block, wiring);
}

void Attach85() { Attach(0x04); }
void AttachNINA1() { Attach(0x03); }

}  // namespace

constinit TChipRecord VRC7Chip85 = Chip_Record("Konami VRCVII", Attach85, nullptr, ApplyAll);
constinit TChipRecord VRC7ChipNINA1 = Chip_Record("Konami VRCVII", AttachNINA1, nullptr, ApplyAll);
