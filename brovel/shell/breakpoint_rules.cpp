/*
 * Implements the breakpoint, vector and watch rules over the debugger's breakpoint table.
 * Addresses are cut to 24 bits before every lookup, add and remove, and disabling sets a flag bit
 * in an entry instead of deleting it.
 */
#include "brovel/shell/breakpoint_rules.h"

#include <cstdio>

#include "brovel/core/breakpoints.h"
#include "brovel/core/bus.h"

namespace brovel {

namespace {

std::string Hex6(const char* format, uint32_t address) {
  char text[8];
  // The 8-byte buffer holds the six digits and the terminator; the mask keeps the value within six
  // digits.
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(address & 0xFFFFFF));
  return text;
}

}  // namespace

std::string Breakpoints_ItemText(uint32_t address) { return Hex6("%06x", address); }

TBreakpointAdd Breakpoints_AddAddress(uint32_t address) {
  address &= 0xFFFFFF;
  if (Debug_FindBreakpoint(address) != -1) return BREAKPOINT_EXISTS;
  return Debug_AddBreakpoint(address) ? BREAKPOINT_ADDED : BREAKPOINT_FULL;
}

bool Breakpoints_RemoveAddress(uint32_t address) {
  address &= 0xFFFFFF;
  if (Debug_FindBreakpoint(address) == -1) return false;
  Debug_DeleteBreakpoint(address);
  return true;
}

void Breakpoints_SetEnabled(uint32_t index, bool enabled) {
  if (index >= BreakpointTable.Count) return;
  uint32_t& entry = BreakpointTable.Entries[index];
  // Only the disabled bit changes; the other bits of the entry stay as they were.
  entry = enabled ? entry & ~kBreakpointDisabled : entry | kBreakpointDisabled;
}

void Breakpoints_DisableAll() {
  for (uint32_t i = 0; i < BreakpointTable.Count; i++) BreakpointTable.Entries[i] |= kBreakpointDisabled;
}

bool Breakpoints_Toggle(uint32_t address) {
  // Removing first means an existing entry, enabled or disabled, is deleted and the call ends
  // there; a failed add on a full table also gives false.
  if (Breakpoints_RemoveAddress(address)) return false;
  return Breakpoints_AddAddress(address) == BREAKPOINT_ADDED;
}

const uint16_t kVectorAddress[kVectorCount] = {0xFFFE, 0xFFFC, 0xFFFA, 0xFFF8, 0xFFF6, 0xFFF4,
                                               0xFFEE, 0xFFEC, 0xFFEA, 0xFFE8, 0xFFE6, 0xFFE4};
const char* const kVectorRowName[kVectorCount / 2] = {"IRQ", "RESET", "NMI", "ABORT", "BREAK", "COP"};
uint32_t VectorTarget[kVectorCount];

uint16_t Interrupts_ReadVector(uint16_t address) {
  const uint8_t low = BUS_PeekByte(0, address);
  // The cast keeps address + 1 inside bank 0, so $FFFF pairs with $0000; bytes $00 then $80 give
  // $8000.
  const uint8_t high = BUS_PeekByte(0, static_cast<uint16_t>(address + 1));
  return static_cast<uint16_t>(low | high << 8);
}

std::string Watchpoint_Caption(uint32_t address) { return "Add Watch: " + Hex6("%06X", address); }

}  // namespace brovel
