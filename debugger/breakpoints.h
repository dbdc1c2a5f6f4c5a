// The breakpoint table (32 entries on 24-bit addresses, each enabled or
// disabled, with a pass count) and the interrupt-vector list.
//
// Stopping: when the table holds enabled entries, the main processor's hook
// slot compares each instruction's address with them and, on a hit, ends the
// frame's budget and raises BreakpointHit; the frame loop then pauses. With
// no enabled entry nothing is installed and the cores pay nothing. The main
// processor of every machine whose row gives its opcode address and how its
// run ends stops this way (the NES, Super Famicom, Game Boy, Master System
// and Mega Drive), in the cycle that fetched the opcode (the instruction has
// not run to its end); the pass count is kept and shown, not counted down.
#pragma once

#include <cstdint>

#include "frame/common.h"

struct TBreakpoint {
  uint32_t Address;  // bits 23-0 the address, bits 31-24 the flag (0 enabled, 1 disabled)
  uint32_t Action;   // always 0 ("Break")
  int32_t Counter;   // pass count
};

constexpr int32_t kBreakpointCount = 32;

extern TBreakpoint BreakpointTable[kBreakpointCount];
extern int32_t BreakpointCount;
extern uint32_t BreakpointProbe;  // after Brk_Find: index found, or the count

// Set by a hook when the running processor reached an enabled address (the
// frame loop clears it when a frame starts); the address it stopped at.
extern bool BreakpointHit;
extern uint32_t BreakpointHitAddress;

// 0 enabled, 1 disabled, -1 when no entry has the address.
int32_t Brk_Find(uint32_t address);
// Index of the new entry, or -1 when the table is full.
int32_t Brk_Add(uint32_t addressWord, uint32_t action, int32_t counter);
void Brk_Delete(int32_t index);
void Brk_Clear();
void Brk_SetEnabled(int32_t index, bool enabled);
// Enabled entries, in table order (what the stop hooks compare with).
int32_t Brk_EnabledCount();

// The stop of the loaded machine's main processor, which its slot calls at
// each opcode: on an enabled address it raises BreakpointHit and ends the
// machine's run after the current step through the processor's EndRun (the
// NES, the Game Boy, the Master System and the Mega Drive end the frame's
// CycleBudget; the Super Famicom ends the frame routine's run after the
// current clock, and the next frame goes on from there).
void Brk_CheckMain();

// ---- interrupt vectors ----

struct TInterruptVector {
  uint16_t Vector;   // address of the vector in bank 0
  uint32_t Target;   // the word read there
  const char* Name;  // "irq", "reset", "nmi", ...
};

// The emulation-mode vectors, and when the main processor is a 65816 also
// the native ones, each read through the loaded machine's debug read. Returns the
// number of rows (8 or 16).
int32_t Int_ReadVectors(TInterruptVector out[16]);
// A row's text: the target as 6 hex digits, a blank and its symbol, else
// the vector's name.
void Int_RowText(const TInterruptVector& v, TShortStr& out);
