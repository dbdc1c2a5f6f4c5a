// The trace writers and the switches that choose them. The writers and the
// breakpoint stop hooks go into the processors' trace slots (frame/trace.h).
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
