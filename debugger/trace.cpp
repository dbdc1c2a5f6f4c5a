#include "debugger/trace.h"

#include <cstdio>

#include "debugger/breakpoints.h"
#include "frame/console.h"
#include "debugger/disasm/disasm_6502.h"
#include "debugger/disasm/disasm_65816.h"
#include "debugger/disasm/disasm_68000.h"
#include "debugger/disasm/disasm_lr35902.h"
#include "debugger/disasm/disasm_spc700.h"
#include "debugger/disasm/disasm_x86.h"
#include "debugger/disasm/disasm_z80.h"
#include "debugger/symbols.h"
#include "frame/log.h"
#include "frame/machine.h"
#include "nes/nes_cpu.h"
#include "nes/nes_ppu.h"
#include "sega/smd/smd_cpu.h"
#include "sega/sms/sms_cpu.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_machine.h"
#include "sfc/sfc_smp.h"
#include "systems/c64/c64_cpu.h"
#include "systems/gb/dmg_cpu.h"
#include "platform/host.h"
#include "systems/ibmpc/ibm_cpu.h"

uint8_t TraceEnabled = 0;
bool TraceFirstCPU = false;
bool TraceSecondCPU = false;
TShortStr TraceLine;

namespace {

std::FILE* TraceFile = nullptr;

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
void PutHexWord(TShortStr& line, int column, uint32_t value) {
  PutHexByte(line, column, value >> 8);
  PutHexByte(line, column + 2, value);
}

// The register template of the 8080-family writers from column 41.
void PutPairs(TShortStr& line, uint16_t af, uint16_t bc, uint16_t de, uint16_t hl, uint16_t sp) {
  Common_PStrSetLength(line, 40);
  Common_PStrAppend(line, "af:xxxx bc:xxxx de:xxxx hl:xxxx sp:xxxx");
  PutHexWord(line, 44, af);
  PutHexWord(line, 52, bc);
  PutHexWord(line, 60, de);
  PutHexWord(line, 68, hl);
  PutHexWord(line, 76, sp);
}

// The effective address in brackets from column 29: the first 8
// characters of its name; without a name its 4 hex digits when hex is set,
// else nothing at all.
void PutAddressName(TShortStr& line, uint32_t address, bool hex) {
  const uint8_t* name = Sym_Find(address);
  if (!name && !hex) return;
  Common_PStrSetLength(line, 28);
  Common_PStrAppendChar(line, '[');
  if (name)
    Common_PStrAppendBuffer(line, name + 1, name[0] < 8 ? name[0] : 8);
  else
    Common_PStrAppendHexWordL(line, address & 0xFFFF);
  Common_PStrAppendChar(line, ']');
}

// A line of its own with the name and a colon when the address has one.
void LabelLine(uint32_t address) {
  if (const uint8_t* name = Sym_Find(address)) {
    TShortStr label;
    Common_PStrAppendBuffer(label, name + 1, name[0]);
    Common_PStrAppendChar(label, ':');
    TraceOut(label);
  }
}

// The sound processor's memory as it sees it, without the side effects of
// its own read (a timer counter read by a trace line would be cleared).
uint8_t SMPPeek(uint32_t address) { return SFC_SMP_PeekByte(static_cast<uint16_t>(address)); }

void TraceNESWithBreak() {
  TraceNES();
  Brk_CheckNES();
}
void TraceSFCWithBreak() {
  TraceSFC();
  Brk_CheckSFC();
}
void TraceDMGWithBreak() {
  TraceDMG();
  Brk_CheckDMG();
}
void TraceSMSWithBreak() {
  TraceSMS();
  Brk_CheckSMS();
}
void TraceSMDWithBreak() {
  TraceSMD();
  Brk_CheckSMD();
}

void PutHexLong(TShortStr& line, int column, uint32_t value) {
  PutHexWord(line, column, value >> 16);
  PutHexWord(line, column + 4, value);
}

// One row per processor with a writer: its slot, the writer the switches
// chose (Dbg_NoTrace when off), the breakpoint stop of a main processor
// (nullptr: none) and the writer followed by the stop.
struct TSlotHooks {
  TTraceHook* Slot;
  TTraceHook Writer;
  TTraceHook Chosen;
  TTraceHook Stop;
  TTraceHook WriterAndStop;
};

TSlotHooks SlotHooks[] = {
    {&NES_TraceHook, TraceNES, Dbg_NoTrace, Brk_CheckNES, TraceNESWithBreak},
    {&SFC_TraceHook, TraceSFC, Dbg_NoTrace, Brk_CheckSFC, TraceSFCWithBreak},
    {&DMG_TraceHook, TraceDMG, Dbg_NoTrace, Brk_CheckDMG, TraceDMGWithBreak},
    {&SMS_TraceHook, TraceSMS, Dbg_NoTrace, Brk_CheckSMS, TraceSMSWithBreak},
    {&SMD_TraceHook, TraceSMD, Dbg_NoTrace, Brk_CheckSMD, TraceSMDWithBreak},
    {&SMP_TraceHook, TraceSMP, Dbg_NoTrace, nullptr, nullptr},
    {&IBM_TraceHook, TraceIBM, Dbg_NoTrace, nullptr, nullptr},
    {&C64_TraceHook, TraceC64, Dbg_NoTrace, nullptr, nullptr},
};

// The 6502 writers' line up to the registers (Disasm6502_Regs): the label
// line, the disassembly of the instruction at PC and its effective address
// in brackets from column 32, the line set to 40 characters, then the
// register columns: A, X and Y at 43, 48 and 53, S at sColumn and P five
// columns after it.
void Trace6502Line(const char* columns, int sColumn) {
  if (!TraceFile) ConsoleColour = 7;
  LabelLine(Disasm6502(TraceLine));
  if (Disasm6502_EA > 0) {
    Common_PStrSetLength(TraceLine, 31);
    Common_PStrAppendChar(TraceLine, '[');
    Common_PStrAppendHexWordL(TraceLine, static_cast<uint32_t>(Disasm6502_EA) & 0xFFFF);
    Common_PStrAppendChar(TraceLine, ']');
  }
  Common_PStrSetLength(TraceLine, 40);
  Common_PStrAppend(TraceLine, columns);
  const T6502Registers& r = Disasm6502_Regs;
  PutHexByte(TraceLine, 43, r.A);
  PutHexByte(TraceLine, 48, r.X);
  PutHexByte(TraceLine, 53, r.Y);
  PutHexByte(TraceLine, sColumn, r.S);
  PutHexByte(TraceLine, sColumn + 5, r.P);
}

}  // namespace

void TraceNES() {
  NES_CPU_GetRegisters(Disasm6502_Regs);
  Trace6502Line("A:xx X:xx Y:xx S:xx P:xx V:    H:   ", 58);
  PutDecimalRight(TraceLine, NESPPULine, 70, 68);
  PutDecimalRight(TraceLine, NESPPUDot, 76, 74);
  TraceOut(TraceLine);
}

void TraceC64() {
  C64_CPU_GetRegisters(Disasm6502_Regs);
  Trace6502Line("A:xx X:xx Y:xx SP:xx P:xx", 59);
  TraceOut(TraceLine);
}

void TraceSFC() {
  if (!TraceFile) ConsoleColour = 7;
  T65816Registers r;
  SFC_CPU_GetRegisters(r);
  Disasm65816_Regs = TDisasm65816Registers{r.A, r.X, r.Y, r.D, r.S, r.PC, r.PB, r.DB, r.P, r.E};
  // The machine's debug read: pointers of indirect operands are read
  // without the side effects of registers such as $4210.
  const TDisasmRead read = Disasm65816_ReadHook;
  Disasm65816_ReadHook = Disasm_DebugRead;
  Disasm65816_TrackFlags = 0;
  const uint32_t address = Disasm65816(TraceLine);
  Disasm65816_ReadHook = read;
  LabelLine(address);
  if (Disasm65816_EA >= 0) {
    Common_PStrSetLength(TraceLine, 28);
    Common_PStrAppendChar(TraceLine, '[');
    Common_PStrAppendHexByteL(TraceLine, static_cast<uint32_t>(Disasm65816_EA) >> 16);
    Common_PStrAppendChar(TraceLine, ':');
    Common_PStrAppendHexWordL(TraceLine, static_cast<uint32_t>(Disasm65816_EA) & 0xFFFF);
    Common_PStrAppendChar(TraceLine, ']');
  }
  Common_PStrSetLength(TraceLine, 40);
  Common_PStrAppend(TraceLine, "A:xxxx X:xxxx Y:xxxx S:xxxx D:xxxx DBR:xx P:xx Ex");
  PutHexWord(TraceLine, 43, r.A);
  PutHexWord(TraceLine, 50, r.X);
  PutHexWord(TraceLine, 57, r.Y);
  PutHexWord(TraceLine, 64, r.S);
  PutHexWord(TraceLine, 71, r.D);
  PutHexByte(TraceLine, 80, r.DB);
  PutHexByte(TraceLine, 85, r.P);
  TraceLine.Chars[88] = (r.E & 1) ? '+' : '-';
  TraceOut(TraceLine);
}

void TraceSMP() {
  if (!TraceFile) ConsoleColour = 7;
  TSPC700Registers r;
  SFC_SMP_GetRegisters(r);
  DisasmSPC700_Regs = TDisasmSPC700Registers{r.A, r.Y, r.X, r.SP, r.PC, r.PSW};
  const TDisasmRead read = DisasmSPC700_Read;
  DisasmSPC700_Read = SMPPeek;
  DisasmSPC700(TraceLine);
  DisasmSPC700_Read = read;
  Common_PStrSetLength(TraceLine, 40);
  Common_PStrAppend(TraceLine, "A:xx X:xx Y:xx SP:xx P:xx");
  PutHexByte(TraceLine, 43, r.A);
  PutHexByte(TraceLine, 48, r.X);
  PutHexByte(TraceLine, 53, r.Y);
  PutHexByte(TraceLine, 59, r.SP);
  PutHexByte(TraceLine, 64, r.PSW);
  TraceOut(TraceLine);
}

void TraceDMG() {
  if (!TraceFile) ConsoleColour = 7;
  TSM83Registers r;
  DMG_CPU_GetRegisters(r);
  DisasmLR35902_Regs = TDisasmLR35902Registers{r.AF, r.BC, r.DE, r.HL, r.SP, r.PC};
  DisasmLR35902(TraceLine);
  if (DisasmLR35902_EA > 0) PutAddressName(TraceLine, static_cast<uint32_t>(DisasmLR35902_EA), false);
  PutPairs(TraceLine, r.AF, r.BC, r.DE, r.HL, r.SP);
  TraceOut(TraceLine);
}

void TraceSMS() {
  if (!TraceFile) ConsoleColour = 7;
  TZ80Registers r;
  SMS_CPU_GetRegisters(r);
  DisasmZ80_Regs = TDisasmZ80Registers{r.AF, r.BC, r.DE, r.HL, r.IX, r.IY, r.SP, r.PC};
  DisasmZ80(TraceLine);
  if (DisasmZ80_EA > 0) PutAddressName(TraceLine, static_cast<uint32_t>(DisasmZ80_EA), true);
  PutPairs(TraceLine, r.AF, r.BC, r.DE, r.HL, r.SP);
  TraceOut(TraceLine);
}

void TraceSMD() {
  if (!TraceFile) ConsoleColour = 7;
  T68000Registers r;
  SMD_CPU_GetRegisters(r);
  TDisasm68000Registers& d = Disasm68000_Regs;
  for (int i = 0; i < 8; i++) d.D[i] = r.D[i];
  for (int i = 0; i < 7; i++) d.A[i] = r.A[i];
  d.A[7] = r.USP;
  d.OtherSP = r.SSP;
  d.PC = r.PC - 2;  // the core's PC is two bytes past the opcode here
  d.SR = r.SR;
  TShortStr lines[4] = {TShortStr("D0:xxxxxxxx D1:xxxxxxxx D2:xxxxxxxx D3:xxxxxxxx PC:xxxxxxxx"),
                        TShortStr("D4:xxxxxxxx D5:xxxxxxxx D6:xxxxxxxx D7:xxxxxxxx SP:xxxxxxxx"),
                        TShortStr("A0:xxxxxxxx A1:xxxxxxxx A2:xxxxxxxx A3:xxxxxxxx SR:xxxx"),
                        TShortStr("A4:xxxxxxxx A5:xxxxxxxx A6:xxxxxxxx A7:xxxxxxxx")};
  for (int i = 0; i < 4; i++) {
    PutHexLong(lines[0], 4 + 12 * i, d.D[i]);
    PutHexLong(lines[1], 4 + 12 * i, d.D[4 + i]);
    PutHexLong(lines[2], 4 + 12 * i, d.A[i]);
    PutHexLong(lines[3], 4 + 12 * i, d.A[4 + i]);
  }
  PutHexLong(lines[0], 52, d.PC);
  PutHexLong(lines[1], 52, d.OtherSP);
  PutHexWord(lines[2], 52, d.SR);
  Disasm68000(TraceLine);
  TraceOut(TShortStr());
  for (const TShortStr& l : lines) TraceOut(l);
  TraceOut(TShortStr());
  TraceOut(TraceLine);
}

void TraceIBM() {
  if (!TraceFile) ConsoleColour = 7;
  TX86Registers r;
  IBM_CPU_GetRegisters(r);
  DisasmX86_Regs = TDisasmX86Registers{
      static_cast<uint16_t>(r.R[X86_AX]), static_cast<uint16_t>(r.R[X86_BX]),
      static_cast<uint16_t>(r.R[X86_CX]), static_cast<uint16_t>(r.R[X86_DX]),
      static_cast<uint16_t>(r.R[X86_SP]), static_cast<uint16_t>(r.R[X86_BP]),
      static_cast<uint16_t>(r.R[X86_SI]), static_cast<uint16_t>(r.R[X86_DI]),
      r.DS, r.ES, r.SS, r.CS, r.IP, r.Flags};
  TraceLine = "ax=xxxx  bx=xxxx  cx=xxxx  dx=xxxx  sp=xxxx  bp=xxxx  si=xxxx  di=xxxx";
  const int regs[8] = {X86_AX, X86_BX, X86_CX, X86_DX, X86_SP, X86_BP, X86_SI, X86_DI};
  for (int i = 0; i < 8; i++) PutHexWord(TraceLine, 4 + 9 * i, r.R[regs[i]]);
  TraceOut(TraceLine);
  TraceLine = "ds=xxxx  es=xxxx  ss=xxxx  cs=xxxx  ip=xxxx   NV UP DI PL NZ NA PO NC";
  const uint16_t words[5] = {r.DS, r.ES, r.SS, r.CS, r.IP};
  for (int i = 0; i < 5; i++) PutHexWord(TraceLine, 4 + 9 * i, words[i]);
  // Each flag's name where it is set, in the order of the line.
  struct TFlagName {
    int Bit;
    char Set[3];
  };
  static const TFlagName kFlags[8] = {{11, "OV"}, {10, "DN"}, {9, "EI"}, {7, "NG"},
                                      {6, "ZR"},  {4, "AC"},  {2, "PE"}, {0, "CY"}};
  for (int i = 0; i < 8; i++) {
    if (!(r.Flags >> kFlags[i].Bit & 1)) continue;
    TraceLine.Chars[46 + 3 * i] = kFlags[i].Set[0];
    TraceLine.Chars[47 + 3 * i] = kFlags[i].Set[1];
  }
  TraceOut(TraceLine);
  DisasmX86(TraceLine);
  TraceOut(TraceLine);
  TraceOut(TShortStr());
}

void Dbg_UpdateHookSlots() {
  const bool stops = Brk_EnabledCount() > 0;
  SFCRunStoppable = stops;
  for (const TSlotHooks& h : SlotHooks) {
    const bool stop = stops && h.Stop != nullptr;
    if (h.Chosen != Dbg_NoTrace)
      *h.Slot = stop ? h.WriterAndStop : h.Chosen;
    else
      *h.Slot = stop ? h.Stop : Dbg_NoTrace;
  }
}

void Dbg_InstallTraceHooks() {
  TTraceHook* slots[] = {&SFC_TraceHook, &SMP_TraceHook, &NES_TraceHook, &DMG_TraceHook,
                         &SMS_TraceHook, &SMD_TraceHook, &PCE_TraceHook, &VCS_TraceHook,
                         &APL_TraceHook, &IBM_TraceHook, &C64_TraceHook};
  for (TTraceHook* s : slots) *s = Dbg_NoTrace;
  // The SPC700 is the Super Famicom's second processor, but the one and
  // only processor of the SPC player, whose first slot it is.
  const bool smpFirst = CurrentMachine && CurrentMachine->TraceSlots[0] == &SMP_TraceHook;
  for (TSlotHooks& h : SlotHooks) {
    const bool second = h.Slot == &SMP_TraceHook && !smpFirst;
    const bool on = TraceEnabled != 0 && (second ? TraceSecondCPU : TraceFirstCPU);
    h.Chosen = on ? h.Writer : Dbg_NoTrace;
  }
  Dbg_UpdateHookSlots();
}

bool Dbg_OpenTraceFile(const std::string& fileName) {
  Dbg_CloseTraceFile();
  TraceFile = Host_CreateStreamFile(fileName);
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
