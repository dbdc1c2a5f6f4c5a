/*
 * Holds breakpoints in a flat array that is searched linearly. Lookups by address compare only
 * bits 0-23, while the line runner's test compares whole words.
 */
#include "brovel/core/breakpoints.h"

namespace brovel {

TBreakpointTable BreakpointTable{};

int32_t Debug_FindBreakpoint(uint32_t address) {
  for (uint32_t i = 0; i < BreakpointTable.Count; i++) {
    const uint32_t entry = BreakpointTable.Entries[i];
    if ((entry & 0xFFFFFF) == (address & 0xFFFFFF)) return static_cast<int32_t>(entry >> 24);
  }
  return -1;
}

bool Debug_AddBreakpoint(uint32_t entry) {
  if (BreakpointTable.Count >= kBreakpointCapacity) return false;
  BreakpointTable.Entries[BreakpointTable.Count++] = entry;
  return true;
}

void Debug_DeleteBreakpoint(uint32_t address) {
  for (uint32_t i = 0; i < BreakpointTable.Count; i++) {
    if ((BreakpointTable.Entries[i] & 0xFFFFFF) != (address & 0xFFFFFF)) continue;
    // Shifting down keeps the remaining entries in the order they were added. An address that is
    // not in the table changes nothing.
    for (uint32_t j = i + 1; j < BreakpointTable.Count; j++) BreakpointTable.Entries[j - 1] = BreakpointTable.Entries[j];
    BreakpointTable.Count--;
    return;
  }
}

bool Debug_BreakpointAt(uint32_t address) {
  // A nonzero flag byte makes the whole-word compare fail, so disabled entries never match.
  for (uint32_t i = 0; i < BreakpointTable.Count; i++)
    if (BreakpointTable.Entries[i] == address) return true;
  return false;
}

uint32_t Breakpoints_ParseHex(const TShortStr& text) {
  uint32_t value = 0;
  for (uint8_t i = 0; i < text.Len; i++) {
    int32_t d = static_cast<uint8_t>(text.Chars[i]) - 0x30;
    // In "1F", the 'F' ($46) gives 22, less 7 = 15, so the value is $1F. A lowercase 'f' gives 47,
    // and the AND with 15 still yields 15.
    if (d >= 10) d -= 7;
    value = value * 16 + static_cast<uint32_t>(d & 15);
  }
  return value;
}

}  // namespace brovel
