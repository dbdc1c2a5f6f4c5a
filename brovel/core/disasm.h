// W65SC816: Super Brovel's 65816 disassembler, for the inspector's S-CPU and
// SA-1 listings and the trace line. One call turns the instruction at
// DisasmRegs.PB:PC into a line of text, moves PC past it (16-bit, within
// the bank) and works out the effective address of its memory operand;
// with DisasmTrackFlags set it follows CLC, SEC, XCE, REP and SEP so that a
// listing of many lines keeps the right immediate widths.
//
// Every byte comes through DisasmRead: BUS_PeekByte unless a caller
// installs another, so a listing or a trace line changes nothing in the
// machine (no register flag cleared, no port stepped, open bus and the
// line position kept).
#pragma once

#include <cstdint>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "frame/common.h"

namespace brovel {

// The cursor and the registers the effective addresses use; filled from
// CPU_GetRegisters (S-CPU) or SA1CPU_GetRegisters before the first line.
// P and E decide the immediate widths.
extern TCPURegs DisasmRegs;
// 1: follow flag changes in DisasmRegs.P (the inspector); 0: leave P alone
// (the trace, which takes a fresh snapshot before every line).
extern uint8_t DisasmTrackFlags;
// The last line's effective address, meaningful while DisasmEAValid is 1.
extern uint16_t DisasmEA;
extern uint8_t DisasmEABank;
extern uint8_t DisasmEAValid;
extern TBusReadHandler DisasmRead;

enum TW65OperandFormat : uint8_t {
  kFmtImplied,       // nothing
  kFmtAccumulator,   // "a"
  kFmtImmediateM,    // "#$dd" or "#$dddd" by M (or E)
  kFmtImmediateX,    // "#$dd" or "#$dddd" by X (or E)
  kFmtImmediateByte, // "#$dd": BRK, COP, WDM, REP, SEP
  kFmtDirect,        // "$dd"
  kFmtDirectX,       // "$dd,x"
  kFmtDirectY,       // "$dd,y"
  kFmtDirectInd,     // "($dd)"
  kFmtDirectIndY,    // "($dd),y"
  kFmtDirectLong,    // "[$dd]"
  kFmtDirectLongY,   // "[$dd],y"
  kFmtDirectXInd,    // "($dd,x)"
  kFmtStack,         // "$dd,s"
  kFmtStackIndY,     // "($dd,s),y"
  kFmtAbsolute,      // "$dddd"
  kFmtAbsoluteX,     // "$dddd,x"
  kFmtAbsoluteY,     // "$dddd,y"
  kFmtLong,          // "$dddddd"
  kFmtLongX,         // "$dddddd,x"
  kFmtTarget,        // "$dddd", no effective address: JSR, JMP, PEA
  kFmtIndirect,      // "($dddd)": JMP, JML
  kFmtIndirectX,     // "($dddd,x)": JMP, JSR
  kFmtRelative,      // "$dddd" = PC + 2 + offset
  kFmtRelativeLong,  // "$dddd" = PC + 3 + offset: BRL, PER
  kFmtBlockMove,     // "$dd,$dd" in instruction order
};

// Mnemonics by opcode (3 letters, lower case; $1A "ina", $3A "dea", $5C
// "jmp", $DC "jml") and operand formats by opcode.
extern const char W65SC816Mnemonics[256][4];
extern const uint8_t W65SC816OperandFormat[256];

// One line: "bbaaaa mmm     operand" (the operand from the 16th character).
void W65SC816_DisassembleLine(TShortStr& text);
// PB x $10000 + PC of DisasmRegs: the address of the next line.
uint32_t W65SC816_LineAddress();
// PB:(PC + offset); the word from two successive 16-bit addresses.
uint8_t W65SC816_ReadOperandByte(uint16_t offset);
uint16_t W65SC816_ReadOperandWord(uint16_t offset);

}  // namespace brovel
