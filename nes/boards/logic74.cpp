// Discrete-logic latch boards and multicarts: one latch (two on the Rumble
// Station), no IRQ. Every board applies PRG, then CHR, then the mirroring
// hook where it owns one; the re-apply routine applies the latch as stored.
//   "74*174/138" (79, 113): $4100-$7FFF with address bit 8 set; PRG 32 KB
//     bits 5-3, CHR bits 2-0 and bit 6; the 113 record mirrors from bit 7.
//   "74*139/74" (87): $6000-$7FFF, CHR bank with bits 0 and 1 swapped.
//   "74*161/32": $8000-$FFFF, CHR bank bits 3-0.
//   "74*161/138" (38): $7000-$7FFF and $F000-$FFFF; PRG bits 1-0, CHR bits 3-2.
//   "ACTION 52" (228): address and data latched as one 16-bit word.
//   "Rumble Station" (46): outer latch at $6000-$7FFF, inner at $8000-$FFFF.
//   "CDI_REVA" (11): PRG bits 1-0, CHR bits 7-4.
//   "74*161/161/32" (70, 152): bus conflicts; 16 KB PRG bits 6-4, CHR bits
//     3-0; the 152 record mirrors single-screen from bit 7.
//   "UNROM" (180): bus conflicts; $8000 fixed to bank 0, $C000 the latch.
//   "Mapper 240": $4100-$5FFF and $8000-$FFFF; PRG bits 7-4, CHR bits 3-0.
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

uint8_t Logic74Latch[2];

namespace {

void (*Apply)() = nullptr;  // the attached board's apply routine

void Reapply() {
  if (Apply) Apply();
}

constinit TStateBlock CartBlock1 = State_Block("CART", Logic74Latch, 1, Reapply);
constinit TStateBlock CartBlock2 = State_Block("CART", Logic74Latch, 2, Reapply);
constinit TStateBlock GameBlock = State_Block("GAME", Logic74Latch, 2, Reapply);

void MapPRG32(uint32_t bank) { NES_MapPRG(bank * 0x8000u, 0x80, 0x80); }
void MapCHR8(uint32_t bank) { NES_MapCHR(bank * 0x2000u, 0, 8); }

// A latch that applies only when the value changes.
void Latch(uint8_t v) {
  if (v == Logic74Latch[0]) return;
  Logic74Latch[0] = v;
  Apply();
}

void Attach(void (*apply)(), TStateBlock& block) {
  std::memset(Logic74Latch, 0, sizeof(Logic74Latch));
  Apply = apply;
  State_RegisterBlock(block);
}

// ---- 74*174/138 ----
void AVEApply() {
  const uint8_t v = Logic74Latch[0];
  MapPRG32((v >> 3) & 7);
  MapCHR8((v & 7) | ((v >> 3) & 8));
  NESMirrorHook();
}
void AVEWrite(uint32_t address) {
  if ((address & 0x100) == 0) return;
  Logic74Latch[0] = DataBus;
  AVEApply();
}
void AVEMirror() {
  if (Logic74Latch[0] & 0x80)
    NES_MirrorVertical();
  else
    NES_MirrorHorizontal();
}
void AVEInstall() {
  Attach(AVEApply, CartBlock1);
  Bus_SetHandlers(0x41, 0x7F, nullptr, AVEWrite);
}
void AVEAttach79() { AVEInstall(); }
void AVEAttach113() {
  NESMirrorHook = AVEMirror;
  AVEInstall();
}

// ---- 74*139/74 ----
void LS139Apply() {
  const uint8_t v = Logic74Latch[0];
  MapCHR8(((v & 1) << 1) | (v >> 1));
}
void LS139Write(uint32_t) { Latch(DataBus & 3); }
void LS139Attach() {
  Attach(LS139Apply, CartBlock1);
  Bus_SetHandlers(0x60, 0x7F, nullptr, LS139Write);
}

// ---- 74*161/32 ----
void LS161_32Apply() { MapCHR8(Logic74Latch[0]); }
void LS161_32Write(uint32_t) { Latch(DataBus & 0x0F); }
void LS161_32Attach() {
  Attach(LS161_32Apply, CartBlock1);
  Bus_SetHandlers(0x80, 0xFF, nullptr, LS161_32Write);
}

// ---- 74*161/138 ----
void LS161_138Apply() {
  MapPRG32(Logic74Latch[0] & 3);
  MapCHR8((Logic74Latch[0] >> 2) & 3);
}
void LS161_138Write(uint32_t) { Latch(DataBus & 0x0F); }
void LS161_138Attach() {
  Attach(LS161_138Apply, CartBlock1);
  Bus_SetHandlers(0x70, 0x7F, nullptr, LS161_138Write);
  Bus_SetHandlers(0xF0, 0xFF, nullptr, LS161_138Write);
}

// ---- ACTION 52 ----
void Action52Apply() {
  const uint32_t word = Logic74Latch[0] | (Logic74Latch[1] << 8);
  const uint32_t b = (word >> 8) & 0x7F;
  if (word & 0x80) {
    NES_MapPRG(b * 0x4000u, 0x80, 0x40);
    NES_MapPRG(b * 0x4000u, 0xC0, 0x40);
  } else {
    NES_MapPRG((b & 0x7E) * 0x4000u, 0x80, 0x40);
    NES_MapPRG((b | 1) * 0x4000u, 0xC0, 0x40);
  }
  MapCHR8(word & 0x7F);
  NESMirrorHook();
}
void Action52Mirror() {
  if (Logic74Latch[1] & 0x80)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}
void Action52Write(uint32_t address) {
  const uint32_t word = ((address & 0x3FFF) << 2) | (DataBus & 3);
  Logic74Latch[0] = static_cast<uint8_t>(word);
  Logic74Latch[1] = static_cast<uint8_t>(word >> 8);
  Action52Apply();
}
void Action52Attach() {
  Attach(Action52Apply, CartBlock2);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Action52Write);
  NESMirrorHook = Action52Mirror;
}

// ---- Rumble Station: [0] inner, [1] outer ----
void RumbleApply() {
  const uint8_t inner = Logic74Latch[0], outer = Logic74Latch[1];
  MapPRG32(((outer & 0x0Fu) << 1) | (inner & 1u));
  MapCHR8(((outer >> 4) << 3) | ((inner >> 4) & 7u));
}
void RumbleOuter(uint32_t) {
  if (DataBus == Logic74Latch[1]) return;
  Logic74Latch[1] = DataBus;
  RumbleApply();
}
void RumbleInner(uint32_t) { Latch(DataBus); }
void RumbleAttach() {
  Attach(RumbleApply, GameBlock);
  Bus_SetHandlers(0x60, 0x7F, nullptr, RumbleOuter);
  Bus_SetHandlers(0x80, 0xFF, nullptr, RumbleInner);
}

// ---- CDI_REVA (Color Dreams) ----
void ColorDreamsApply() {
  MapPRG32(Logic74Latch[0] & 3);
  MapCHR8((Logic74Latch[0] >> 4) & 0x0F);
}
void ColorDreamsWrite(uint32_t) { Latch(DataBus); }
void ColorDreamsAttach() {
  Attach(ColorDreamsApply, CartBlock1);
  Bus_SetHandlers(0x80, 0xFF, nullptr, ColorDreamsWrite);
}

// ---- 74*161/161/32 ----
void M152Apply() {
  const uint8_t v = Logic74Latch[0];
  NES_MapPRG(((v >> 4) & 7u) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(7u * 0x4000u, 0xC0, 0x40);
  MapCHR8(v & 0x0F);
  NESMirrorHook();
}
void M152Write(uint32_t address) { Latch(Latch_ConflictValue(address)); }
void M152Mirror() {
  if (Logic74Latch[0] & 0x80)
    NES_MirrorSingleB();
  else
    NES_MirrorSingleA();
}
void M152Install() {
  Attach(M152Apply, CartBlock1);
  Bus_SetHandlers(0x80, 0xFF, nullptr, M152Write);
}
void M152Attach70() { M152Install(); }
void M152Attach152() {
  NESMirrorHook = M152Mirror;
  M152Install();
}

// ---- UNROM (mapper 180) ----
void M180Apply() {
  NES_MapPRG(0, 0x80, 0x40);
  NES_MapPRG(Logic74Latch[0] * 0x4000u, 0xC0, 0x40);
}
void M180Write(uint32_t address) { Latch(Latch_ConflictValue(address) & 7); }
void M180Attach() {
  Attach(M180Apply, CartBlock1);
  Bus_SetHandlers(0x80, 0xFF, nullptr, M180Write);
}

// ---- Mapper 240 ----
void M240Apply() {
  MapPRG32((Logic74Latch[0] >> 4) & 0x0F);
  MapCHR8(Logic74Latch[0] & 0x0F);
}
void M240Write(uint32_t) {
  Logic74Latch[0] = DataBus;
  M240Apply();
}
void M240Attach() {
  Attach(M240Apply, CartBlock1);
  Bus_SetHandlers(0x41, 0x5F, nullptr, M240Write);
  Bus_SetHandlers(0x80, 0xFF, nullptr, M240Write);
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
}

}  // namespace

constinit TChipRecord AVEChip79 = Chip_Record("74*174/138", AVEAttach79, nullptr, Reapply);
constinit TChipRecord AVEChip113 = Chip_Record("74*174/138", AVEAttach113, nullptr, Reapply);
constinit TChipRecord LS139Chip = Chip_Record("74*139/74", LS139Attach, nullptr, Reapply);
constinit TChipRecord LS161_32Chip = Chip_Record("74*161/32", LS161_32Attach, nullptr, Reapply);
constinit TChipRecord LS161_138Chip = Chip_Record("74*161/138", LS161_138Attach, nullptr, Reapply);
constinit TChipRecord Action52Chip = Chip_Record("ACTION 52", Action52Attach, nullptr, Reapply);
constinit TChipRecord RumbleChip = Chip_Record("Rumble Station", RumbleAttach, nullptr, Reapply);
constinit TChipRecord ColorDreamsChip = Chip_Record("CDI_REVA", ColorDreamsAttach, nullptr, Reapply);
constinit TChipRecord M152Chip70 = Chip_Record("74*161/161/32", M152Attach70, nullptr, Reapply);
constinit TChipRecord M152Chip152 = Chip_Record("74*161/161/32", M152Attach152, nullptr, Reapply);
constinit TChipRecord M180Chip = Chip_Record("UNROM", M180Attach, nullptr, Reapply);
constinit TChipRecord M240Chip = Chip_Record("Mapper 240", M240Attach, nullptr, Reapply);
