// Helpers shared by the disassemblers: the byte-read routine type through
// which each one fetches (a machine's untimed debug read, or a plain buffer
// in tests) and the text appenders for hex numbers and symbol names.
//
// Every disassembler has the same shape: a register record whose program
// counter it advances as it fetches, one routine that writes one line into a
// TShortStr and returns the instruction's address, and (for most) an
// effective-address variable, -1 when the instruction has no memory operand.
// The instruction's length is the new program counter minus the result.
#pragma once

#include <cstdint>

#include "frame/common.h"

// Reads one byte at a full address (bank in bits 23-16 where the processor
// has banks) without side effects on the machine beyond its read routine.
using TDisasmRead = uint8_t (*)(uint32_t address);

// Bus_DebugRead of the loaded machine (24-bit addresses), and its debug
// read at the whole 32-bit address.
uint8_t Disasm_DebugRead(uint32_t address);
uint8_t Disasm_DebugReadFull(uint32_t address);

// Sets a disassembler's read routine for one scope (when read is not
// nullptr) and puts the one before back at its end: a trace line or a
// listing reads a processor's memory through the processor's own view.
struct TDisasmReadScope {
  TDisasmRead& Hook;
  TDisasmRead Saved;
  TDisasmReadScope(TDisasmRead& hook, TDisasmRead read) : Hook(hook), Saved(hook) {
    if (read) Hook = read;
  }
  ~TDisasmReadScope() { Hook = Saved; }
  TDisasmReadScope(const TDisasmReadScope&) = delete;
  TDisasmReadScope& operator=(const TDisasmReadScope&) = delete;
};

// Appends value as digits lower-case hex digits (1-8).
void Disasm_Hex(TShortStr& out, uint32_t value, int digits);
// Appends "$" and the digits.
void Disasm_Dollar(TShortStr& out, uint32_t value, int digits);
// Appends value in hex without leading zeros (at least one digit).
void Disasm_HexShort(TShortStr& out, uint32_t value);
// Appends a length-prefixed name.
void Disasm_AppendName(TShortStr& out, const uint8_t* name);
// Appends the symbol of address when the table names it, else "$" and the
// digits; true when a name was used.
bool Disasm_NameOrHex(TShortStr& out, uint32_t address, uint32_t value, int digits);
