// Taito TC0350: the TC0190 with an IRQ down-counter clocked once per
// rendered line, recognised by the pattern of fetch addresses (a sprite
// pattern fetch from $1000-$1FFF, two nametable fetches, then a background
// pattern fetch from $0000-$0FFF). Saved as "T350" (12 bytes), the history
// of fetches as "T35X".
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/taito.h"
#include "nes/nes_mapper.h"

namespace {

uint8_t History = 0;  // (A13, A12) of the last four fetches, oldest in bits 7-6; saved as "T35X"

void ApplyAll() {
  TC0190_ApplyBanks();
  NESMirrorHook();
}

// A file without "T35X" finds no fetch in the history, as after power-on.
void AfterLoad() {
  History = 0;
  ApplyAll();
}

constinit TStateBlock Block = State_Block("T350", &TC0190Regs, 12, AfterLoad);
constinit TStateBlock HistoryBlock = State_ExtraBlock("T35X", &History, 1);

void Watch() {
  if (NESPPUFetchFlag) return;  // the previous dot fetched nothing
  History = static_cast<uint8_t>((History << 2) | ((NESPPUBusAddress >> 12) & 3));
  if (History != 0x68) return;
  if (TC0190Regs.Counter-- == 0) TC0190Regs.Counter = TC0190Regs.Reload;
  if (TC0190Regs.Counter == 0) NESIRQLine |= TC0190Regs.Enable & 1;
}

void WriteC000(uint32_t address) {
  switch (address & 3) {
    case 0: TC0190Regs.Reload = DataBus; break;
    case 1:
      TC0190Regs.Counter = 0;
      NESIRQLine &= 0xFE;
      break;
    default:
      TC0190Regs.Enable = static_cast<uint8_t>(address);
      NESIRQLine &= 0xFE;
      break;
  }
}

void Attach() {
  std::memset(&TC0190Regs, 0, sizeof(TC0190Regs));
  History = 0;
  Bus_SetHandlers(0x80, 0x9F, nullptr, TC0190_Write8000);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, TC0190_WriteA000);
  Bus_SetHandlers(0xC0, 0xDF, nullptr, WriteC000);
  NESMirrorHook = TC0190_MirrorFromPRG;
  NESPPUAddressHook = Watch;
  State_RegisterBlock(Block);
  State_RegisterBlock(HistoryBlock);
}

}  // namespace

constinit TChipRecord TC0350Chip = Chip_Record("Taito TC0350", Attach, nullptr, ApplyAll);
