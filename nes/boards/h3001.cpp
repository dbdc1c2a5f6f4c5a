// Irem H-3001: three 8 KB PRG banks ($E000 fixed to bank 255), eight 1 KB
// CHR banks, mirroring, and a 16-bit CPU-cycle counter that raises the IRQ
// once when it reaches 0 and then stops. Saved as "H301" (17 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/irem.h"
#include "nes/nes_mapper.h"

TH3001Regs H3001Regs;

namespace {

void ApplyAll();
void AfterLoad();

constinit TStateBlock Block = State_Block("H301", &H3001Regs, sizeof(H3001Regs), AfterLoad);

void Tick() {
  uint16_t c = static_cast<uint16_t>(H3001Regs.Counter[0] | (H3001Regs.Counter[1] << 8));
  c--;
  H3001Regs.Counter[0] = static_cast<uint8_t>(c);
  H3001Regs.Counter[1] = static_cast<uint8_t>(c >> 8);
  if (c == 0) {
    NESCPUCycleHook = NES_NoHook;
    NESIRQLine |= 1;
  }
}

void Arm() {
  if ((H3001Regs.Control & 0x80) == 0) {
    NESCPUCycleHook = NES_NoHook;
    return;
  }
  NESCPUCycleHook = Tick;
  Tick();
}

void MapPRG(uint32_t i) { NES_MapPRG(H3001Regs.PRG[i] * 0x2000u, 0x80 + 0x20 * i, 0x20); }

void ApplyAll() {
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  NES_MapPRG(255u * 0x2000u, 0xE0, 0x20);
  for (uint32_t n = 0; n < 8; n++) NES_MapCHR(H3001Regs.CHR[n] * 1024u, n, 1);
  NESMirrorHook();
}

// A counter saved while it ran (enabled, not yet at 0) runs on after a load;
// one that had fired or was off stays idle.
void AfterLoad() {
  ApplyAll();
  const bool running = (H3001Regs.Control & 0x80) && (H3001Regs.Counter[0] | H3001Regs.Counter[1]);
  NESCPUCycleHook = running ? Tick : NES_NoHook;
}

void Mirror() {
  if (H3001Regs.Mirror & 0x80)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void WritePRG0(uint32_t) { H3001Regs.PRG[0] = DataBus; MapPRG(0); }
void WritePRG1(uint32_t) { H3001Regs.PRG[1] = DataBus; MapPRG(1); }
void WritePRG2(uint32_t) { H3001Regs.PRG[2] = DataBus; MapPRG(2); }
void WriteCHR(uint32_t address) {
  H3001Regs.CHR[address & 7] = DataBus;
  NES_MapCHR(DataBus * 1024u, address & 7, 1);
}

void Write9000(uint32_t address) {
  switch (address & 7) {
    case 1:
      H3001Regs.Mirror = DataBus;
      NESMirrorHook();
      break;
    case 3:
      H3001Regs.Control = DataBus;
      NESIRQLine &= 0xFE;
      NESCPUCycleHook = Arm;
      break;
    case 4:
      std::memcpy(H3001Regs.Counter, H3001Regs.Reload, 2);
      NESIRQLine &= 0xFE;
      break;
    case 5: H3001Regs.Reload[1] = DataBus; break;
    case 6: H3001Regs.Reload[0] = DataBus; break;
    default: break;
  }
}

void Attach() {
  std::memset(&H3001Regs, 0, sizeof(H3001Regs));
  H3001Regs.PRG[2] = 0xFE;
  Bus_SetHandlers(0x80, 0x8F, nullptr, WritePRG0);
  Bus_SetHandlers(0x90, 0x9F, nullptr, Write9000);
  Bus_SetHandlers(0xA0, 0xAF, nullptr, WritePRG1);
  Bus_SetHandlers(0xB0, 0xBF, nullptr, WriteCHR);
  Bus_SetHandlers(0xC0, 0xCF, nullptr, WritePRG2);
  Bus_SetHandlers(0xD0, 0xFF, nullptr, Bus_NoWrite);
  NESMirrorHook = Mirror;
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord H3001Chip = Chip_Record("Irem H-3001", Attach, nullptr, ApplyAll);
