// Bandai Oeka Kids: 32 KB PRG banks and 32 KB of CHR RAM in 4 KB pages; the
// lower page follows the nametable quarter being fetched. The CHR RAM is the
// board's own memory ("OEKA"); the registers are saved as "CART" (3 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/bandai.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"

TOekaKidsRegs OekaKidsRegs;
alignas(64) uint8_t OekaKidsRAM[kOekaKidsRAMSize];

namespace {


void MapLow() {
  uint32_t slot = 0;
  uint8_t* p = OekaKidsRAM + ((OekaKidsRegs.Inner & 3u) | (OekaKidsRegs.Reg & 4u)) * 4096u;
  for (int i = 0; i < 4; i++) NES_SetCHRPagePointer(slot, p);
}

void Apply() {
  NES_MapPRG((OekaKidsRegs.Reg & 3u) * 0x8000u, 0x80, 0x80);
  MapLow();
  uint32_t slot = 4;
  uint8_t* p = OekaKidsRAM + (3u | (OekaKidsRegs.Reg & 4u)) * 4096u;
  for (int i = 0; i < 4; i++) NES_SetCHRPagePointer(slot, p);
}

void AfterLoad() { Apply(); }

// A13 is one bit, the inner page two.
const char* Check(const uint8_t* data, uint32_t) {
  if (data[0] > 1 || data[2] > 3) return "CHR page out of range";
  return nullptr;
}

constinit TStateBlock Block =
    State_Checked(State_Block("CART", &OekaKidsRegs, sizeof(OekaKidsRegs), AfterLoad), Check);
constinit TStateBlock RAMBlock = State_Block("OEKA", OekaKidsRAM, kOekaKidsRAMSize);

void Write(uint32_t) {
  const uint8_t v = DataBus & 7;
  if (v == OekaKidsRegs.Reg) return;
  OekaKidsRegs.Reg = v;
  Apply();
}

void Watch() {
  const uint8_t a13 = (NESPPUBusAddress >> 13) & 1;
  if (!OekaKidsRegs.A13 && a13) {
    OekaKidsRegs.Inner = (NESPPUBusAddress >> 8) & 3;
    MapLow();
  }
  OekaKidsRegs.A13 = a13;
}

void Attach() {
  std::memset(&OekaKidsRegs, 0, sizeof(OekaKidsRegs));
  std::memset(OekaKidsRAM, 0, sizeof(OekaKidsRAM));
  NES_SetPPUPageKinds(0);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
  NESPPUAddressHook = Watch;
  State_RegisterBlock(Block);
  State_RegisterBlock(RAMBlock);
}

}  // namespace

constinit TChipRecord OekaKidsChip = Chip_Record("Bandai OEKAKIDS", Attach, nullptr, Apply);
