// The rules of the breakpoint list, the interrupt-vector window and the
// watchpoint window, without Qt: item texts, the message texts, adding
// and removing addresses the way the windows do, and the twelve 65816
// vectors of bank 0 read through the debugger's side-effect-free peek.
// The windows themselves are in brovel/shell/ui/.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

// ---- breakpoint list ----

inline constexpr char kBreakpointExistsText[] = "Breakpoint already exists.  ";
inline constexpr char kBreakpointExistsCaption[] = "Add Breakpoint";
inline constexpr char kBreakpointMissingText[] = "Breakpoint does not exist.  ";
inline constexpr char kBreakpointMissingCaption[] = "Remove Breakpoint";

// An address as a list item shows it: 6 lower-case hex digits, bank first.
std::string Breakpoints_ItemText(uint32_t address);

enum TBreakpointAdd : uint8_t { BREAKPOINT_ADDED, BREAKPOINT_EXISTS, BREAKPOINT_FULL };
// Looks the address up and adds it enabled when it is not there yet.
TBreakpointAdd Breakpoints_AddAddress(uint32_t address);
// Removes the address; false when no entry held it.
bool Breakpoints_RemoveAddress(uint32_t address);
// Sets or clears the disabled bit of the entry at index (out of range:
// nothing happens).
void Breakpoints_SetEnabled(uint32_t index, bool enabled);
// Marks every entry disabled; the entries stay.
void Breakpoints_DisableAll();
// One click on a breakpoint box (interrupt vectors, the inspector's
// listing): no entry adds an enabled one, an entry (enabled or disabled)
// is removed. True when the address has an entry afterwards (false also
// when the table was full).
bool Breakpoints_Toggle(uint32_t address);

// ---- interrupt vectors ----

constexpr int kVectorCount = 12;
// The vector addresses in bank 0, in list order: the emulation-mode
// vectors, then the native-mode ones, each as IRQ, RESET, NMI, ABORT,
// BREAK, COP.
extern const uint16_t kVectorAddress[kVectorCount];
// The row labels beside each column of six.
extern const char* const kVectorRowName[kVectorCount / 2];
// The handler address of each list item (bank 0, the vector's value).
extern uint32_t VectorTarget[kVectorCount];

// The little-endian word at $00:address and $00:address + 1, read through
// the bus without effects (no open-bus latch, no I/O side effects, no
// time charged).
uint16_t Interrupts_ReadVector(uint16_t address);

// ---- watchpoints ----

// The watch window's caption: "Add Watch: " and the address as 6
// upper-case hex digits.
std::string Watchpoint_Caption(uint32_t address);

}  // namespace brovel
