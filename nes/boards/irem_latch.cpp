// Irem TAM-S1, IF-09 and IF-12: one bank register each.
//   TAM-S1 ($8000-$BFFF): 16 KB at $C000, $8000 fixed to bank 15; bit 7 mirroring.
//   IF-09 ($8000-$FFFF): 32 KB PRG, 2 KB CHR ROM at $0000; the rest of the
//     pattern space is CHR RAM and there are four nametables.
//   IF-12 ($8000-$FFFF): 16 KB at $8000, $C000 fixed to bank 7; 8 KB CHR;
//     bit 3 mirroring.
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/irem.h"
#include "nes/nes_mapper.h"

uint8_t IremLatch;
alignas(64) uint8_t IF09RAM[kIF09RAMSize];

namespace {


void TAMS1Mirror() {
  if (IremLatch & 0x80)
    NES_MirrorVertical();
  else
    NES_MirrorHorizontal();
}
void TAMS1Apply() {
  NES_MapPRG(15u * 0x4000u, 0x80, 0x40);
  NES_MapPRG((IremLatch & 0x0Fu) * 0x4000u, 0xC0, 0x40);
  NESMirrorHook();
}

// The fixed picture memory: CHR RAM at pages 2-7 and four nametables.
void IF09Arrange() {
  uint32_t slot = 2;
  uint8_t* p = IF09RAM + 0x0800;
  for (int i = 0; i < 6; i++) NES_SetCHRPagePointer(slot, p);
  uint32_t quarter = 0;
  p = NESNametableA;
  NES_SetNametablePointer(quarter, p);
  p = NESNametableB;
  NES_SetNametablePointer(quarter, p);
  p = IF09RAM;
  NES_SetNametablePointer(quarter, p);
  NES_SetNametablePointer(quarter, p);
}
void IF09Apply() {
  NES_MapPRG((IremLatch & 0x0Fu) * 0x8000u, 0x80, 0x80);
  NES_MapCHR(((IremLatch >> 4) & 0x0Fu) * 0x800u, 0, 2);
}

void IF12Mirror() {
  if (IremLatch & 8)
    NES_MirrorVertical();
  else
    NES_MirrorHorizontal();
}
void IF12Apply() {
  NES_MapPRG((IremLatch & 7u) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(7u * 0x4000u, 0xC0, 0x40);
  NES_MapCHR(((IremLatch >> 4) & 0x0Fu) * 0x2000u, 0, 8);
  NESMirrorHook();
}

constinit TStateBlock TAMS1Block = State_Block("TAM1", &IremLatch, 1, TAMS1Apply);
constinit TStateBlock IF09Block = State_Block("IF09", &IremLatch, 1, IF09Apply);
constinit TStateBlock IF12Block = State_Block("IF12", &IremLatch, 1, IF12Apply);
constinit TStateBlock IF09RAMBlock = State_Block("IF9R", IF09RAM, kIF09RAMSize);

void TAMS1Write(uint32_t) {
  IremLatch = DataBus;
  NES_MapPRG((IremLatch & 0x0Fu) * 0x4000u, 0xC0, 0x40);
  NESMirrorHook();
}
void IF09Write(uint32_t) {
  if (DataBus == IremLatch) return;
  IremLatch = DataBus;
  IF09Apply();
}
void IF12Write(uint32_t) {
  if (DataBus == IremLatch) return;
  IremLatch = DataBus;
  IF12Apply();
}

void TAMS1Attach() {
  IremLatch = 0;
  Bus_SetHandlers(0x80, 0xBF, nullptr, TAMS1Write);
  Bus_SetHandlers(0xC0, 0xFF, nullptr, Bus_NoWrite);
  NESMirrorHook = TAMS1Mirror;
  State_RegisterBlock(TAMS1Block);
}
void IF09Attach() {
  IremLatch = 0;
  std::memset(IF09RAM, 0, sizeof(IF09RAM));
  NES_SetPPUPageKinds(0x0003);
  Bus_SetHandlers(0x80, 0xFF, nullptr, IF09Write);
  NESMirrorHook = IF09Arrange;
  State_RegisterBlock(IF09Block);
  State_RegisterBlock(IF09RAMBlock);
}
void IF12Attach() {
  IremLatch = 0;
  Bus_SetHandlers(0x80, 0xFF, nullptr, IF12Write);
  NESMirrorHook = IF12Mirror;
  State_RegisterBlock(IF12Block);
}

}  // namespace

constinit TChipRecord TAMS1Chip = Chip_Record("Irem TAM-S1", TAMS1Attach, nullptr, TAMS1Apply);
constinit TChipRecord IF09Chip = Chip_Record("Irem IF-09", IF09Attach, nullptr, IF09Apply);
constinit TChipRecord IF12Chip = Chip_Record("Irem IF-12", IF12Attach, nullptr, IF12Apply);
