// Tengen Rambo-1. Saved as "RMB1" (18 bytes); the deferred action, the
// prescaler, the A12 history, the IRQ-assert value and the clock flags as
// "RMBX".
#include "nes/boards/rambo1.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"

TRambo1Regs Rambo1Regs;
TRambo1Internal Rambo1Internal;

namespace {

void AfterLoad();

constinit TStateBlock Block = State_Block("RMB1", &Rambo1Regs, sizeof(Rambo1Regs), AfterLoad);

TRambo1Regs& R = Rambo1Regs;
TRambo1Internal& I = Rambo1Internal;

// Row 0 of kOrder (Select bit 6 clear) maps PRG[0], PRG[1], PRG[2] to $8000, $A000, $C000; row 1
// puts PRG[2] at $8000 and shifts the other two up. The 0x1F mask keeps bank numbers below 32, and
// $E000 always shows bank 31.
void ApplyPRG() {
  static const uint8_t kOrder[2][3] = {{0, 1, 2}, {2, 0, 1}};
  const uint8_t* order = kOrder[(R.Select >> 6) & 1];
  for (uint32_t w = 0; w < 3; w++) NES_MapPRG((R.PRG[order[w]] & 0x1Fu) * 0x2000u, 0x80 + 0x20 * w, 0x20);
  NES_MapPRG(31u * 0x2000u, 0xE0, 0x20);
}

// x = 4 swaps the two 4 KB halves through i ^ x. With inversion on, CHR[0] in 1 KB mode lands in
// slot 4 ($1000) instead of slot 0. In 2 KB mode CHR[1] and CHR[3] are ignored, and CHR[0] and
// CHR[2] drop bit 0 to name an even/odd pair.
void ApplyCHR() {
  const uint32_t x = (R.Select & 0x80) ? 4 : 0;
  if (R.Select & 0x20) {
    for (uint32_t i = 0; i < 4; i++) NES_MapCHR(R.CHR[i] * 1024u, i ^ x, 1);
  } else {
    NES_MapCHR((R.CHR[0] & 0xFEu) * 1024u, 0 ^ x, 1);
    NES_MapCHR(((R.CHR[0] & 0xFEu) + 1) * 1024u, 1 ^ x, 1);
    NES_MapCHR((R.CHR[2] & 0xFEu) * 1024u, 2 ^ x, 1);
    NES_MapCHR(((R.CHR[2] & 0xFEu) + 1) * 1024u, 3 ^ x, 1);
  }
  for (uint32_t i = 4; i < 8; i++) NES_MapCHR(R.CHR[i] * 1024u, i ^ x, 1);
}

void Mirror() {
  if (R.Mirror & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

// A pending reload swallows one clock without counting. Otherwise, a counter of 1 becomes 0 and
// raises the IRQ (if AssertValue is 1). A counter of 0 borrows to 255 and is then reloaded from
// Latch, with no IRQ on that clock.
void CPUClock() {
  if (I.Reload) {
    I.Reload = false;
    return;
  }
  const bool borrow = R.Counter == 0;
  R.Counter--;
  if (R.Counter == 0) NESIRQLine |= I.AssertValue;
  if (borrow) R.Counter = R.Latch;
}

// Unlike CPUClock, a borrow reloads first and then tests for zero. With Latch 0, every clock
// reloads 0 and asserts again.
void A12Clock() {
  if (I.Reload) {
    I.Reload = false;
    return;
  }
  if (R.Counter-- == 0) R.Counter = R.Latch;
  if (R.Counter == 0) NESIRQLine |= I.AssertValue;
}

// Runs once per CPU cycle. In CPU mode the prescaler cycles 0-3 and clocks on each return to 0,
// every fourth cycle. In A12 mode a seen edge becomes ClockPending on one cycle and a clock on the
// next. The deferred action always runs last, after any clocking in the same call.
void IRQRoutine() {
  if (R.Mode & 1) {
    I.Prescaler = (I.Prescaler + 1) & 3;
    if (I.Prescaler == 0) CPUClock();
  } else if (I.A12Edge) {
    I.A12Edge = false;
    I.ClockPending = true;
  } else if (I.ClockPending) {
    I.ClockPending = false;
    A12Clock();
  }
  if (I.Deferred) I.Deferred();
}

// The history holds the last 16 A12 samples. 0x0003 means the two newest are high and the fourteen
// before them low, so a rise counts once: the next high sample makes 0x0007.
void A12Watch() {
  I.A12History = static_cast<uint16_t>((I.A12History << 1) | ((NESPPUBusAddress >> 12) & 1));
  if (I.A12History == 0x0003) I.A12Edge = true;
}

// Runs one cycle after a $E000-$FFFF write, so the line cannot be reasserted in the write's own
// cycle.
void SetAssert() {
  I.AssertValue = R.Enabled & 1;
  I.Deferred = nullptr;
}
void CopyLatch() {
  R.Latch = I.Holding;
  I.Deferred = nullptr;
}
// A $C000 write reaches Latch only on the second cycle-hook call after it: DeferLatch first
// replaces itself with CopyLatch.
void DeferLatch() { I.Deferred = CopyLatch; }

void ApplyAll() {
  I.Deferred = nullptr;
  NESCPUCycleHook = IRQRoutine;
  ApplyPRG();
  ApplyCHR();
  NESMirrorHook();
}

// ---- "RMBX": the counter's working values outside "RMB1" ----

// A file without "RMBX" finds them as after power-on.
void AfterLoad() {
  I = TRambo1Internal{};
  ApplyAll();
}

// A saved deferred action is its position in this table, 0 to 3, so no function address goes into
// the file.
const TNESHook kDeferred[] = {nullptr, CopyLatch, DeferLatch, SetAssert};
// One byte each for the action number, Holding, Prescaler, AssertValue and the three flags, plus
// two for A12History.
constexpr uint32_t kInternalSize = 9;
uint8_t internalData[kInternalSize];

// The deferred action by number, and the values as a file holds them.
void PackInternal(TStatePack& p, TRambo1Internal& i, uint8_t& deferred) {
  p.Field(deferred);
  p.Field(i.Holding);
  p.Field(i.Prescaler);
  p.Field(i.A12History);
  p.Field(i.AssertValue);
  p.Field(i.ClockPending);
  p.Field(i.A12Edge);
  p.Field(i.Reload);
}

// Packs a copy because PackInternal takes non-const references so it can also serve loading.
void InternalBeforeSave() {
  TRambo1Internal i = I;
  uint8_t deferred = Common_NumberIn(kDeferred, I.Deferred);
  TStatePack p(internalData, kInternalSize, false);
  PackInternal(p, i, deferred);
}

// The deferred action is one of four, the value the IRQ line takes one bit.
const char* CheckInternal(const uint8_t* data, uint32_t size) {
  // Unpacks into scratch values, so data that fails a check never reaches Rambo1Internal.
  TRambo1Internal i{};
  uint8_t deferred = 0;
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackInternal(p, i, deferred);
  if (deferred >= sizeof(kDeferred) / sizeof(kDeferred[0])) return "deferred action out of range";
  if (i.AssertValue > 1) return "IRQ value out of range";
  return nullptr;
}

void InternalAfterLoad() {
  uint8_t deferred = 0;
  TStatePack p(internalData, kInternalSize, true);
  PackInternal(p, I, deferred);
  I.Deferred = kDeferred[deferred];
}

constinit TStateBlock InternalBlock = State_Checked(
    State_ExtraBlock("RMBX", internalData, kInternalSize, InternalAfterLoad, InternalBeforeSave), CheckInternal);

// Even addresses write Select and remap only what changed: bit 6 the PRG order, bits 5 and 7 the
// CHR layout. A write that changes only the command bits remaps nothing. Odd addresses write the
// register picked by the command: 6, 7 and 15 go to PRG[0..2], others through kSlot, and commands
// 10-14 are ignored.
void Write8000(uint32_t address) {
  const uint8_t v = DataBus;
  if ((address & 1) == 0) {
    const uint8_t changed = R.Select ^ v;
    R.Select = v;
    if (changed & 0x40) ApplyPRG();
    if (changed & 0xA0) ApplyCHR();
    return;
  }
  static const int8_t kSlot[16] = {0, 2, 4, 5, 6, 7, -1, -1, 1, 3, -1, -1, -1, -1, -1, -1};
  const uint32_t cmd = R.Select & 0x0F;
  if (cmd == 6 || cmd == 7 || cmd == 15) {
    R.PRG[cmd == 15 ? 2 : cmd - 6] = v;
    ApplyPRG();
  } else if (kSlot[cmd] >= 0) {
    R.CHR[kSlot[cmd]] = v;
    ApplyCHR();
  }
}

void WriteA000(uint32_t address) {
  if (address & 1) {
    R.OddA001 = DataBus;
  } else {
    R.Mirror = DataBus;
    NESMirrorHook();
  }
}

// The odd address also zeroes the counter and prescaler and sets Reload, so the next clock is
// skipped.
void WriteC000(uint32_t address) {
  if (address & 1) {
    R.Mode = DataBus;
    I.Prescaler = 0;
    R.Counter = 0;
    I.Reload = true;
  } else {
    I.Holding = DataBus;
    I.Deferred = DeferLatch;
  }
}

// Clears the line and AssertValue at once; SetAssert sets the new AssertValue a cycle later.
void WriteE000(uint32_t address) {
  R.Enabled = address & 1;
  NESIRQLine &= 0xFE;
  I.AssertValue = 0;
  I.Deferred = SetAssert;
}

// PRG 0xFF becomes bank 31 in every window after the 0x1F mask. Select 0x20 starts in 1 KB CHR
// mode.
void Attach() {
  R = TRambo1Regs{};
  for (uint8_t& p : R.PRG) p = 0xFF;
  R.Select = 0x20;
  R.Counter = 0xFF;
  R.Latch = 0xFF;
  I = TRambo1Internal{};
  Bus_SetHandlers(0x80, 0x9F, nullptr, Write8000);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, WriteA000);
  Bus_SetHandlers(0xC0, 0xDF, nullptr, WriteC000);
  Bus_SetHandlers(0xE0, 0xFF, nullptr, WriteE000);
  NESMirrorHook = Mirror;
  NESPPUAddressHook = A12Watch;
  State_RegisterBlock(Block);
  State_RegisterBlock(InternalBlock);
}

}  // namespace

constinit TChipRecord Rambo1Chip = Chip_Record("Tengen Rambo-1", Attach, nullptr, ApplyAll);
