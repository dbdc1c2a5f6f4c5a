// Namcot 175 and Namcot 340: eight 1 KB CHR banks, three 8 KB PRG banks
// ($E000 fixed to the last), battery RAM writes allowed by bit 0 of the RAM
// enable. The 340 takes mirroring from PRG register 0 bits 7-6. Saved as
// "N175" (12 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/namcot.h"
#include "nes/nes_mapper.h"

TN175Regs N175Regs;

namespace {

bool Is340 = false;
void ApplyAll();

constinit TStateBlock Block = State_Block("N175", &N175Regs, sizeof(N175Regs), ApplyAll);

void MapPRG(uint32_t i) {
  NES_MapPRG((N175Regs.PRG[i] & 0x3Fu) * 0x2000u, 0x80 + 0x20 * i, 0x20);
  if (i == 0 && Is340) NESMirrorHook();
}

void ApplyAll() {
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  NES_MapPRG(0x3Fu * 0x2000u, 0xE0, 0x20);
  for (uint32_t n = 0; n < 8; n++) NES_MapCHR(N175Regs.CHR[n] * 1024u, n, 1);
}

void Mirror340() {
  switch (N175Regs.PRG[0] >> 6) {
    case 0: NES_MirrorSingleA(); break;
    case 1: NES_MirrorVertical(); break;
    case 2: NES_MirrorHorizontal(); break;
    default: NES_MirrorSingleB(); break;
  }
}

void Write(uint32_t address) {
  const uint32_t index = (address >> 11) & 15;
  const uint8_t v = DataBus;
  if (index < 8) {
    N175Regs.CHR[index] = v;
    NES_MapCHR(v * 1024u, index, 1);
  } else if (index == 8) {
    N175Regs.RAMEnable = v;
  } else if (index >= 12 && index <= 14) {
    N175Regs.PRG[index - 12] = v;
    MapPRG(index - 12);
  }
}

void RAMWrite(uint32_t address) {
  if (N175Regs.RAMEnable & 1) SRAMWriteHandler(address & 0x1FFF);
}

void Attach(bool is340) {
  Is340 = is340;
  std::memset(&N175Regs, 0, sizeof(N175Regs));
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, RAMWrite);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
  if (is340) NESMirrorHook = Mirror340;
  State_RegisterBlock(Block);
}

void Attach175() { Attach(false); }
void Attach340() { Attach(true); }

}  // namespace

constinit TChipRecord N175Chip = Chip_Record("Namcot 175", Attach175, nullptr, ApplyAll);
constinit TChipRecord N340Chip = Chip_Record("Namcot 340", Attach340, nullptr, ApplyAll);
