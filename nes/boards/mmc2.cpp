/*
 * Emulates the MMC2 and MMC4 on one register record. CPU writes at $A000-$FFFF, one register per 4
 * KB range, set PRG, the four CHR bank registers and mirroring. MMC2_LatchWatch, installed as the
 * picture unit's memory read, flips Latch0 or Latch1 on the marker tiles, and ApplyLatch0 and
 * ApplyLatch1 then map the register that the latch selects. Loading the "MMC2" or "MMC4" block
 * resets both latches to FD; the "MC2X" block, when present and valid, writes the saved latches
 * and applies everything again.
 */
#include "nes/boards/mmc2.h"

#include <cstddef>

#include "frame/bus.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"

TMMC2Regs MMC2Regs;

namespace {

void AfterLoad();
void LatchesAfterLoad();
const char* CheckLatches(const uint8_t* data, uint32_t size);

// Which register each half follows, "MC2X"; a file without it finds both
// halves on FD, as after power-on (AfterLoad).
static_assert(offsetof(TMMC2Regs, Latch1) == offsetof(TMMC2Regs, Latch0) + 1);
constinit TStateBlock LatchBlock =
    State_Checked(State_ExtraBlock("MC2X", &MMC2Regs.Latch0, 2, LatchesAfterLoad), CheckLatches);

}  // namespace

constinit TStateBlock MMC2Block = State_Block("MMC2", &MMC2Regs, 6, AfterLoad);
constinit TStateBlock MMC4Block = State_Block("MMC4", &MMC2Regs, 6, AfterLoad);

namespace {

bool IsMMC4 = false;

// Every latch is 0 or 1.
const char* CheckLatches(const uint8_t* data, uint32_t size) {
  for (uint32_t i = 0; i < size; i++)
    if (data[i] > 1) return "CHR latch out of range";
  return nullptr;
}

void LatchesAfterLoad() { MMC2_ApplyAll(); }

void ApplyPRG() {
  if (IsMMC4) {
    NES_MapPRG((MMC2Regs.PRG & 0x0F) * 0x4000u, 0x80, 0x40);
    NES_MapPRG(15u * 0x4000u, 0xC0, 0x40);
  } else {
    // MMC2: PRG $03 maps offset $6000 at $8000, with 8 KB banks 13-15 fixed above it; the MMC4
    // branch maps the same value as 16 KB bank 3, offset $C000.
    NES_MapPRG((MMC2Regs.PRG & 0x0F) * 0x2000u, 0x80, 0x20);
    NES_MapPRG(13u * 0x2000u, 0xA0, 0x20);
    NES_MapPRG(14u * 0x2000u, 0xC0, 0x20);
    NES_MapPRG(15u * 0x2000u, 0xE0, 0x20);
  }
}

void ApplyLatch0() {
  uint8_t v = MMC2Regs.Latch0 ? MMC2Regs.FE0 : MMC2Regs.FD0;
  // Mapped0 caches the last value mapped, so repeated latch hits on the same tile rows cause no
  // remap; only bits 4-0 select the 4 KB bank, so $12 maps offset $12000.
  if (v == MMC2Regs.Mapped0) return;
  MMC2Regs.Mapped0 = v;
  NES_MapCHR((v & 0x1Fu) * 0x1000u, 0, 4);
}

void ApplyLatch1() {
  uint8_t v = MMC2Regs.Latch1 ? MMC2Regs.FE1 : MMC2Regs.FD1;
  if (v == MMC2Regs.Mapped1) return;
  MMC2Regs.Mapped1 = v;
  NES_MapCHR((v & 0x1Fu) * 0x1000u, 4, 4);
}

void Mirror() {
  if (MMC2Regs.Mirror & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void WritePRG(uint32_t) {
  MMC2Regs.PRG = DataBus;
  ApplyPRG();
}
void WriteFD0(uint32_t) {
  MMC2Regs.FD0 = DataBus;
  ApplyLatch0();
}
void WriteFE0(uint32_t) {
  MMC2Regs.FE0 = DataBus;
  ApplyLatch0();
}
void WriteFD1(uint32_t) {
  MMC2Regs.FD1 = DataBus;
  ApplyLatch1();
}
void WriteFE1(uint32_t) {
  MMC2Regs.FE1 = DataBus;
  ApplyLatch1();
}
void WriteMirror(uint32_t) {
  MMC2Regs.Mirror = DataBus;
  NESMirrorHook();
}

void AttachChip(bool mmc4) {
  IsMMC4 = mmc4;
  MMC2Regs = TMMC2Regs{};
  MMC2Regs.Mapped0 = MMC2Regs.Mapped1 = 1;  // the first apply maps bank 0
  NESMirrorHook = Mirror;
  NESPPUMemRead = MMC2_LatchWatch;
  Bus_SetHandlers(0xA0, 0xAF, nullptr, WritePRG);
  Bus_SetHandlers(0xB0, 0xBF, nullptr, WriteFD0);
  Bus_SetHandlers(0xC0, 0xCF, nullptr, WriteFE0);
  Bus_SetHandlers(0xD0, 0xDF, nullptr, WriteFD1);
  Bus_SetHandlers(0xE0, 0xEF, nullptr, WriteFE1);
  Bus_SetHandlers(0xF0, 0xFF, nullptr, WriteMirror);
  State_RegisterBlock(mmc4 ? MMC4Block : MMC2Block);
  State_RegisterBlock(LatchBlock);
}

void AfterLoad() {
  MMC2Regs.Latch0 = MMC2Regs.Latch1 = 0;
  MMC2_ApplyAll();
}

void PNROMAttach() { AttachChip(false); }

}  // namespace

constinit TChipRecord PNROMChip = Chip_Record("PNROM", PNROMAttach, nullptr, MMC2_ApplyAll);

void MMC2_AttachMMC4() {
  AttachChip(true);
  // The MMC4 board adds battery RAM at $6000-$7FFF; the PNROM attach leaves that range alone.
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
}

uint8_t MMC2_LatchWatch(uint32_t address) {
  // The byte is read through the current mapping before the latch switches, so the marker tile
  // itself still comes from the old bank; address & $3FF8 matches all eight bytes of the row, so
  // $0FDB acts like $0FD8.
  const uint8_t value = NESPPUReadHandlers[(address >> 10) & 15](address);
  switch (address & 0x3FF8) {
    case 0x0FD8:
      MMC2Regs.Latch0 = 0;
      ApplyLatch0();
      break;
    case 0x0FE8:
      MMC2Regs.Latch0 = 1;
      ApplyLatch0();
      break;
    case 0x1FD8:
      MMC2Regs.Latch1 = 0;
      ApplyLatch1();
      break;
    case 0x1FE8:
      MMC2Regs.Latch1 = 1;
      ApplyLatch1();
      break;
    default:
      break;
  }
  return value;
}

void MMC2_ApplyAll() {
  ApplyPRG();
  ApplyLatch0();
  ApplyLatch1();
  NESMirrorHook();
}
