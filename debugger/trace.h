// Per-processor trace hook slots and the trace writers. A core calls its
// slot at every opcode fetch; the slot holds Dbg_NoTrace unless a trace
// writer or a breakpoint stop hook is installed, so the hot path pays
// nothing more than the core's test of the slot.
#pragma once

#include <cstdint>
#include <string>

#include "frame/common.h"

using TTraceHook = void (*)();

void Dbg_NoTrace();

extern TTraceHook SFC_TraceHook;
extern TTraceHook SMP_TraceHook;
extern TTraceHook SA1_TraceHook;
extern TTraceHook NES_TraceHook;
extern TTraceHook DMG_TraceHook;
extern TTraceHook SMS_TraceHook;
extern TTraceHook SMD_TraceHook;
extern TTraceHook PCE_TraceHook;
extern TTraceHook VCS_TraceHook;
extern TTraceHook APL_TraceHook;
extern TTraceHook IBM_TraceHook;
extern TTraceHook C64_TraceHook;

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

// Resets every slot to Dbg_NoTrace, then installs the writers of the
// processors whose tracing is on, and the breakpoint stop hooks.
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
