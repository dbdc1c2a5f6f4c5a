// 65816 disassembler (the Super Famicom's main processor and the SA-1).
#pragma once

#include <cstdint>

#include "debugger/disasm/disasm.h"

// The disassembler's register record; the caller copies the processor's
// snapshot into it. E holds the emulation flag in bit 0.
struct TDisasm65816Registers {
  uint16_t A, X, Y, D, S, PC;
  uint8_t PB, DB, P, E;
};

extern TDisasm65816Registers Disasm65816_Regs;
// 24-bit effective address of the last instruction, -1 when none.
extern int32_t Disasm65816_EA;
// Non-zero: REP, SEP, XCE, CLC and SEC update the record, so that a listing
// of consecutive instructions keeps the right immediate widths.
extern uint8_t Disasm65816_TrackFlags;
// Reads a byte at a 24-bit address (bank in bits 23-16).
extern TDisasmRead Disasm65816_ReadHook;

// One line: PB:PC (6 hex digits), the mnemonic, the operand from column 16.
// PC advances with a 16-bit wrap; PB never changes.
uint32_t Disasm65816(TShortStr& out);
