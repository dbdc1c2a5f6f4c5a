// Sunsoft-1 (CHR or PRG variant), Sunsoft-2, Sunsoft-3 (16-bit CPU-cycle
// counter) and Sunsoft-4 (nametables from CHR ROM).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/sunsoft.h"
#include "nes/nes_mapper.h"

uint8_t Sunsoft12Reg;
TSunsoft3Regs Sunsoft3Regs;
TSunsoft4Regs Sunsoft4Regs;

namespace {

// ---- Sunsoft-1 ----
void S1CApply() {
  // The upper 4 KB always comes from banks 4-7 because bit 2 is forced. Register 0x21 gives bank 1
  // at $0000 and bank 6 at $1000.
  NES_MapCHR((Sunsoft12Reg & 7u) * 0x1000u, 0, 4);
  NES_MapCHR((((Sunsoft12Reg >> 4) & 7u) | 4u) * 0x1000u, 4, 4);
}
void S1PApply() {
  NES_MapPRG((Sunsoft12Reg & 7u) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(7u * 0x4000u, 0xC0, 0x40);
}
void S1CWrite(uint32_t) {
  Sunsoft12Reg = DataBus;
  S1CApply();
}
void S1PWrite(uint32_t) {
  Sunsoft12Reg = DataBus;
  S1PApply();
}

// Both Sunsoft-1 variants save under "SSF1", each restoring through its own apply routine.
constinit TStateBlock SSF1CBlock = State_Block("SSF1", &Sunsoft12Reg, 1, S1CApply);

void S1CAttach() {
  Sunsoft12Reg = 0;
  Bus_SetHandlers(0x60, 0x7F, nullptr, S1CWrite);
  State_RegisterBlock(SSF1CBlock);
}

constinit TStateBlock SSF1PBlock = State_Block("SSF1", &Sunsoft12Reg, 1, S1PApply);

void S1PAttach() {
  Sunsoft12Reg = 0;
  Bus_SetHandlers(0x60, 0x7F, nullptr, S1PWrite);
  State_RegisterBlock(SSF1PBlock);
}

// ---- Sunsoft-2 ----
void S2Mirror() {
  // Bit 3 chooses between the two single-screen nametables.
  if (Sunsoft12Reg & 8)
    NES_MirrorSingleB();
  else
    NES_MirrorSingleA();
}
void S2Banks() {
  NES_MapPRG(((Sunsoft12Reg >> 4) & 7u) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(7u * 0x4000u, 0xC0, 0x40);
  // Register bit 7 becomes bit 3 of the 8 KB CHR bank: 0x85 gives bank 5 | 8 = 13. Bits 6-4 pick
  // the 16 KB PRG bank.
  NES_MapCHR(((Sunsoft12Reg & 7u) | ((Sunsoft12Reg >> 4) & 8u)) * 0x2000u, 0, 8);
}
void S2Apply() {
  S2Banks();
  NESMirrorHook();
}
void S2Write(uint32_t) {
  Sunsoft12Reg = DataBus;
  NESMirrorHook();
  S2Banks();
}

constinit TStateBlock SSF2Block = State_Block("SSF2", &Sunsoft12Reg, 1, S2Apply);

void S2Attach() {
  Sunsoft12Reg = 0;
  Bus_SetHandlers(0x80, 0xFF, nullptr, S2Write);
  NESMirrorHook = S2Mirror;
  State_RegisterBlock(SSF2Block);
}

// ---- Sunsoft-3 ----
void S3Count() {
  // Counts down every enabled cycle and raises the IRQ on the borrow from 0 to 0xFFFF, then keeps
  // counting from there.
  uint16_t c = static_cast<uint16_t>(Sunsoft3Regs.Counter[0] | (Sunsoft3Regs.Counter[1] << 8));
  if (c-- == 0) NESIRQLine |= 1;
  Sunsoft3Regs.Counter[0] = static_cast<uint8_t>(c);
  Sunsoft3Regs.Counter[1] = static_cast<uint8_t>(c >> 8);
}
void S3Start() {
  if ((Sunsoft3Regs.Control & 0x10) == 0) {
    NESCPUCycleHook = NES_NoHook;
    return;
  }
  NESCPUCycleHook = S3Count;
  S3Count();
}
void S3Mirror() { NES_MirrorVHAB(Sunsoft3Regs.Mirror); }
void S3Apply() {
  NESCPUCycleHook = S3Start;
  NES_MapPRG((Sunsoft3Regs.PRG & 0x1Fu) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(15u * 0x4000u, 0xC0, 0x40);
  for (uint32_t i = 0; i < 4; i++) NES_MapCHR((Sunsoft3Regs.CHR[i] & 0x3Fu) * 0x800u, i * 2, 2);
  NESMirrorHook();
}
void S3Write(uint32_t address) {
  // Only addresses with A11 set are registers, so $8000-$87FF, $9000-$97FF and so on are ignored.
  if ((address & 0x800) == 0) return;
  const uint8_t v = DataBus;
  const uint32_t r = (address >> 12) & 7;
  switch (r) {
    case 0: case 1: case 2: case 3:
      Sunsoft3Regs.CHR[r] = v;
      NES_MapCHR((v & 0x3Fu) * 0x800u, r * 2, 2);
      break;
    case 4:
      // Bit 7 of Control alternates the destination. After a control write clears it, the first
      // counter write toggles it on and fills the high byte, and the second fills the low byte.
      Sunsoft3Regs.Control ^= 0x80;
      Sunsoft3Regs.Counter[(Sunsoft3Regs.Control & 0x80) ? 1 : 0] = v;
      break;
    case 5:
      // Masking with 0x7F resets the counter-write toggle along with the new control value.
      Sunsoft3Regs.Control = v & 0x7F;
      NESIRQLine &= 0xFE;
      NESCPUCycleHook = S3Start;
      break;
    case 6:
      Sunsoft3Regs.Mirror = v;
      NESMirrorHook();
      break;
    default:
      Sunsoft3Regs.PRG = v;
      NES_MapPRG((v & 0x1Fu) * 0x4000u, 0x80, 0x40);
      break;
  }
}

constinit TStateBlock SSF3Block = State_Block("SSF3", &Sunsoft3Regs, sizeof(Sunsoft3Regs), S3Apply);

void S3Attach() {
  std::memset(&Sunsoft3Regs, 0, sizeof(Sunsoft3Regs));
  Bus_SetHandlers(0x80, 0xFF, nullptr, S3Write);
  NESMirrorHook = S3Mirror;
  State_RegisterBlock(SSF3Block);
}

// ---- Sunsoft-4 ----
void S4Mirror() {
  // With bit 4 clear, bit 0 picks plain mirroring. With it set, both nametable sources are 1 KB
  // CHR ROM banks with bit 7 forced: NTROM 0x05 becomes bank 0x85, offset 0x21400 before the mask.
  // Bit 0 then picks the arrangement: 0 gives quarters 0,1,0,1, and 1 gives 0,0,1,1.
  const uint8_t c = Sunsoft4Regs.Control;
  if ((c & 0x10) == 0) {
    if (c & 1)
      NES_MirrorHorizontal();
    else
      NES_MirrorVertical();
    return;
  }
  uint8_t* rom[2];
  for (int i = 0; i < 2; i++) rom[i] = NESCHRBase + (((Sunsoft4Regs.NTROM[i] | 0x80u) * 1024u) & NESCHRMask);
  const int order[2][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}};
  for (uint32_t q = 0; q < 4; q++) {
    uint32_t quarter = q;
    uint8_t* p = rom[order[c & 1][q]];
    NES_SetNametablePointer(quarter, p);
    // Marks PPU pages 8+q and 12+q as ROM, covering the quarter and its copy 4 KB higher.
    for (uint32_t s : {8 + q, 12 + q}) NES_PPUPageSetROM(s);
  }
}
void S4Apply() {
  NES_MapPRG((Sunsoft4Regs.PRG & 0x0Fu) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(15u * 0x4000u, 0xC0, 0x40);
  for (uint32_t i = 0; i < 4; i++) NES_MapCHR((Sunsoft4Regs.CHR[i] & 0x7Fu) * 0x800u, i * 2, 2);
  NESMirrorHook();
}
void S4Write(uint32_t address) {
  const uint8_t v = DataBus;
  // r is A14-A12: 0-3 set the 2 KB CHR banks ($8000-$BFFF), 4-5 the nametable ROM banks, 6 the
  // control byte, 7 the 16 KB PRG bank at $8000.
  const uint32_t r = (address >> 12) & 7;
  switch (r) {
    case 0: case 1: case 2: case 3:
      Sunsoft4Regs.CHR[r] = v;
      NES_MapCHR((v & 0x7Fu) * 0x800u, r * 2, 2);
      break;
    case 4: case 5:
      Sunsoft4Regs.NTROM[r - 4] = v;
      NESMirrorHook();
      break;
    case 6:
      Sunsoft4Regs.Control = v;
      NESMirrorHook();
      break;
    default:
      Sunsoft4Regs.PRG = v;
      NES_MapPRG((v & 0x0Fu) * 0x4000u, 0x80, 0x40);
      break;
  }
}

constinit TStateBlock SSF4Block = State_Block("SSF4", &Sunsoft4Regs, sizeof(Sunsoft4Regs), S4Apply);

void S4Attach() {
  std::memset(&Sunsoft4Regs, 0, sizeof(Sunsoft4Regs));
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  Bus_SetHandlers(0x80, 0xFF, nullptr, S4Write);
  NESMirrorHook = S4Mirror;
  State_RegisterBlock(SSF4Block);
}

}  // namespace

// The two Sunsoft-1 records share a name; one banks CHR and the other PRG from the same register.
constinit TChipRecord Sunsoft1CChip = Chip_Record("Sunsoft-1", S1CAttach, nullptr, S1CApply);
constinit TChipRecord Sunsoft1PChip = Chip_Record("Sunsoft-1", S1PAttach, nullptr, S1PApply);
constinit TChipRecord Sunsoft2Chip = Chip_Record("Sunsoft-2", S2Attach, nullptr, S2Apply);
constinit TChipRecord Sunsoft3Chip = Chip_Record("Sunsoft-3", S3Attach, nullptr, S3Apply);
constinit TChipRecord Sunsoft4Chip = Chip_Record("Sunsoft-4", S4Attach, nullptr, S4Apply);
