// Taito X1-017: 8 KB PRG banks from register bits 2-7 ($E000 fixed to bank
// 63), 2 KB and 1 KB CHR banks with an inversion bit, registers in page $7E,
// and three windows of the battery RAM each opened by its own key value.
// Saved as "X117" (13 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/taito.h"
#include "nes/nes_mapper.h"

TX1017Regs X1017Regs;

namespace {

void ApplyAll();

constinit TStateBlock Block = State_Block("X117", &X1017Regs, sizeof(X1017Regs), ApplyAll);

void MapPRG(uint32_t i) { NES_MapPRG((X1017Regs.PRG[i] >> 2) * 0x2000u, 0x80 + 0x20 * i, 0x20); }

void ApplyCHR() {
  const uint32_t x = (X1017Regs.Control & 2) ? 4 : 0;
  NES_MapCHR((X1017Regs.CHR[0] & 0xFEu) * 1024u, 0 ^ x, 2);
  NES_MapCHR((X1017Regs.CHR[1] & 0xFEu) * 1024u, 2 ^ x, 2);
  for (uint32_t i = 0; i < 4; i++) NES_MapCHR(X1017Regs.CHR[2 + i] * 1024u, (4 + i) ^ x, 1);
}

void ApplyAll() {
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  NES_MapPRG(63u * 0x2000u, 0xE0, 0x20);
  ApplyCHR();
  NESMirrorHook();
}

void Mirror() {
  if (X1017Regs.Control & 1)
    NES_MirrorVertical();
  else
    NES_MirrorHorizontal();
}

void WriteRegister(uint32_t address) {
  const uint32_t r = address & 0x0F;
  if (r < 6) {
    X1017Regs.CHR[r] = DataBus;
    ApplyCHR();
  } else if (r == 6) {
    X1017Regs.Control = DataBus;
    NESMirrorHook();
    ApplyCHR();
  } else if (r < 10) {
    X1017Regs.RAMEnable[r - 7] = DataBus;
  } else if (r < 13) {
    X1017Regs.PRG[r - 10] = DataBus;
    MapPRG(r - 10);
  }
}

// Window w (0-2) of the battery RAM; open while its key stands.
constexpr uint8_t kKeys[3] = {0xCA, 0x69, 0x84};
uint32_t Window(uint32_t address) { return address < 0x6800 ? 0 : address < 0x7000 ? 1 : 2; }

void RAMRead(uint32_t address) {
  if (X1017Regs.RAMEnable[Window(address)] == kKeys[Window(address)])
    SRAM_Read(address & 0x1FFF);
  else
    Bus_OpenBusRead(address);
}

void RAMWrite(uint32_t address) {
  if (X1017Regs.RAMEnable[Window(address)] == kKeys[Window(address)]) SRAM_Write(address & 0x1FFF);
}

void Attach() {
  std::memset(&X1017Regs, 0, sizeof(X1017Regs));
  Bus_SetHandlers(0x7E, 0x7E, nullptr, WriteRegister);
  Bus_SetHandlers(0x60, 0x73, RAMRead, RAMWrite);
  NESMirrorHook = Mirror;
  SRAM_SetSize(3);
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord X1017Chip = Chip_Record("Taito X1-017", Attach, nullptr, ApplyAll);
