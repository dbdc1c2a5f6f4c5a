#include "debugger/trace.h"

#include <cstdio>

#include "debugger/breakpoints.h"
#include "frame/console.h"
#include "debugger/disasm/disasm_6502.h"
#include "debugger/symbols.h"
#include "frame/log.h"
#include "nes/nes_cpu.h"
#include "nes/nes_ppu.h"

uint8_t TraceEnabled = 0;
bool TraceFirstCPU = false;
bool TraceSecondCPU = false;
TShortStr TraceLine;

namespace {

std::FILE* TraceFile = nullptr;
// The NES writer chosen by the switches (Dbg_NoTrace when off); the slot
// itself also depends on the breakpoint table.
TTraceHook NESWriter = Dbg_NoTrace;

void TraceOut(const TShortStr& line) {
  if (TraceFile) {
    std::fwrite(line.Chars, 1, line.Len, TraceFile);
    std::fputc('\n', TraceFile);
  } else {
    Log_Line(line);
  }
}

// Writes value in decimal into the line so that its last digit is at the
// 1-based column end, never left of column first.
void PutDecimalRight(TShortStr& line, int64_t value, int end, int first) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(value));
  for (int i = 0; i < n && end - i >= first; i++) line.Chars[end - 1 - i] = digits[n - 1 - i];
}

void PutHexByte(TShortStr& line, int column, uint32_t value) { Common_PutHexByteL(line.Chars + column - 1, value); }

void TraceNESWithBreak() {
  TraceNES();
  Brk_CheckNES();
}

}  // namespace

void TraceNES() {
  if (!TraceFile) ConsoleColour = 7;
  NES_CPU_GetRegisters(Disasm6502_Regs);
  const uint32_t address = Disasm6502(TraceLine);
  if (const uint8_t* name = Sym_Find(address)) {
    TShortStr label;
    Common_PStrAppendBuffer(label, name + 1, name[0]);
    Common_PStrAppendChar(label, ':');
    TraceOut(label);
  }
  if (Disasm6502_EA > 0) {
    Common_PStrSetLength(TraceLine, 31);
    Common_PStrAppendChar(TraceLine, '[');
    Common_PStrAppendHexWordL(TraceLine, static_cast<uint32_t>(Disasm6502_EA) & 0xFFFF);
    Common_PStrAppendChar(TraceLine, ']');
  }
  Common_PStrSetLength(TraceLine, 40);
  Common_PStrAppend(TraceLine, "A:xx X:xx Y:xx S:xx P:xx V:    H:   ");
  const T6502Registers& r = Disasm6502_Regs;
  PutHexByte(TraceLine, 43, r.A);
  PutHexByte(TraceLine, 48, r.X);
  PutHexByte(TraceLine, 53, r.Y);
  PutHexByte(TraceLine, 58, r.S);
  PutHexByte(TraceLine, 63, r.P);
  PutDecimalRight(TraceLine, NESPPULine, 70, 68);
  PutDecimalRight(TraceLine, NESPPUDot, 76, 74);
  TraceOut(TraceLine);
}

void Dbg_UpdateHookSlots() {
  const bool stops = Brk_EnabledCount() > 0;
  if (NESWriter != Dbg_NoTrace)
    NES_TraceHook = stops ? TraceNESWithBreak : NESWriter;
  else
    NES_TraceHook = stops ? Brk_CheckNES : Dbg_NoTrace;
}

void Dbg_InstallTraceHooks() {
  TTraceHook* slots[] = {&SFC_TraceHook, &SMP_TraceHook, &NES_TraceHook, &DMG_TraceHook,
                         &SMS_TraceHook, &SMD_TraceHook, &PCE_TraceHook, &VCS_TraceHook,
                         &APL_TraceHook, &IBM_TraceHook, &C64_TraceHook};
  for (TTraceHook* s : slots) *s = Dbg_NoTrace;
  // The other processors' writers join here as their cores arrive.
  NESWriter = TraceEnabled != 0 && TraceFirstCPU ? TraceNES : Dbg_NoTrace;
  Dbg_UpdateHookSlots();
}

bool Dbg_OpenTraceFile(const std::string& fileName) {
  Dbg_CloseTraceFile();
  TraceFile = std::fopen(fileName.c_str(), "wb");
  if (!TraceFile) return false;
  static char buffer[1 << 16];
  std::setvbuf(TraceFile, buffer, _IOFBF, sizeof(buffer));
  TraceEnabled = 0xFF;
  TraceFirstCPU = true;
  return true;
}

void Dbg_CloseTraceFile() {
  if (!TraceFile) return;
  std::fclose(TraceFile);
  TraceFile = nullptr;
}
