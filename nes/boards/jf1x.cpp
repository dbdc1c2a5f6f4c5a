// The Jaleco latch boards: one register (JF-17 and JF-19: a PRG and a CHR
// register taken on rising strobe bits) selecting 32 KB or 16 KB of PRG and
// 8 KB of CHR; the JF-16 also picks the single-screen nametable.
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/jaleco.h"
#include "nes/nes_mapper.h"

// Shared by all five boards: byte 0 holds the latch (the PRG register on JF-17 and JF-19), byte 1
// the JF-13 $7000 value or the JF-17 and JF-19 CHR register, and byte 2 the JF-17 and JF-19 strobe
// history; each board's block saves only the bytes it uses.
uint8_t JalecoJFRegs[3];

namespace {


// Bits 5-4 pick the 32 KB PRG bank and bits 3-0 the 8 KB CHR bank; for example, $23 maps PRG
// offset $10000 and CHR offset $6000.
void JF11Apply() {
  NES_MapPRG(((JalecoJFRegs[0] >> 4) & 3u) * 0x8000u, 0x80, 0x80);
  NES_MapCHR((JalecoJFRegs[0] & 0x0Fu) * 0x2000u, 0, 8);
}
void JF13Apply() {
  NES_MapPRG(((JalecoJFRegs[0] >> 4) & 3u) * 0x8000u, 0x80, 0x80);
  NES_MapCHR((JalecoJFRegs[0] & 7u) * 0x2000u, 0, 8);
}
void JF16Mirror() {
  if (JalecoJFRegs[0] & 8)
    NES_MirrorSingleB();
  else
    NES_MirrorSingleA();
}
void JF16Apply() {
  NESMirrorHook();
  NES_MapPRG((JalecoJFRegs[0] & 7u) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(7u * 0x4000u, 0xC0, 0x40);
  NES_MapCHR(((JalecoJFRegs[0] >> 4) & 0x0Fu) * 0x2000u, 0, 8);
}
void JF17Apply() {
  NES_MapPRG((JalecoJFRegs[0] & 0x0Fu) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(15u * 0x4000u, 0xC0, 0x40);
  NES_MapCHR((JalecoJFRegs[1] & 0x0Fu) * 0x2000u, 0, 8);
}
void JF19Apply() {
  NES_MapPRG(0, 0x80, 0x40);
  NES_MapPRG((JalecoJFRegs[0] & 0x0Fu) * 0x4000u, 0xC0, 0x40);
  NES_MapCHR((JalecoJFRegs[1] & 0x0Fu) * 0x2000u, 0, 8);
}

constinit TStateBlock JF11Block = State_Block("JF11", JalecoJFRegs, 1, JF11Apply);
constinit TStateBlock JF13Block = State_Block("JF13", JalecoJFRegs, 2, JF13Apply);
constinit TStateBlock JF16Block = State_Block("JF16", JalecoJFRegs, 1, JF16Apply);
constinit TStateBlock JF17Block = State_Block("JF17", JalecoJFRegs, 3, JF17Apply);
constinit TStateBlock JF19Block = State_Block("JF19", JalecoJFRegs, 3, JF19Apply);

void JF11Write(uint32_t) {
  const uint8_t v = DataBus & 0x3F;
  if (v == JalecoJFRegs[0]) return;
  JalecoJFRegs[0] = v;
  JF11Apply();
}

void JF13Write(uint32_t) {
  const uint8_t d = DataBus;
  // Regroups the written byte for JF13Apply: data bits 1-0 stay, bits 7-6 move to 3-2 and bits 5-4
  // stay. For $61 this gives $25, which is PRG bank 2 and CHR bank 5 (bit 2 comes from data bit
  // 6); bit 3 is stored but plays no part in mapping.
  const uint8_t v = static_cast<uint8_t>((d & 3) | ((d >> 4) & 0x0C) | ((d >> 0) & 0x30));
  if (v == JalecoJFRegs[0]) return;
  JalecoJFRegs[0] = v;
  JF13Apply();
}

// Only stored and saved; no mapping depends on it.
void JF13Store(uint32_t) { JalecoJFRegs[1] = DataBus; }

void JF16Write(uint32_t) {
  if (DataBus == JalecoJFRegs[0]) return;
  JalecoJFRegs[0] = DataBus;
  JF16Apply();
}

// The strobes: returns the bits (7 PRG, 6 CHR) that rose with this write.
uint8_t Strobe() {
  // The high nibble keeps the previous write's bits 7-4 and the low nibble takes this write's, so
  // a strobe rose when its old bit is 0 and its new one 1. After $00, writing $85 gives history
  // $08 and returns $80; writing $85 again gives $88 and returns 0.
  const uint8_t h = static_cast<uint8_t>(((JalecoJFRegs[2] & 0x0F) << 4) | (DataBus >> 4));
  JalecoJFRegs[2] = h;
  uint8_t rose = 0;
  if ((h & 0x80) == 0 && (h & 0x08)) rose |= 0x80;
  if ((h & 0x40) == 0 && (h & 0x04)) rose |= 0x40;
  return rose;
}

void JF17Write(uint32_t) {
  const uint8_t value = DataBus;
  const uint8_t rose = Strobe();
  if (rose & 0x80) JalecoJFRegs[0] = value & 0x0F;
  if (rose & 0x40) JalecoJFRegs[1] = value & 0x0F;
  if (rose) JF17Apply();
}

void JF19Write(uint32_t) {
  const uint8_t value = DataBus;
  const uint8_t rose = Strobe();
  if (rose & 0x80) JalecoJFRegs[0] = value & 0x0F;
  if (rose & 0x40) JalecoJFRegs[1] = value & 0x0F;
  if (rose) JF19Apply();
}

// Zeroing the strobe history makes the first write with bit 7 or bit 6 set count as a rising
// strobe.
void Clear(TStateBlock& block) {
  std::memset(JalecoJFRegs, 0, sizeof(JalecoJFRegs));
  State_RegisterBlock(block);
}

void JF11Attach() {
  Clear(JF11Block);
  Bus_SetHandlers(0x60, 0x7F, nullptr, JF11Write);
}
void JF13Attach() {
  Clear(JF13Block);
  Bus_SetHandlers(0x60, 0x6F, nullptr, JF13Write);
  Bus_SetHandlers(0x70, 0x7F, nullptr, JF13Store);
}
void JF16Attach() {
  Clear(JF16Block);
  Bus_SetHandlers(0x80, 0xFF, nullptr, JF16Write);
  NESMirrorHook = JF16Mirror;
}
void JF17Attach() {
  Clear(JF17Block);
  Bus_SetHandlers(0x80, 0xFF, nullptr, JF17Write);
}
void JF19Attach() {
  Clear(JF19Block);
  Bus_SetHandlers(0x80, 0xFF, nullptr, JF19Write);
}

}  // namespace

constinit TChipRecord JF11Chip = Chip_Record("Jaleco JF-11", JF11Attach, nullptr, JF11Apply);
constinit TChipRecord JF13Chip = Chip_Record("Jaleco JF-13", JF13Attach, nullptr, JF13Apply);
constinit TChipRecord JF16Chip = Chip_Record("Jaleco JF-16", JF16Attach, nullptr, JF16Apply);
constinit TChipRecord JF17Chip = Chip_Record("Jaleco JF-17", JF17Attach, nullptr, JF17Apply);
constinit TChipRecord JF19Chip = Chip_Record("Jaleco JF-19", JF19Attach, nullptr, JF19Apply);
