// TraceLog: Super Brovel's trace file "trace.log" (in the per-user folder
// $XDG_CONFIG_HOME/brovel/). It receives the S-CPU trace, one line per
// executed instruction while tracing is on, with a header when tracing
// starts and at every new scanline; the "NOMAP" lines of accesses nothing
// answers; and free lines from other units. The lines are gathered in
// memory and written at each frame end, when tracing stops, and at exit.
//
// TraceState: 0 idle; 1 tracing was just switched on (or a cartridge was
// loaded while tracing): the next line is preceded by the start header; 2
// header written; 3 a new scanline began (the line runner sets bit 0 at
// every line start): the next line is preceded by the continuation header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/common.h"

namespace brovel {

struct TTraceLogState {
  FILE* File;             // nullptr when the file was not created
  uint8_t TraceLogOpen;   // 1 when the file was created
  uint8_t TraceEnabled;   // 1 while tracing is on
  uint8_t TraceState;
  // The last unmapped access.
  uint8_t NoMapBank;
  uint16_t NoMapAddress;
  uint8_t NoMapValue;
  TShortStr Line;         // the trace line being built
  std::string Pending;    // written but not yet in the file
};
extern TTraceLogState TraceLog;

// The file's default place: $XDG_CONFIG_HOME/brovel/trace.log (the folder
// is made when missing).
std::string TraceLog_DefaultName();
// Creates (or empties) the file; true when it was created. Once per run.
bool TraceLog_Open(const std::string& name);
// The text and CR LF / the text unchanged; nothing when there is no file.
void TraceLog_WriteLine(const TShortStr& text);
void TraceLog_WriteText(const TShortStr& text);
// What was gathered into the file.
void TraceLog_Flush();
// "NOMAP W: [$pb:pcpc] bbaaaa vv" / "NOMAP R: [$pb:pcpc] bbaaaa (0xvv)".
void TraceLog_NoMapWrite(uint8_t value, uint8_t bank, uint16_t address);
void TraceLog_NoMapRead(uint8_t value, uint8_t bank, uint16_t address);

// The line of the instruction about to run (the line runner calls it
// before each S-CPU step while tracing is on and the processor does not
// wait).
void Main_TraceInstruction();
// Tracing on (TraceState 1) or off ("CPU Trace Stopped." and two line ends
// when something was traced, then TraceState 0); the file is brought up
// to date when tracing stops.
void TraceLog_SetEnabled(bool on);
// A cartridge load while tracing: the next line starts with the start header.
void TraceLog_Restart();
// Program end: as switching tracing off, then the file is closed.
void TraceLog_Close();

}  // namespace brovel
