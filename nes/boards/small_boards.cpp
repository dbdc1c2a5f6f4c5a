// Boards with a few bank registers and no IRQ:
//   "TC-112" (193): registers at $6000-$7FFF (address AND 3): 4 KB and two
//     2 KB CHR banks, 8 KB PRG at $8000; banks 13-15 fixed. "M193", 4 bytes.
//   "PT8154" (189): 32 KB PRG from $4100-$7FFF writes (value SHR 4); an
//     MMC3-like select/data pair for CHR; mirroring. "8154", 12 bytes.
//   "Mapper 112": command and data; 8 KB PRG, 2 KB and 1 KB CHR; mirroring.
//     "CART", 10 bytes.
//   "Mapper 246": registers at $6000-$67FF: four 8 KB PRG and four 2 KB CHR
//     banks; battery RAM at $6800-$7FFF and for every read. "CART", 8 bytes.
//   "74161" (with "Nintendo MMC3", mapper 47): a 128 KB outer bank written
//     through the MMC3's battery-RAM write path. "CART", 1 byte.
#include <cstring>

#include "frame/bus.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/mmc3.h"
#include "nes/nes_mapper.h"

uint8_t SmallBoardRegs[12];

namespace {

// ---- TC-112 ----
void TC112Apply() {
  const uint8_t* r = SmallBoardRegs;
  NES_MapPRG((r[3] & 0x0Fu) * 0x2000u, 0x80, 0x20);
  NES_MapPRG(13u * 0x2000u, 0xA0, 0x20);
  NES_MapPRG(14u * 0x2000u, 0xC0, 0x20);
  NES_MapPRG(15u * 0x2000u, 0xE0, 0x20);
  NES_MapCHR((r[0] & 0xFEu) * 1024u, 0, 4);
  NES_MapCHR((r[1] & 0xFEu) * 1024u, 4, 2);
  NES_MapCHR((r[2] & 0xFEu) * 1024u, 6, 2);
}
void TC112Write(uint32_t address) {
  SmallBoardRegs[address & 3] = DataBus;
  TC112Apply();
}

constinit TStateBlock M193Block = State_Block("M193", SmallBoardRegs, 4, TC112Apply);

void TC112Attach() {
  std::memset(SmallBoardRegs, 0, sizeof(SmallBoardRegs));
  Bus_SetHandlers(0x60, 0x7F, nullptr, TC112Write);
  State_RegisterBlock(M193Block);
}

// ---- PT8154: R0-R7, select, mirroring, odd, PRG ----
void PT8154Mirror() {
  if (SmallBoardRegs[9] & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}
void PT8154CHR(uint32_t r) {
  const uint8_t v = SmallBoardRegs[r];
  if (r < 2)
    NES_MapCHR((v & 0xFEu) * 1024u, r * 2, 2);
  else if (r < 6)
    NES_MapCHR(v * 1024u, r + 2, 1);
}
void PT8154Apply() {
  NES_MapPRG((SmallBoardRegs[11] & 0x0Fu) * 0x8000u, 0x80, 0x80);
  for (uint32_t r = 0; r < 6; r++) PT8154CHR(r);
  NESMirrorHook();
}
void PT8154PRG(uint32_t) {
  const uint8_t v = DataBus >> 4;
  if (v == SmallBoardRegs[11]) return;
  SmallBoardRegs[11] = v;
  NES_MapPRG((v & 0x0Fu) * 0x8000u, 0x80, 0x80);
}
void PT8154Bank(uint32_t address) {
  if ((address & 1) == 0) {
    SmallBoardRegs[8] = DataBus;
  } else {
    SmallBoardRegs[SmallBoardRegs[8] & 7] = DataBus;
    PT8154CHR(SmallBoardRegs[8] & 7);
  }
}
void PT8154MirrorWrite(uint32_t address) {
  if (address & 1) {
    SmallBoardRegs[10] = DataBus;
  } else {
    SmallBoardRegs[9] = DataBus;
    NESMirrorHook();
  }
}

constinit TStateBlock PT8154Block = State_Block("8154", SmallBoardRegs, 12, PT8154Apply);

// Every register starts from 0, not only PRG: nothing of an earlier image carries over.
void PT8154Attach() {
  std::memset(SmallBoardRegs, 0, sizeof(SmallBoardRegs));
  Bus_SetHandlers(0x41, 0x7F, nullptr, PT8154PRG);
  Bus_SetHandlers(0x80, 0x9F, nullptr, PT8154Bank);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, PT8154MirrorWrite);
  NESMirrorHook = PT8154Mirror;
  State_RegisterBlock(PT8154Block);
}

// ---- Mapper 112: PRG 0, PRG 1, CHR 0-5, command, mirroring ----
void M112Mirror() {
  if (SmallBoardRegs[9] & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}
void M112Register(uint32_t r) {
  const uint8_t v = SmallBoardRegs[r];
  if (r < 2)
    NES_MapPRG(v * 0x2000u, 0x80 + 0x20 * r, 0x20);
  else if (r < 4) {
    NES_MapCHR(v * 1024u, (r - 2) * 2, 1);
    NES_MapCHR((v + 1u) * 1024u, (r - 2) * 2 + 1, 1);
  } else
    NES_MapCHR(v * 1024u, r, 1);
}
void M112Apply() {
  for (uint32_t r = 0; r < 8; r++) M112Register(r);
  NES_MapPRG(0xFEu * 0x2000u, 0xC0, 0x20);
  NES_MapPRG(0xFFu * 0x2000u, 0xE0, 0x20);
  NESMirrorHook();
}
void M112Command(uint32_t) { SmallBoardRegs[8] = DataBus; }
void M112Data(uint32_t) {
  const uint32_t r = SmallBoardRegs[8] & 7;
  SmallBoardRegs[r] = DataBus;
  M112Register(r);
}
void M112MirrorWrite(uint32_t) {
  SmallBoardRegs[9] = DataBus;
  NESMirrorHook();
}

constinit TStateBlock M112Block = State_Block("CART", SmallBoardRegs, 10, M112Apply);

void M112Attach() {
  std::memset(SmallBoardRegs, 0, sizeof(SmallBoardRegs));
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  Bus_SetHandlers(0x80, 0x9F, nullptr, M112Command);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, M112Data);
  Bus_SetHandlers(0xE0, 0xFF, nullptr, M112MirrorWrite);
  NESMirrorHook = M112Mirror;
  State_RegisterBlock(M112Block);
}

// ---- Mapper 246 ----
void M246Apply() {
  for (uint32_t i = 0; i < 4; i++) NES_MapPRG(SmallBoardRegs[i] * 0x2000u, 0x80 + 0x20 * i, 0x20);
  for (uint32_t i = 0; i < 4; i++) NES_MapCHR(SmallBoardRegs[4 + i] * 2048u, i * 2, 2);
}
void M246Write(uint32_t address) {
  if (address >= 0x6800) {
    NES_SRAMWrite8K(address);
    return;
  }
  SmallBoardRegs[address & 7] = DataBus;
  M246Apply();
}

constinit TStateBlock M246Block = State_Block("CART", SmallBoardRegs, 8, M246Apply);

void M246Attach() {
  std::memset(SmallBoardRegs, 0, sizeof(SmallBoardRegs));
  for (int i = 0; i < 4; i++) SmallBoardRegs[i] = 0xFF;
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, M246Write);
  State_RegisterBlock(M246Block);
}

// ---- 74161 outer bank for the MMC3 ----
uint8_t Outer = 0;
uint8_t* PRGBase[2];
uint8_t* CHRBase[2];

void M47Apply() {
  NESPRGBase = PRGBase[Outer & 1];
  NESCHRBase = CHRBase[Outer & 1];
  MMC3_ApplyPRG();
  MMC3_ApplyCHR();
}
void M47Write(uint32_t) {
  Outer = DataBus;
  M47Apply();
}

constinit TStateBlock M47Block = State_Block("CART", &Outer, 1, M47Apply);

void M47Attach() {
  Outer = 0;
  SRAMWriteHandler = M47Write;
  SRAMReadHandler = Bus_OpenBusRead;
  PRGBase[0] = NESPRGBase;
  PRGBase[1] = NESPRGBase + (0x20000u & NESPRGMask);
  CHRBase[0] = NESCHRBase;
  CHRBase[1] = NESCHRBase + (0x20000u & NESCHRMask);
  NESPRGMask &= 0x1FFFF;
  NESCHRMask &= 0x1FFFF;
  State_RegisterBlock(M47Block);
}

}  // namespace

constinit TChipRecord TC112Chip = Chip_Record("TC-112", TC112Attach, nullptr, TC112Apply);
constinit TChipRecord PT8154Chip = Chip_Record("PT8154", PT8154Attach, nullptr, PT8154Apply);
constinit TChipRecord M112Chip = Chip_Record("Mapper 112", M112Attach, nullptr, M112Apply);
constinit TChipRecord M246Chip = Chip_Record("Mapper 246", M246Attach, nullptr, M246Apply);
constinit TChipRecord M47Chip = Chip_Record("74161", M47Attach, nullptr, M47Apply);
