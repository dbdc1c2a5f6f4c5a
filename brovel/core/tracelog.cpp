/*
 * Builds trace text and gathers it in TraceLog.Pending; only TraceLog_Flush moves it to the file.
 * Every writer appends nothing while File is null, so output starts only after TraceLog_Open
 * succeeds. Main_TraceInstruction writes a header chosen by TraceState (1 start, 3 continuation),
 * then its line, then sets state 2. TraceLog_SetEnabled(false) and TraceLog_Close bring the state
 * back to 0 and flush.
 */
#include "brovel/core/tracelog.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/disasm.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/settings.h"
#include "platform/host.h"

namespace brovel {

TTraceLogState TraceLog{};

namespace {

// Cuts or pads the line with blanks to n characters.
void PadTo(TShortStr& text, uint8_t n) {
  while (text.Len < n) Common_PStrAppendChar(text, ' ');
  // A line longer than n is cut, so a 30-character disassembly padded to 26 keeps only its first
  // 26 characters.
  text.Len = n;
}

void Append(const TShortStr& text) {
  if (!TraceLog.File) return;
  TraceLog.Pending.append(text.Chars, text.Len);
}

void AppendCRLF() {
  if (TraceLog.File) TraceLog.Pending += "\r\n";
}

// "<what> @ Frame:xxxxxxxx HCT:xxxx VCT:xxxx" and CR LF.
void Header(const char* what) {
  // Shares TraceLog.Line with Main_TraceInstruction, which can reuse it only after Header has
  // appended it.
  TShortStr& t = TraceLog.Line;
  t.Len = 0;
  Common_PStrAppend(t, what);
  Common_PStrAppend(t, " @ Frame:");
  // The 32-bit frame counter goes out high half first, giving eight hex digits.
  Common_PStrAppendHexWordL(t, FrameLoop.FrameCounter >> 16);
  Common_PStrAppendHexWordL(t, FrameLoop.FrameCounter & 0xFFFF);
  Common_PStrAppend(t, " HCT:");
  Common_PStrAppendHexWordL(t, LineClock / 2);
  Common_PStrAppend(t, " VCT:");
  Common_PStrAppendHexWordL(t, Bus.VCounter);
  Common_PStrAppendCRLF(t);
  Append(t);
}

void NoMapLine(const char* kind, uint8_t value, uint8_t bank, uint16_t address, bool read) {
  // The last unmapped access is recorded even when no file is open.
  TraceLog.NoMapValue = value;
  TraceLog.NoMapBank = bank;
  TraceLog.NoMapAddress = address;
  TShortStr t;
  t.Len = 0;
  Common_PStrAppend(t, kind);
  Common_PStrAppendHexByteL(t, SCPU.PB);
  Common_PStrAppendChar(t, ':');
  Common_PStrAppendHexWordL(t, SCPU.PC);
  Common_PStrAppend(t, "] ");
  Common_PStrAppendHexByteL(t, bank);
  Common_PStrAppendHexWordL(t, address);
  // Reads show the value in parentheses with a 0x prefix and writes show it bare, so a read of $12
  // at 00:4200 ends in "004200 (0x12)".
  Common_PStrAppend(t, read ? " (0x" : " ");
  Common_PStrAppendHexByteL(t, value);
  if (read) Common_PStrAppendChar(t, ')');
  TraceLog_WriteLine(t);
}

}  // namespace

std::string TraceLog_DefaultName() {
  const std::string folder = Settings_UserFolder();
  Host_CreateFolder(folder);
  return folder + "trace.log";
}

bool TraceLog_Open(const std::string& name) {
  // Reopening first closes, which writes the stop line and flushes into the old file.
  if (TraceLog.File) TraceLog_Close();
  TraceLog.File = Host_CreateStreamFile(name);
  TraceLog.TraceLogOpen = TraceLog.File ? 1 : 0;
  TraceLog.Pending.clear();
  return TraceLog.File != nullptr;
}

void TraceLog_WriteLine(const TShortStr& text) {
  Append(text);
  AppendCRLF();
}

void TraceLog_WriteText(const TShortStr& text) { Append(text); }

void TraceLog_Flush() {
  if (!TraceLog.File || TraceLog.Pending.empty()) return;
  // Write errors are ignored: the trace is a record, not the user's data.
  if (std::fwrite(TraceLog.Pending.data(), 1, TraceLog.Pending.size(), TraceLog.File) == TraceLog.Pending.size())
    std::fflush(TraceLog.File);
  TraceLog.Pending.clear();
}

void TraceLog_NoMapWrite(uint8_t value, uint8_t bank, uint16_t address) {
  NoMapLine("NOMAP W: [$", value, bank, address, false);
}
void TraceLog_NoMapRead(uint8_t value, uint8_t bank, uint16_t address) {
  NoMapLine("NOMAP R: [$", value, bank, address, true);
}

void Main_TraceInstruction() {
  if (TraceLog.TraceState == 1) {
    Header("CPU Trace Started");
  } else if (TraceLog.TraceState == 3) {
    // State 3 puts a blank line before the continuation header.
    AppendCRLF();
    Header("Continuing");
  }
  CPU_GetRegisters(DisasmRegs);
  DisasmTrackFlags = 0;
  TShortStr& t = TraceLog.Line;
  // Reset only after Header, which built and appended its text in this same buffer.
  t.Len = 0;
  W65SC816_DisassembleLine(t);
  if (DisasmEAValid == 1) {
    // The effective address starts at column 26 and the registers at column 36, whatever the
    // disassembly's length.
    PadTo(t, 26);
    Common_PStrAppendChar(t, '[');
    Common_PStrAppendHexByteL(t, DisasmEABank);
    Common_PStrAppendChar(t, ':');
    Common_PStrAppendHexWordL(t, DisasmEA);
    Common_PStrAppendChar(t, ']');
  }
  PadTo(t, 36);
  TCPURegs r;
  CPU_GetRegisters(r);
  Common_PStrAppend(t, "A:");
  Common_PStrAppendHexWordL(t, r.A);
  Common_PStrAppend(t, " X:");
  Common_PStrAppendHexWordL(t, r.X);
  Common_PStrAppend(t, " Y:");
  Common_PStrAppendHexWordL(t, r.Y);
  Common_PStrAppend(t, " S:");
  Common_PStrAppendHexWordL(t, r.S);
  Common_PStrAppend(t, " D:");
  Common_PStrAppendHexWordL(t, r.D);
  Common_PStrAppend(t, " DBR:");
  Common_PStrAppendHexByteL(t, r.DB);
  Common_PStrAppend(t, " P:");
  Common_PStrAppendHexByteL(t, r.P);
  Common_PStrAppend(t, r.E ? " E+" : " E-");
  Common_PStrAppendCRLF(t);
  TraceLog_WriteText(t);
  // State 2 suppresses headers until the line runner sets bit 0 again, which makes it 3.
  TraceLog.TraceState = 2;
}

void TraceLog_SetEnabled(bool on) {
  if (on) {
    // Tracing cannot be switched on without an open file.
    if (!TraceLog.TraceLogOpen) return;
    TraceLog.TraceEnabled = 1;
    TraceLog.TraceState = 1;
    return;
  }
  TraceLog.TraceEnabled = 0;
  // Only states 2 and 3 mean a line was written, so an unused start writes no stop line.
  if (TraceLog.TraceState > 1) {
    TShortStr t;
    t.Len = 0;
    Common_PStrAppend(t, "CPU Trace Stopped.");
    Common_PStrAppendCRLF(t);
    Common_PStrAppendCRLF(t);
    TraceLog_WriteText(t);
  }
  TraceLog.TraceState = 0;
  TraceLog_Flush();
}

void TraceLog_Restart() {
  if (TraceLog.TraceEnabled) TraceLog.TraceState = 1;
}

void TraceLog_Close() {
  // Switching off flushes Pending before the file is closed.
  TraceLog_SetEnabled(false);
  if (TraceLog.File) std::fclose(TraceLog.File);
  TraceLog.File = nullptr;
  TraceLog.TraceLogOpen = 0;
}

}  // namespace brovel
