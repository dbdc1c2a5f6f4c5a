// VRC4: the VRC2's banking with 9-bit CHR registers, a PRG mode that swaps
// $8000 and $C000, single-screen mirroring and the VRC IRQ counter. Battery
// RAM at $6000-$7FFF as the loader set it up. Saved as "VRC4" (25 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/vrc.h"
#include "nes/nes_mapper.h"

// Holds the VRC4 board's registers in VRC4Regs and turns each CPU write into a register update,
// then remaps only the banks that register touches. Write splits the index from VRC_RegisterIndex
// into a group (index >> 2) and a sub-register (index & 3). ApplyAll rebuilds every PRG and CHR
// mapping, the mirroring and the IRQ hooks from VRC4Regs alone, which is why Block calls it after
// a state load. The five Attach variants differ only in the wiring byte they pass to
// VRC_AttachBoard.
TVRC4Regs VRC4Regs;

namespace {


void ApplyAll();

constinit TStateBlock Block = State_Block("VRC4", &VRC4Regs, sizeof(VRC4Regs), ApplyAll);

// Each CHR register is kept as two bytes, low then high; CHR[4]=0x34 and CHR[5]=0x01 give 0x134
// for register 2.
uint32_t CHRReg(uint32_t n) { return VRC4Regs.CHR[2 * n] | (VRC4Regs.CHR[2 * n + 1] << 8); }
// The 0x1FF mask keeps the 9-bit bank number, so 0x134 maps the 1 KB page at 0x134 * 1024 into
// slot n.
void MapCHR(uint32_t n) { NES_MapCHR((CHRReg(n) & 0x1FFu) * 1024u, n, 1); }

void MapPRG0() {
  const uint32_t page = (VRC4Regs.PRGMode & 2) ? 0xC0 : 0x80;
  NES_MapPRG((VRC4Regs.PRG0 & 0x1Fu) * 0x2000u, page, 0x20);
}

void ApplyPRG() {
  MapPRG0();
  NES_MapPRG((VRC4Regs.PRG1 & 0x1Fu) * 0x2000u, 0xA0, 0x20);
  NES_MapPRG(30u * 0x2000u, (VRC4Regs.PRGMode & 2) ? 0x80 : 0xC0, 0x20);
  NES_MapPRG(31u * 0x2000u, 0xE0, 0x20);
}

void ApplyAll() {
  // VRCIRQ must point at this board's counter before the arm hook is set, because the shared VRC_
  // helpers act through it.
  VRCIRQ = &VRC4Regs.IRQ;
  ApplyPRG();
  for (uint32_t n = 0; n < 8; n++) MapCHR(n);
  NESMirrorHook();
  NESCPUCycleHook = VRC_IRQArm;
}

void Mirror() { NES_MirrorVHAB(VRC4Regs.Mirror); }

void Write(uint32_t address) {
  const uint8_t v = DataBus;
  const uint32_t index = VRC_RegisterIndex(address);
  const uint32_t r = index & 3;
  switch (index >> 2) {
    case 0:  // $8000
      VRC4Regs.PRG0 = v;
      MapPRG0();
      break;
    case 1:  // $9000
      // Sub-registers 0-1 set mirroring and 2-3 set the PRG mode.
      if (r < 2) {
        VRC4Regs.Mirror = v;
        NESMirrorHook();
      } else {
        VRC4Regs.PRGMode = v;
        ApplyPRG();
      }
      break;
    case 2:  // $A000
      VRC4Regs.PRG1 = v;
      NES_MapPRG((VRC4Regs.PRG1 & 0x1Fu) * 0x2000u, 0xA0, 0x20);
      break;
    case 7:  // $F000
      switch (r) {
        // The latch is built from two nibble writes, low nibble at sub-register 0 and high at 1.
        case 0: VRC4Regs.IRQ.Latch = static_cast<uint8_t>((VRC4Regs.IRQ.Latch & 0xF0) | (v & 0x0F)); break;
        case 1: VRC4Regs.IRQ.Latch = static_cast<uint8_t>(((v & 0x0F) << 4) | (VRC4Regs.IRQ.Latch & 0x0F)); break;
        case 2: VRC_IRQWriteControl(v); break;
        default: VRC_IRQAcknowledge(); break;
      }
      break;
    default: {  // $B000-$E000: CHR nibbles
      // Groups 3-6 hold two CHR registers each, and r bit 1 picks which; group 6 with r=3 gives
      // n=(6-3)*2+1=7.
      const uint32_t n = ((index >> 2) - 3) * 2 + (r >> 1);
      uint32_t reg = CHRReg(n);
      // An odd r writes the high part, where v & 0x1F shifted by 4 fills bits 4-8; v=0x15 over low
      // nibble 0x3 gives 0x153.
      if (r & 1)
        reg = ((v & 0x1Fu) << 4) | (reg & 0x0F);
      else
        reg = (reg & 0xFFF0) | (v & 0x0F);
      VRC4Regs.CHR[2 * n] = static_cast<uint8_t>(reg);
      VRC4Regs.CHR[2 * n + 1] = static_cast<uint8_t>(reg >> 8);
      MapCHR(n);
      break;
    }
  }
}

void Attach(uint8_t wiring) {
  std::memset(&VRC4Regs, 0, sizeof(VRC4Regs));
  VRC_AttachBoard(VRC4Regs.IRQ, Write, Mirror, Block, wiring);
}

void Attach25() { Attach(0x01); }
void AttachNINA1() { Attach(0x32); }
void Attach27() { Attach(0x23); }
void Attach21() { Attach(0x21); }
void AttachNINA4() { Attach(0x76); }

}  // namespace

constinit TChipRecord VRC4Chip25 = Chip_Record("Konami VRCIV", Attach25, nullptr, ApplyAll);
constinit TChipRecord VRC4ChipNINA1 = Chip_Record("Konami VRCIV", AttachNINA1, nullptr, ApplyAll);
constinit TChipRecord VRC4Chip27 = Chip_Record("Konami VRCIV", Attach27, nullptr, ApplyAll);
constinit TChipRecord VRC4Chip21 = Chip_Record("Konami VRCIV", Attach21, nullptr, ApplyAll);
constinit TChipRecord VRC4ChipNINA4 = Chip_Record("Konami VRCIV", AttachNINA4, nullptr, ApplyAll);
