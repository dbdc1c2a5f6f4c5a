// Debug: the execution breakpoint table. The line runner compares PB:PC
// with every enabled entry before each S-CPU step (Debug_BreakpointAt) and
// opens the inspector on a match; the breakpoint list, the inspector's
// listing and the interrupt-vector window add and remove entries. The
// table lives in memory only: empty at program start, kept across loads
// and resets, never saved.
#pragma once

#include <cstdint>

#include "frame/common.h"

namespace brovel {

constexpr uint32_t kBreakpointCapacity = 32;
constexpr uint32_t kBreakpointDisabled = 0x01000000;  // bit 24 of an entry

// Entries in the order they were added: bits 0-23 the address (bank in
// 16-23), bits 24-31 the flag byte (0 enabled, 1 disabled). Only bit 24
// ever changes, so a whole-word compare with PB x $10000 + PC matches
// enabled entries alone. An address is held at most once (every adder
// looks it up first). A plain value: the list window's Cancel puts back a
// copy.
struct TBreakpointTable {
  uint32_t Count;
  uint32_t Entries[kBreakpointCapacity];
};
extern TBreakpointTable BreakpointTable;

// The flag byte of the first entry holding the address, or -1.
int32_t Debug_FindBreakpoint(uint32_t address);
// False when the table is full (nothing changes); no duplicate check.
bool Debug_AddBreakpoint(uint32_t entry);
// Removes the entry holding the address; the later ones move down.
void Debug_DeleteBreakpoint(uint32_t address);
// True when an enabled entry holds the address (the line runner's test).
bool Debug_BreakpointAt(uint32_t address);
// Hex digits as the address field reads them: per character d := code -
// $30, less 7 when 10 or more, value := value x 16 + (d and 15).
uint32_t Breakpoints_ParseHex(const TShortStr& text);

}  // namespace brovel
