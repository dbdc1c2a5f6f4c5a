/*
 * Keeps the breakpoint table and a compact list of its enabled addresses, which the main
 * processor's stop hook scans at each opcode, and reads the interrupt vectors for the debugger's
 * list. Every change to the table (add, delete, clear, enable or disable) rebuilds the list and
 * then calls Dbg_UpdateHookSlots, so the hook slots follow the list after each change.
 * Brk_CheckMain is the hook body: on a hit it records the address and ends the main processor's
 * run.
 */
#include "debugger/breakpoints.h"

#include "cpu/processor.h"
#include "debugger/disasm/disasm.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/machine.h"

TBreakpoint BreakpointTable[kBreakpointCount];
int32_t BreakpointCount = 0;
uint32_t BreakpointProbe = 0;
bool BreakpointHit = false;
uint32_t BreakpointHitAddress = 0;

namespace {

// The enabled addresses, rebuilt whenever the table changes.
uint32_t EnabledAddresses[kBreakpointCount];
int32_t EnabledCount = 0;

// An entry is enabled exactly when its flag byte (bits 31-24) is 0, which is what Address below
// 0x1000000 tests: 0x00C000 enters the list, 0x0100C000 does not. The list keeps table order.
void Rebuild() {
  EnabledCount = 0;
  for (int32_t i = 0; i < BreakpointCount; i++)
    if (BreakpointTable[i].Address < 0x1000000) EnabledAddresses[EnabledCount++] = BreakpointTable[i].Address;
  Dbg_UpdateHookSlots();
}

// True, with the hit noted, when pc is an enabled address.
bool StopsAt(uint32_t pc) {
  for (int32_t i = 0; i < EnabledCount; i++) {
    if (EnabledAddresses[i] == pc) {
      BreakpointHit = true;
      BreakpointHitAddress = pc;
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t Brk_Find(uint32_t address) {
  BreakpointProbe = 0;
  // BreakpointProbe moves with i and stays at the matching index on a hit, so after a miss it
  // equals BreakpointCount. The match ignores the flag byte, which is what gets returned.
  for (int32_t i = 0; i < BreakpointCount; i++, BreakpointProbe++) {
    const uint32_t word = BreakpointTable[i].Address;
    if ((word & 0xFFFFFF) == address) return static_cast<int32_t>(word >> 24);
  }
  return -1;
}

int32_t Brk_Add(uint32_t addressWord, uint32_t action, int32_t counter) {
  if (BreakpointCount >= kBreakpointCount) return -1;
  BreakpointTable[BreakpointCount] = TBreakpoint{addressWord, action, counter};
  const int32_t index = BreakpointCount++;
  Rebuild();
  return index;
}

void Brk_Delete(int32_t index) {
  if (index < 0 || index > 31 || index >= BreakpointCount) return;
  // Later entries move down one place, so every index above the deleted one drops by one.
  for (int32_t i = index; i + 1 < BreakpointCount; i++) BreakpointTable[i] = BreakpointTable[i + 1];
  BreakpointCount--;
  Rebuild();
}

void Brk_Clear() {
  BreakpointCount = 0;
  Rebuild();
}

void Brk_SetEnabled(int32_t index, bool enabled) {
  if (index < 0 || index > 31) return;
  uint32_t& word = BreakpointTable[index].Address;
  // Replaces the whole flag byte with 0 or 1 and keeps the 24 address bits.
  word = (word & 0xFFFFFF) | (enabled ? 0u : 0x1000000u);
  Rebuild();
}

int32_t Brk_EnabledCount() { return EnabledCount; }

void Brk_CheckMain() {
  const TMachineProcessor& p = CurrentMachine->Processors[0];
  // EndRun is reached only on a hit; StopsAt has already set BreakpointHit and the address.
  if (StopsAt(p.OpcodeAddress())) p.EndRun();
}

// ---- interrupt vectors ----

int32_t Int_ReadVectors(TInterruptVector out[16]) {
  // Rows 0-7 are the emulation set from $FFFE down, rows 8-15 the native set from $FFEE down; irq
  // and brk share $FFFE in the first set. Processors other than a 65816 get the first eight only.
  static const TInterruptVector kRows[16] = {
      {0xFFFE, 0, "irq"},   {0xFFFC, 0, "reset"}, {0xFFFA, 0, "nmi"}, {0xFFF8, 0, "abort"},
      {0xFFFE, 0, "brk"},   {0xFFF4, 0, "cop"},   {0xFFF2, 0, "---"}, {0xFFF0, 0, "---"},
      {0xFFEE, 0, "irq"},   {0xFFEC, 0, "---"},   {0xFFEA, 0, "nmi"}, {0xFFE8, 0, "abort"},
      {0xFFE6, 0, "brk"},   {0xFFE4, 0, "cop"},   {0xFFE2, 0, "---"}, {0xFFE0, 0, "---"}};
  // The 65816 has a second set for its native mode.
  const int32_t count = CurrentMachine->Processors[0].Kind == PROCESSOR_65816 ? 16 : 8;
  // Each target is the little-endian word at the vector: bytes $00 at Vector and $80 at Vector+1
  // give $8000.
  for (int32_t i = 0; i < count; i++) {
    out[i] = kRows[i];
    // Through the loaded machine's own debug read, whatever machine it is.
    out[i].Target = Bus_DebugRead(kRows[i].Vector) | (Bus_DebugRead(kRows[i].Vector + 1u) << 8);
  }
  return count;
}

void Int_RowText(const TInterruptVector& v, TShortStr& out) {
  out = TShortStr();
  Disasm_Hex(out, v.Target, 6);
  Common_PStrAppendChar(out, ' ');
  // A symbol at the target takes the place of the vector's name, so a labelled handler shows its
  // label rather than "nmi".
  if (const uint8_t* name = Sym_Find(v.Target))
    Disasm_AppendName(out, name);
  else
    Common_PStrAppend(out, v.Name);
}
