#include "debugger/listing.h"

#include "debugger/disasm/disasm_6502.h"
#include "debugger/disasm/disasm_65816.h"
#include "debugger/disasm/disasm_68000.h"
#include "debugger/disasm/disasm_arm.h"
#include "debugger/disasm/disasm_lr35902.h"
#include "debugger/disasm/disasm_x86.h"
#include "debugger/disasm/disasm_z80.h"
#include "loader/gamepak.h"
#include "nes/nes_cpu.h"

bool Dbg_DisassembleMain(uint32_t& address, TShortStr& line) {
  switch (CurrentSystem) {
    case sysNES:
    case sysC64:
    case sysVCS:
    case sysAPL:
      Disasm6502_Regs = T6502Registers{};
      if (CurrentSystem == sysNES) NES_CPU_GetRegisters(Disasm6502_Regs);  // X and Y for the operands
      Disasm6502_Regs.PC = static_cast<uint16_t>(address);
      Disasm6502(line);
      address = Disasm6502_Regs.PC;
      return true;
    case sysPCE:
      PCE_DisasmRegs = T6502Registers{};
      PCE_DisasmRegs.PC = static_cast<uint16_t>(address);
      PCE_Disassemble(line);
      address = PCE_DisasmRegs.PC;
      return true;
    case sysSFC: {
      // A listing follows the width changes from emulation mode on.
      static uint32_t next = 0xFFFFFFFF;
      if (address != next) {
        Disasm65816_Regs = TDisasm65816Registers{};
        Disasm65816_Regs.E = 1;
        Disasm65816_Regs.P = 0x34;
      }
      Disasm65816_Regs.PB = static_cast<uint8_t>(address >> 16);
      Disasm65816_Regs.PC = static_cast<uint16_t>(address);
      Disasm65816_TrackFlags = 1;
      Disasm65816(line);
      Disasm65816_TrackFlags = 0;
      address = (static_cast<uint32_t>(Disasm65816_Regs.PB) << 16) | Disasm65816_Regs.PC;
      next = address;
      return true;
    }
    case sysDMG:
      DisasmLR35902_Regs = TDisasmLR35902Registers{};
      DisasmLR35902_Regs.PC = static_cast<uint16_t>(address);
      DisasmLR35902(line);
      address = DisasmLR35902_Regs.PC;
      return true;
    case sysSMS:
      DisasmZ80_Regs = TDisasmZ80Registers{};
      DisasmZ80_Regs.PC = static_cast<uint16_t>(address);
      DisasmZ80(line);
      address = DisasmZ80_Regs.PC;
      return true;
    case sysSMD:
      Disasm68000_Regs = TDisasm68000Registers{};
      Disasm68000_Regs.PC = address;
      Disasm68000(line);
      address = Disasm68000_Regs.PC;
      return true;
    case sys286:
      DisasmX86_Regs = TDisasmX86Registers{};
      DisasmX86_Regs.CS = static_cast<uint16_t>(address >> 16);
      DisasmX86_Regs.IP = static_cast<uint16_t>(address);
      DisasmX86Short(line);
      address = (static_cast<uint32_t>(DisasmX86_Regs.CS) << 16) | DisasmX86_Regs.IP;
      return true;
    case sysAGB:
      DisasmARM_Regs = TDisasmARMRegisters{};
      DisasmARM_Regs.R[15] = address;
      DisasmARM(line);
      address = DisasmARM_Regs.R[15];
      return true;
    default:
      return false;
  }
}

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
