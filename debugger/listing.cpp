/*
 * Disassembles the loaded machine's first processor one instruction at a time. Dbg_DisassembleMain
 * picks the disassembler by processor kind and loads that disassembler's register record from a
 * snapshot (or a default). It sets the program counter from the caller's address and installs
 * p.Read as the read hook through a TDisasmReadScope for that call only, then writes one line and
 * returns the next address. Dbg_ListInstructions repeats this, and the 65816 path keeps its flag
 * state between calls that follow on.
 */
#include "debugger/listing.h"

#include "cpu/processor.h"
#include "debugger/disasm/disasm_6502.h"
#include "debugger/disasm/disasm_65816.h"
#include "debugger/disasm/disasm_68000.h"
#include "debugger/disasm/disasm_arm.h"
#include "debugger/disasm/disasm_lr35902.h"
#include "debugger/disasm/disasm_spc700.h"
#include "debugger/disasm/disasm_x86.h"
#include "debugger/disasm/disasm_z80.h"
#include "frame/machine.h"

namespace {

// Gives a zeroed record when the processor offers no register callback.
TCPURegisters Current(const TMachineProcessor& p) {
  TCPURegisters r{};
  if (p.Registers) p.Registers(r);
  return r;
}

// The 65816's immediates are one or two bytes by the M and X flags (and E):
// a listing starts from the processor's current flags and follows REP, SEP
// and XCE from there while it goes on line by line.
void List65816(const TMachineProcessor& p, uint32_t& address, TShortStr& line) {
  static uint32_t next = 0xFFFFFFFF;
  if (address != next) {
    if (p.Registers) {
      const T65816Registers r = Current(p).R65816;
      Disasm65816_Regs = TDisasm65816Registers{r.A, r.X, r.Y, r.D, r.S, r.PC, r.PB, r.DB, r.P, r.E};
    } else {
      // With no snapshot, the start is emulation mode with P set to a fixed value.
      Disasm65816_Regs = TDisasm65816Registers{};
      Disasm65816_Regs.E = 1;
      Disasm65816_Regs.P = 0x34;
    }
  }
  Disasm65816_Regs.PB = static_cast<uint8_t>(address >> 16);
  Disasm65816_Regs.PC = static_cast<uint16_t>(address);
  TDisasmReadScope read(Disasm65816_ReadHook, p.Read);
  // Flag tracking is on only for this call.
  Disasm65816_TrackFlags = 1;
  Disasm65816(line);
  Disasm65816_TrackFlags = 0;
  // The next address is rebuilt as bank:PC from what the disassembler left.
  address = (static_cast<uint32_t>(Disasm65816_Regs.PB) << 16) | Disasm65816_Regs.PC;
  next = address;
}

}  // namespace

bool Dbg_DisassembleMain(uint32_t& address, TShortStr& line) {
  const TMachineProcessor& p = CurrentMachine->Processors[0];
  switch (p.Kind) {
    case PROCESSOR_2A03:
    case PROCESSOR_6502: {
      // X and Y of the processor for the operands' effective addresses.
      Disasm6502_Regs = Current(p).R6502;
      Disasm6502_Regs.PC = static_cast<uint16_t>(address);
      TDisasmReadScope read(Disasm6502_Read, p.Read);
      Disasm6502(line);
      address = Disasm6502_Regs.PC;
      return true;
    }
    case PROCESSOR_HUC6280: {
      PCE_DisasmRegs = Current(p).R6502;
      PCE_DisasmRegs.PC = static_cast<uint16_t>(address);
      TDisasmReadScope read(PCE_DisasmRead, p.Read);
      PCE_Disassemble(line);
      address = PCE_DisasmRegs.PC;
      return true;
    }
    case PROCESSOR_65816:
      List65816(p, address, line);
      return true;
    case PROCESSOR_SPC700: {
      const TSPC700Registers r = Current(p).RSPC700;
      // For the SPC700, SM83 and Z80 only the low 16 bits of the address are used.
      DisasmSPC700_Regs = TDisasmSPC700Registers{r.A, r.Y, r.X, r.SP, static_cast<uint16_t>(address), r.PSW};
      TDisasmReadScope read(DisasmSPC700_Read, p.Read);
      DisasmSPC700(line);
      address = DisasmSPC700_Regs.PC;
      return true;
    }
    case PROCESSOR_SM83: {
      const TSM83Registers r = Current(p).RSM83;
      DisasmLR35902_Regs = TDisasmLR35902Registers{r.AF, r.BC, r.DE, r.HL, r.SP, static_cast<uint16_t>(address)};
      TDisasmReadScope read(DisasmLR35902_Read, p.Read);
      DisasmLR35902(line);
      address = DisasmLR35902_Regs.PC;
      return true;
    }
    case PROCESSOR_Z80: {
      const TZ80Registers r = Current(p).RZ80;
      DisasmZ80_Regs = TDisasmZ80Registers{r.AF, r.BC, r.DE, r.HL, r.IX, r.IY, r.SP, static_cast<uint16_t>(address)};
      TDisasmReadScope read(DisasmZ80_Read, p.Read);
      DisasmZ80(line);
      address = DisasmZ80_Regs.PC;
      return true;
    }
    case PROCESSOR_68000: {
      Disasm68000_Regs = Disasm68000_RegistersOf(Current(p).R68000, address);
      TDisasmReadScope read(Disasm68000_Read, p.Read);
      Disasm68000(line);
      address = Disasm68000_Regs.PC;
      return true;
    }
    case PROCESSOR_X86: {
      DisasmX86_Regs = DisasmX86_RegistersOf(Current(p).RX86);
      // Segment in bits 31-16: address 12340100 gives CS 1234 and IP 0100. The result is rebuilt
      // the same way, so an IP wrap stays in the same segment.
      DisasmX86_Regs.CS = static_cast<uint16_t>(address >> 16);
      DisasmX86_Regs.IP = static_cast<uint16_t>(address);
      TDisasmReadScope read(DisasmX86_Read, p.Read);
      DisasmX86Short(line);
      address = (static_cast<uint32_t>(DisasmX86_Regs.CS) << 16) | DisasmX86_Regs.IP;
      return true;
    }
    case PROCESSOR_ARM7: {
      // No snapshot is used here; R[15] takes the full 32-bit address.
      DisasmARM_Regs = TDisasmARMRegisters{};
      DisasmARM_Regs.R[15] = address;
      TDisasmReadScope read(DisasmARM_Read, p.Read);
      DisasmARM(line);
      address = DisasmARM_Regs.R[15];
      return true;
    }
    default:
      // The false result is what ends Dbg_ListInstructions for unsupported kinds.
      return false;
  }
}

// Stops at count lines or at the first false result; a count of 0 or less writes nothing. One line
// buffer is reused for each instruction.
int32_t Dbg_ListInstructions(uint32_t address, int32_t count, std::FILE* out) {
  int32_t written = 0;
  TShortStr line;
  while (written < count && Dbg_DisassembleMain(address, line)) {
    std::fwrite(line.Chars, 1, line.Len, out);
    std::fputc('\n', out);
    written++;
  }
  return written;
}
