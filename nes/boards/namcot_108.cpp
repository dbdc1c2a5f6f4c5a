// Namcot 108: a select byte (even addresses) and eight registers (odd
// addresses): R0-R1 2 KB CHR, R2-R5 1 KB CHR, R6-R7 8 KB PRG at $8000 and
// $A000; $C000 and $E000 fixed to the last two banks. The boards differ in
// CHR wiring and mirroring:
//   plain (iNES 206) and its four-screen NINA record;
//   MT (iNES 76): R2-R5 are 2 KB banks, R0-R1 select nothing;
//   DM (iNES 88, 154): R2-R5 in the upper 64 KB; 154 mirrors from select bit 6;
//   DB (iNES 95): R0 / R1 bit 5 pick the nametables of $2000 / $2800.
// Saved as "N108" (9 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/namcot.h"
#include "nes/nes_mapper.h"

TN108Regs N108Regs;

namespace {

enum : uint8_t { kPlain, kMT, kDM, kDB };

uint8_t Wiring = kPlain;
bool MirrorOnSelect = false;

void ApplyAll();

constinit TStateBlock Block = State_Block("N108", &N108Regs, sizeof(N108Regs), ApplyAll);

void ApplyRegister(uint32_t r) {
  const uint8_t v = N108Regs.R[r];
  switch (r) {
    case 0: case 1:
      if (Wiring == kMT) break;
      if (Wiring == kDB) NESMirrorHook();
      NES_MapCHR((v & 0x3Eu) * 1024u, r * 2, 2);
      break;
    case 6: NES_MapPRG((v & 0x3Fu) * 0x2000u, 0x80, 0x20); break;
    case 7: NES_MapPRG((v & 0x3Fu) * 0x2000u, 0xA0, 0x20); break;
    default:  // R2-R5
      if (Wiring == kMT)
        NES_MapCHR((v & 0x3Fu) * 2048u, (r - 2) * 2, 2);
      else if (Wiring == kDM)
        NES_MapCHR(((v & 0x3Fu) | 0x40u) * 1024u, r + 2, 1);
      else
        NES_MapCHR((v & 0x3Fu) * 1024u, r + 2, 1);
      break;
  }
}

void ApplyAll() {
  ApplyRegister(6);
  ApplyRegister(7);
  NES_MapPRG(0x3Eu * 0x2000u, 0xC0, 0x20);
  NES_MapPRG(0x3Fu * 0x2000u, 0xE0, 0x20);
  for (uint32_t r = 0; r < 6; r++) ApplyRegister(r);
  if (Wiring == kDM || Wiring == kDB) NESMirrorHook();
}

void Write(uint32_t address) {
  if ((address & 1) == 0) {
    N108Regs.Select = DataBus;
    if (MirrorOnSelect) NESMirrorHook();
  } else {
    N108Regs.R[N108Regs.Select & 7] = DataBus;
    ApplyRegister(N108Regs.Select & 7);
  }
}

void DMSingleScreen() {
  if (N108Regs.Select & 0x40)
    NES_MirrorSingleB();
  else
    NES_MirrorSingleA();
}

void DBNametables() {
  uint32_t slot = 8;
  slot = (N108Regs.R[0] & 0x20) ? NES_NTSlotB(slot) : NES_NTSlotA(slot);
  slot = (N108Regs.R[0] & 0x20) ? NES_NTSlotB(slot) : NES_NTSlotA(slot);
  slot = (N108Regs.R[1] & 0x20) ? NES_NTSlotB(slot) : NES_NTSlotA(slot);
  (N108Regs.R[1] & 0x20) ? NES_NTSlotB(slot) : NES_NTSlotA(slot);
}

void AttachChip(uint8_t wiring) {
  std::memset(&N108Regs, 0, sizeof(N108Regs));
  Wiring = wiring;
  MirrorOnSelect = wiring == kDM;
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
  State_RegisterBlock(Block);
}

void AttachPlain() { AttachChip(kPlain); }
void AttachFourScreen() {
  NESMirrorHook = NES_MirrorFourScreen;
  NES_InitFourScreenRAM();
  AttachChip(kPlain);
}
void AttachMT() { AttachChip(kMT); }
void AttachDM88() { AttachChip(kDM); }
void AttachDM154() {
  AttachChip(kDM);
  NESMirrorHook = DMSingleScreen;
}
void AttachDB() {
  AttachChip(kDB);
  NESMirrorHook = DBNametables;
}

}  // namespace

constinit TChipRecord N108Chip206 = Chip_Record("Namcot 108", AttachPlain, nullptr, ApplyAll);
constinit TChipRecord N108ChipFourScreen = Chip_Record("Namcot 108", AttachFourScreen, nullptr, ApplyAll);
constinit TChipRecord N108Chip76 = Chip_Record("Namcot 108", AttachMT, nullptr, ApplyAll);
constinit TChipRecord N108Chip88 = Chip_Record("Namcot 108", AttachDM88, nullptr, ApplyAll);
constinit TChipRecord N108Chip154 = Chip_Record("Namcot 108", AttachDM154, nullptr, ApplyAll);
constinit TChipRecord N108Chip95 = Chip_Record("Namcot 108", AttachDB, nullptr, ApplyAll);
