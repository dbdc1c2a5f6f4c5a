// 6502 disassembler (NES, Commodore 64, Atari 2600, Apple II), and the PC
// Engine's listing table for the HuC6280 instruction set.
#pragma once

#include <cstdint>

#include "cpu/cpu_6502.h"
#include "debugger/disasm/disasm.h"

// The caller fills the record; the disassembler reads X and Y and reads and
// advances PC (16-bit wrap).
extern T6502Registers Disasm6502_Regs;
// Effective address of the last instruction's memory operand, -1 when none.
extern int32_t Disasm6502_EA;
// Byte reads at bank 0 and the 16-bit address (Bus_DebugRead by default).
extern TDisasmRead Disasm6502_Read;

// One line: the address (4 hex digits), the mnemonic, the operand from
// column 14. Returns the instruction's address.
uint32_t Disasm6502(TShortStr& out);

// The PC Engine listing: the same layout over the HuC6280 table.
extern T6502Registers PCE_DisasmRegs;
extern int32_t PCE_DisasmEA;
extern TDisasmRead PCE_DisasmRead;
uint32_t PCE_Disassemble(TShortStr& out);
