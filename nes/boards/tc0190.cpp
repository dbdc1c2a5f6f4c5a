// Taito TC0190: 8 KB PRG banks at $8000 and $A000 ($C000 and $E000 fixed to
// banks 62 and 63), 2 KB and 1 KB CHR banks, mirroring from PRG register 0
// bit 6. Saved as "T190" (the first 8 bytes of the shared record). The
// "PAL16R4" add-on takes mirroring over through $E000-$FFFF.
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/taito.h"
#include "nes/nes_mapper.h"

TTC0190Regs TC0190Regs;

namespace {


void ApplyAll() {
  TC0190_ApplyBanks();
  NESMirrorHook();
}

constinit TStateBlock Block = State_Block("T190", &TC0190Regs, 8, ApplyAll);

void MapCHR(uint32_t reg) {
  if (reg < 2)
    NES_MapCHR((TC0190Regs.CHR[reg] & 0x7Fu) * 2048u, reg * 2, 2);
  else
    NES_MapCHR(TC0190Regs.CHR[reg] * 1024u, reg + 2, 1);
}

void Attach() {
  std::memset(&TC0190Regs, 0, sizeof(TC0190Regs));
  Bus_SetHandlers(0x80, 0x9F, nullptr, TC0190_Write8000);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, TC0190_WriteA000);
  NESMirrorHook = TC0190_MirrorFromPRG;
  State_RegisterBlock(Block);
}

void PALWrite(uint32_t) {
  if (DataBus & 0x40)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void PALAttach() {
  Bus_SetHandlers(0xE0, 0xFF, nullptr, PALWrite);
  NESMirrorHook = NES_NoHook;
}

}  // namespace

void TC0190_MirrorFromPRG() {
  if (TC0190Regs.PRG[0] & 0x40)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void TC0190_ApplyBanks() {
  NES_MapPRG((TC0190Regs.PRG[0] & 0x3Fu) * 0x2000u, 0x80, 0x20);
  NES_MapPRG((TC0190Regs.PRG[1] & 0x3Fu) * 0x2000u, 0xA0, 0x20);
  NES_MapPRG(62u * 0x2000u, 0xC0, 0x20);
  NES_MapPRG(63u * 0x2000u, 0xE0, 0x20);
  for (uint32_t r = 0; r < 6; r++) MapCHR(r);
}

// PRG 0, PRG 1, CHR 0, CHR 1. PRG 0 re-applies the mirroring of the boards
// that take it from there (the TC0690's routine ignores PRG 0).
void TC0190_Write8000(uint32_t address) {
  switch (address & 3) {
    case 0:
      TC0190Regs.PRG[0] = DataBus;
      NES_MapPRG((DataBus & 0x3Fu) * 0x2000u, 0x80, 0x20);
      NESMirrorHook();
      break;
    case 1:
      TC0190Regs.PRG[1] = DataBus;
      NES_MapPRG((DataBus & 0x3Fu) * 0x2000u, 0xA0, 0x20);
      break;
    default:
      TC0190Regs.CHR[(address & 3) - 2] = DataBus;
      MapCHR((address & 3) - 2);
      break;
  }
}

void TC0190_WriteA000(uint32_t address) {
  TC0190Regs.CHR[2 + (address & 3)] = DataBus;
  MapCHR(2 + (address & 3));
}

constinit TChipRecord TC0190Chip = Chip_Record("Taito TC0190", Attach, nullptr, ApplyAll);
constinit TChipRecord PAL16R4Chip = Chip_Record("PAL16R4", PALAttach);
