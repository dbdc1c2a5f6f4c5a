// Taito TC0690: the TC0190's banking with its own mirroring register at
// $E000-$FFFF and an up-counter clocked by falling edges of A12 between
// pattern fetches; the IRQ line follows the pending flag one CPU cycle
// later. Saved as "T690" (12 bytes), the watch and the flag as "T69X".
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/taito.h"
#include "nes/nes_mapper.h"

namespace {

// The last two pattern fetches' A12 (newest in bit 0) and the pending flag
// the IRQ line follows, saved as "T69X".
uint8_t Watched[2] = {};
uint8_t& A12 = Watched[0];
uint8_t& Pending = Watched[1];

void ApplyAll() {
  TC0190_ApplyBanks();
  NESMirrorHook();
}

// A file without "T69X" finds no fetch watched and nothing pending, as
// after power-on.
void AfterLoad() {
  A12 = 0;
  Pending = 0;
  ApplyAll();
}

// The pending flag is a single bit.
const char* CheckWatched(const uint8_t* data, uint32_t) {
  return data[1] > 1 ? "IRQ flag out of range" : nullptr;
}

constinit TStateBlock Block = State_Block("T690", &TC0190Regs, 12, AfterLoad);
constinit TStateBlock WatchBlock = State_Checked(State_ExtraBlock("T69X", Watched, 2), CheckWatched);

void Mirror() {
  if (TC0190Regs.Mirror & 0x40)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void Watch() {
  if (NESPPUFetchFlag || (NESPPUBusAddress & 0x2000)) return;
  A12 = static_cast<uint8_t>(((A12 << 1) | ((NESPPUBusAddress >> 12) & 1)) & 3);
  if (A12 != 2) return;
  if (++TC0190Regs.Counter == 0) TC0190Regs.Counter = TC0190Regs.Reload;
  if (TC0190Regs.Counter == 0xFF) Pending = (TC0190Regs.Enable & 1) ? 0 : 1;
}

void IRQOutput() { NESIRQLine = static_cast<uint8_t>((NESIRQLine & 0xFE) | Pending); }

void WriteC000(uint32_t address) {
  switch (address & 3) {
    case 0: TC0190Regs.Reload = DataBus; break;
    case 1:
      TC0190Regs.Counter = 0xFF;
      Pending = 0;
      break;
    default:
      TC0190Regs.Enable = static_cast<uint8_t>(address);
      Pending = 0;
      break;
  }
}

void WriteMirror(uint32_t) {
  TC0190Regs.Mirror = DataBus;
  NESMirrorHook();
}

void Attach() {
  std::memset(&TC0190Regs, 0, sizeof(TC0190Regs));
  TC0190Regs.CHR[3] = 9;
  TC0190Regs.CHR[4] = 0x30;
  TC0190Regs.CHR[5] = 0x30;
  TC0190Regs.PRG[0] = 4;
  A12 = 0;
  Pending = 0;
  Bus_SetHandlers(0x80, 0x9F, nullptr, TC0190_Write8000);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, TC0190_WriteA000);
  Bus_SetHandlers(0xC0, 0xDF, nullptr, WriteC000);
  Bus_SetHandlers(0xE0, 0xFF, nullptr, WriteMirror);
  NESMirrorHook = Mirror;
  NESPPUAddressHook = Watch;
  NESCPUCycleHook = IRQOutput;
  State_RegisterBlock(Block);
  State_RegisterBlock(WatchBlock);
}

}  // namespace

constinit TChipRecord TC0690Chip = Chip_Record("Taito TC0690", Attach, nullptr, ApplyAll);
