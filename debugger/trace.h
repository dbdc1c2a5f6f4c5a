// The trace writers and the switches that choose them. The loaded machine's
// row names its processors (frame/machine.h): their slots, kinds and
// register snapshots. A processor kind has its writer here; the switches put
// the writers and the breakpoint stop into the slots of the machine's
// processors (frame/trace.h).
#pragma once

#include <cstdint>
#include <string>

#include "frame/common.h"
#include "frame/trace.h"

// Switches: tracing on (any non-zero value), and which processors.
extern uint8_t TraceEnabled;
extern bool TraceFirstCPU;
extern bool TraceSecondCPU;
// The line buffer the writers build their text in.
extern TShortStr TraceLine;

// The NES writer: a label line when the instruction's address has a symbol,
// then the disassembly, the effective address in brackets from column 32,
// and "A:xx X:xx Y:xx S:xx P:xx V:lll H:ddd" from column 41.
void TraceNES();
// A plain 6502 (the Commodore 64's 6510): the label line, the disassembly,
// the effective address as for the NES, and "A:xx X:xx Y:xx SP:xx P:xx"
// from column 41.
void TraceC64();
// The Super Famicom's 65816: the label line, the disassembly, the effective
// address as "[bb:aaaa]" from column 29 (address 0 included), then
// "A:xxxx X:xxxx Y:xxxx S:xxxx D:xxxx DBR:xx P:xx Ex" from column 41 with
// "+" or "-" for the emulation flag at column 89.
void TraceSFC();
// The SPC700 (the Super Famicom's second processor, the SPC player's only
// one): the disassembly and "A:xx X:xx Y:xx SP:xx P:xx" from column 41.
void TraceSMP();
// The Game Boy's SM83: the disassembly, the name of the effective address
// (its first 8 characters in brackets from column 29) when it has one, then
// "af:xxxx bc:xxxx de:xxxx hl:xxxx sp:xxxx" from column 41.
void TraceDMG();
// The Master System's Z80: the disassembly, the effective address from
// column 29 in brackets (the first 8 characters of its name, else 4 hex
// digits), then "af:xxxx bc:xxxx de:xxxx hl:xxxx sp:xxxx" from column 41.
void TraceSMS();
// The Mega Drive's 68000: an empty line, four register lines (D0-D3 and PC,
// D4-D7 and the supervisor stack pointer, A0-A3 and SR, A4-A6 and the user
// stack pointer as A7; 8 hex digits, SR 4), an empty line and the
// disassembly of the instruction about to run.
void TraceSMD();
// The IBM PC's x86: "ax=xxxx  bx=xxxx ..." with the eight general registers,
// "ds=xxxx  es=xxxx  ss=xxxx  cs=xxxx  ip=xxxx   NV UP DI PL NZ NA PO NC"
// with the names of the flags set, the long disassembly and an empty line.
void TraceIBM();

// Empties the slots of the machine installed before, then fills those of
// the loaded machine: its first processor's writer when the first switch is
// on, its second's when the second is (the SPC700 is the Super Famicom's
// second processor and the SPC player's first), and the main processor's
// breakpoint stop.
void Dbg_InstallTraceHooks();
// Re-fills the slots that the breakpoint table decides (called when the
// table changes), keeping the writers installed.
void Dbg_UpdateHookSlots();

// Sends the trace lines to a file instead of the log (LF line ends) and
// switches tracing of the first processor on; the slots follow at the next
// Dbg_InstallTraceHooks (every image load). False when the file cannot be
// created. Dbg_CloseTraceFile flushes and closes it and sends lines to the
// log again.
bool Dbg_OpenTraceFile(const std::string& fileName);
void Dbg_CloseTraceFile();
