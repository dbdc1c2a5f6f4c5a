// The Camerica boards: a 16 KB PRG bank at $8000 and a fixed or
// block-relative bank at $C000; CHR as the loader mapped it.
//   BF9093 ($C000-$FFFF): $8000 = register AND $1F, $C000 = bank 31.
//   BF9096: block register ($8000-$BFFF, bits 4-3) and page register
//     ($C000-$FFFF, bits 1-0): $8000 = block * 4 + page, $C000 = block * 4 + 3.
//   BF9097: BF9093 plus single-screen mirroring from bit 4 of $8000-$BFFF.
#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"

uint8_t CamericaRegs[2];  // BF9093: PRG; BF9096: block, page; BF9097: mirroring, PRG

namespace {


void BF9093Apply() {
  NES_MapPRG((CamericaRegs[0] & 0x1Fu) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(31u * 0x4000u, 0xC0, 0x40);
}
void BF9096Apply() {
  const uint32_t block = (CamericaRegs[0] >> 3) & 3;
  NES_MapPRG((block * 4 + (CamericaRegs[1] & 3)) * 0x4000u, 0x80, 0x40);
  NES_MapPRG((block * 4 + 3) * 0x4000u, 0xC0, 0x40);
}
void BF9097Mirror() {
  if (CamericaRegs[0] & 0x10)
    NES_MirrorSingleB();
  else
    NES_MirrorSingleA();
}
void BF9097Apply() {
  NES_MapPRG((CamericaRegs[1] & 0x1Fu) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(31u * 0x4000u, 0xC0, 0x40);
  NESMirrorHook();
}

constinit TStateBlock BF9093Block = State_Block("BF93", CamericaRegs, 1, BF9093Apply);
constinit TStateBlock BF9096Block = State_Block("BF96", CamericaRegs, 2, BF9096Apply);
constinit TStateBlock BF9097Block = State_Block("9097", CamericaRegs, 2, BF9097Apply);

void BF9093Write(uint32_t) {
  CamericaRegs[0] = DataBus;
  BF9093Apply();
}
void BF9096BlockWrite(uint32_t) {
  CamericaRegs[0] = DataBus;
  BF9096Apply();
}
void BF9096Page(uint32_t) {
  CamericaRegs[1] = DataBus;
  BF9096Apply();
}
void BF9097Mirroring(uint32_t) {
  CamericaRegs[0] = DataBus;
  NESMirrorHook();
}
void BF9097PRG(uint32_t) {
  CamericaRegs[1] = DataBus;
  NES_MapPRG((CamericaRegs[1] & 0x1Fu) * 0x4000u, 0x80, 0x40);
}

void BF9093Attach() {
  CamericaRegs[0] = CamericaRegs[1] = 0;
  Bus_SetHandlers(0x80, 0xBF, nullptr, Bus_NoWrite);
  Bus_SetHandlers(0xC0, 0xFF, nullptr, BF9093Write);
  State_RegisterBlock(BF9093Block);
}
void BF9096Attach() {
  CamericaRegs[0] = CamericaRegs[1] = 0;
  Bus_SetHandlers(0x80, 0xBF, nullptr, BF9096BlockWrite);
  Bus_SetHandlers(0xC0, 0xFF, nullptr, BF9096Page);
  State_RegisterBlock(BF9096Block);
}
void BF9097Attach() {
  CamericaRegs[0] = CamericaRegs[1] = 0;
  Bus_SetHandlers(0x80, 0xBF, nullptr, BF9097Mirroring);
  Bus_SetHandlers(0xC0, 0xFF, nullptr, BF9097PRG);
  NESMirrorHook = BF9097Mirror;
  State_RegisterBlock(BF9097Block);
}

}  // namespace

constinit TChipRecord BF9093Chip = Chip_Record("Camerica BF9093", BF9093Attach, nullptr, BF9093Apply);
constinit TChipRecord BF9096Chip = Chip_Record("Camerica BF9096", BF9096Attach, nullptr, BF9096Apply);
constinit TChipRecord BF9097Chip = Chip_Record("Camerica BF9097", BF9097Attach, nullptr, BF9097Apply);
