// VRC6: a 16 KB PRG bank at $8000, an 8 KB bank at $C000 ($E000 fixed to
// bank 31), eight 1 KB CHR banks, mirroring and the VRC IRQ counter. Its
// sound registers are stored only. Battery RAM at $6000-$7FFF as the loader
// set it up. Saved as "VRC6" (26 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/vrc.h"
#include "nes/nes_mapper.h"

TVRC6Regs VRC6Regs;

namespace {

void ApplyAll();

constinit TStateBlock Block = State_Block("VRC6", &VRC6Regs, sizeof(VRC6Regs), ApplyAll);

void ApplyPRG() {
  NES_MapPRG((VRC6Regs.PRG16 & 0x0Fu) * 0x4000u, 0x80, 0x40);
  NES_MapPRG((VRC6Regs.PRG8 & 0x1Fu) * 0x2000u, 0xC0, 0x20);
  NES_MapPRG(31u * 0x2000u, 0xE0, 0x20);
}

void ApplyAll() {
  VRCIRQ = &VRC6Regs.IRQ;
  ApplyPRG();
  for (uint32_t n = 0; n < 8; n++) NES_MapCHR(VRC6Regs.CHR[n] * 1024u, n, 1);
  NESMirrorHook();
  NESCPUCycleHook = VRC_IRQArm;
}

void Mirror() { NES_MirrorVHAB(static_cast<uint8_t>(VRC6Regs.Mirror >> 2)); }

void Write(uint32_t address) {
  const uint8_t v = DataBus;
  const uint32_t index = VRC_RegisterIndex(address);
  const uint32_t r = index & 3;
  switch (index >> 2) {
    case 0:
      VRC6Regs.PRG16 = v;
      ApplyPRG();
      break;
    case 1: case 2: case 3: {
      const uint32_t range = (index >> 2) - 1;
      if (r < 3) {
        VRC6Regs.Sound[range * 3 + r] = v;
      } else if (range == 0) {
        VRC6Regs.Reg9003 = v;
      } else if (range == 2) {
        VRC6Regs.Mirror = v;
        NESMirrorHook();
      }
      break;
    }
    case 4:
      VRC6Regs.PRG8 = v;
      ApplyPRG();
      break;
    case 5: case 6: {
      const uint32_t n = ((index >> 2) - 5) * 4 + r;
      VRC6Regs.CHR[n] = v;
      NES_MapCHR(v * 1024u, n, 1);
      break;
    }
    default:
      if (r == 0) VRC6Regs.IRQ.Latch = v;
      else if (r == 1) VRC_IRQWriteControl(v);
      else if (r == 2) VRC_IRQAcknowledge();
      break;
  }
}

void Attach(uint8_t wiring) {
  std::memset(&VRC6Regs, 0, sizeof(VRC6Regs));
  VRC_AttachBoard(VRC6Regs.IRQ, Write, Mirror, Block, wiring);
}

void Attach24() { Attach(0x10); }
void Attach26() { Attach(0x01); }

}  // namespace

constinit TChipRecord VRC6Chip24 = Chip_Record("Konami VRCVI", Attach24, nullptr, ApplyAll);
constinit TChipRecord VRC6Chip26 = Chip_Record("Konami VRCVI", Attach26, nullptr, ApplyAll);
