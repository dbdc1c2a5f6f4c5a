#include "debugger/trace.h"

#include <cstdio>

#include "cpu/processor.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm/disasm_6502.h"
#include "debugger/disasm/disasm_65816.h"
#include "debugger/disasm/disasm_68000.h"
#include "debugger/disasm/disasm_lr35902.h"
#include "debugger/disasm/disasm_spc700.h"
#include "debugger/disasm/disasm_x86.h"
#include "debugger/disasm/disasm_z80.h"
#include "debugger/symbols.h"
#include "frame/console.h"
#include "frame/log.h"
#include "frame/machine.h"
#include "platform/host.h"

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

// The machine whose slots the switches filled last; their slots and flags
// are emptied before the next machine's are filled.
const TMachineRecord* Installed = &NoMachine;
// The writers the switches chose for its two processors (nullptr: none).
TTraceHook Chosen[2] = {nullptr, nullptr};

// The processor of a kind in the loaded machine (a writer finds its own
// processor so: the SPC700 is the Super Famicom's second processor and the
// SPC player's first).
const TMachineProcessor& ProcessorOf(uint8_t kind) {
  static constexpr TMachineProcessor kNone{};
  for (const TMachineProcessor& p : CurrentMachine->Processors)
    if (p.Kind == kind) return p;
  return kNone;
}
void PutHexLong(TShortStr& line, int column, uint32_t value) {
  PutHexWord(line, column, value >> 16);
  PutHexWord(line, column + 4, value);
}

TCPURegisters RegistersOf(const TMachineProcessor& p) {
  TCPURegisters r{};
  if (p.Registers) p.Registers(r);
  return r;
}

template <TTraceHook Writer>
void WriteAndStop() {
  Writer();
  Brk_CheckMain();
}

// The trace writer of each processor kind, alone and followed by the
// breakpoint stop.
struct TKindWriter {
  uint8_t Kind;
  TTraceHook Write;
  TTraceHook WriteThenStop;
};

constexpr TKindWriter kWriters[] = {
    {PROCESSOR_2A03, TraceNES, WriteAndStop<TraceNES>},
    {PROCESSOR_6502, TraceC64, WriteAndStop<TraceC64>},
    {PROCESSOR_65816, TraceSFC, WriteAndStop<TraceSFC>},
    {PROCESSOR_SPC700, TraceSMP, WriteAndStop<TraceSMP>},
    {PROCESSOR_SM83, TraceDMG, WriteAndStop<TraceDMG>},
    {PROCESSOR_Z80, TraceSMS, WriteAndStop<TraceSMS>},
    {PROCESSOR_68000, TraceSMD, WriteAndStop<TraceSMD>},
    {PROCESSOR_X86, TraceIBM, WriteAndStop<TraceIBM>},
};

const TKindWriter* WriterOf(uint8_t kind) {
  for (const TKindWriter& w : kWriters)
    if (w.Kind == kind) return &w;
  return nullptr;
}

// The 6502 writers' line up to the registers of the processor of a kind:
// the label line, the disassembly of the instruction at PC (read through
// the processor's read routine) and its effective address in brackets from
// column 32, the line set to 40 characters, then the register columns: A,
// X and Y at 43, 48 and 53, S at sColumn and P five columns after it.
const TMachineProcessor& Trace6502Line(uint8_t kind, const char* columns, int sColumn) {
  if (!TraceFile) ConsoleColour = 7;
  const TMachineProcessor& p = ProcessorOf(kind);
  const T6502Registers r = RegistersOf(p).R6502;
  Disasm6502_Regs = r;
  uint32_t address;
  {
    TDisasmReadScope read(Disasm6502_Read, p.Read);
    address = Disasm6502(TraceLine);
  }
  LabelLine(address);
  if (Disasm6502_EA > 0) {
    Common_PStrSetLength(TraceLine, 31);
    Common_PStrAppendChar(TraceLine, '[');
    Common_PStrAppendHexWordL(TraceLine, static_cast<uint32_t>(Disasm6502_EA) & 0xFFFF);
    Common_PStrAppendChar(TraceLine, ']');
  }
  Common_PStrSetLength(TraceLine, 40);
  Common_PStrAppend(TraceLine, columns);
  PutHexByte(TraceLine, 43, r.A);
  PutHexByte(TraceLine, 48, r.X);
  PutHexByte(TraceLine, 53, r.Y);
  PutHexByte(TraceLine, sColumn, r.S);
  PutHexByte(TraceLine, sColumn + 5, r.P);
  return p;
}

}  // namespace

void TraceNES() {
  const TMachineProcessor& p = Trace6502Line(PROCESSOR_2A03, "A:xx X:xx Y:xx S:xx P:xx V:    H:   ", 58);
  if (p.Beam) {
    int32_t line = 0, dot = 0;
    p.Beam(line, dot);
    PutDecimalRight(TraceLine, line, 70, 68);
    PutDecimalRight(TraceLine, dot, 76, 74);
  }
  TraceOut(TraceLine);
}

void TraceC64() {
  Trace6502Line(PROCESSOR_6502, "A:xx X:xx Y:xx SP:xx P:xx", 59);
  TraceOut(TraceLine);
}

void TraceSFC() {
  if (!TraceFile) ConsoleColour = 7;
  const TMachineProcessor& p = ProcessorOf(PROCESSOR_65816);
  const T65816Registers r = RegistersOf(p).R65816;
  Disasm65816_Regs = TDisasm65816Registers{r.A, r.X, r.Y, r.D, r.S, r.PC, r.PB, r.DB, r.P, r.E};
  // The machine's debug read: pointers of indirect operands are read
  // without the side effects of registers such as $4210.
  uint32_t address;
  {
    TDisasmReadScope read(Disasm65816_ReadHook, p.Read ? p.Read : Disasm_DebugRead);
    Disasm65816_TrackFlags = 0;
    address = Disasm65816(TraceLine);
  }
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
  const TMachineProcessor& p = ProcessorOf(PROCESSOR_SPC700);
  const TSPC700Registers r = RegistersOf(p).RSPC700;
  DisasmSPC700_Regs = TDisasmSPC700Registers{r.A, r.Y, r.X, r.SP, r.PC, r.PSW};
  {
    // The sound processor's memory as it sees it, without the side effects
    // of its own read (a timer counter read by a trace line would be cleared).
    TDisasmReadScope read(DisasmSPC700_Read, p.Read);
    DisasmSPC700(TraceLine);
  }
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
  const TMachineProcessor& p = ProcessorOf(PROCESSOR_SM83);
  const TSM83Registers r = RegistersOf(p).RSM83;
  DisasmLR35902_Regs = TDisasmLR35902Registers{r.AF, r.BC, r.DE, r.HL, r.SP, r.PC};
  {
    TDisasmReadScope read(DisasmLR35902_Read, p.Read);
    DisasmLR35902(TraceLine);
  }
  if (DisasmLR35902_EA > 0) PutAddressName(TraceLine, static_cast<uint32_t>(DisasmLR35902_EA), false);
  PutPairs(TraceLine, r.AF, r.BC, r.DE, r.HL, r.SP);
  TraceOut(TraceLine);
}

void TraceSMS() {
  if (!TraceFile) ConsoleColour = 7;
  const TMachineProcessor& p = ProcessorOf(PROCESSOR_Z80);
  const TZ80Registers r = RegistersOf(p).RZ80;
  DisasmZ80_Regs = TDisasmZ80Registers{r.AF, r.BC, r.DE, r.HL, r.IX, r.IY, r.SP, r.PC};
  {
    TDisasmReadScope read(DisasmZ80_Read, p.Read);
    DisasmZ80(TraceLine);
  }
  if (DisasmZ80_EA > 0) PutAddressName(TraceLine, static_cast<uint32_t>(DisasmZ80_EA), true);
  PutPairs(TraceLine, r.AF, r.BC, r.DE, r.HL, r.SP);
  TraceOut(TraceLine);
}

void TraceSMD() {
  if (!TraceFile) ConsoleColour = 7;
  const TMachineProcessor& p = ProcessorOf(PROCESSOR_68000);
  const T68000Registers r = RegistersOf(p).R68000;
  // The core's PC is two bytes past the opcode here.
  Disasm68000_Regs = Disasm68000_RegistersOf(r, r.PC - 2);
  const TDisasm68000Registers& d = Disasm68000_Regs;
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
  {
    TDisasmReadScope read(Disasm68000_Read, p.Read);
    Disasm68000(TraceLine);
  }
  TraceOut(TShortStr());
  for (const TShortStr& l : lines) TraceOut(l);
  TraceOut(TShortStr());
  TraceOut(TraceLine);
}

void TraceIBM() {
  if (!TraceFile) ConsoleColour = 7;
  const TMachineProcessor& p = ProcessorOf(PROCESSOR_X86);
  const TX86Registers r = RegistersOf(p).RX86;
  DisasmX86_Regs = DisasmX86_RegistersOf(r);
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
  {
    TDisasmReadScope read(DisasmX86_Read, p.Read);
    DisasmX86(TraceLine);
  }
  TraceOut(TraceLine);
  TraceOut(TShortStr());
}

void Dbg_UpdateHookSlots() {
  const bool stops = Brk_EnabledCount() > 0;
  for (int i = 0; i < 2; i++) {
    const TMachineProcessor& p = Installed->Processors[i];
    // Only the main processor stops.
    const bool stop = stops && i == 0 && p.OpcodeAddress && p.EndRun;
    if (p.StopArmed) *p.StopArmed = stop;
    if (!p.Slot) continue;
    const TKindWriter* w = Chosen[i] ? WriterOf(p.Kind) : nullptr;
    if (w)
      *p.Slot = stop ? w->WriteThenStop : w->Write;
    else
      *p.Slot = stop ? Brk_CheckMain : Dbg_NoTrace;
  }
}

void Dbg_InstallTraceHooks() {
  for (const TMachineProcessor& p : Installed->Processors) {
    if (p.Slot) *p.Slot = Dbg_NoTrace;
    if (p.StopArmed) *p.StopArmed = false;
  }
  Installed = CurrentMachine ? CurrentMachine : &NoMachine;
  for (int i = 0; i < 2; i++) {
    const TMachineProcessor& p = Installed->Processors[i];
    const bool on = TraceEnabled != 0 && (i == 0 ? TraceFirstCPU : TraceSecondCPU);
    const TKindWriter* w = on && p.Slot ? WriterOf(p.Kind) : nullptr;
    Chosen[i] = w ? w->Write : nullptr;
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
