// ARM and Thumb disassembler (the Game Boy Advance's ARM7).
#pragma once

#include <cstdint>

#include "debugger/disasm/disasm.h"

struct TDisasmARMRegisters {
  uint32_t R[16];  // R[15] is the program counter
  uint32_t CPSR;   // bit 5: Thumb state
  uint32_t SPSR;
};

extern TDisasmARMRegisters DisasmARM_Regs;
// Byte reads at the 32-bit address (the machine's debug read at the whole
// address by default); words and halfwords are assembled from them
// little-endian, so a read never goes past what the routine answers.
extern TDisasmRead DisasmARM_Read;

// One line: r15 (8 hex digits), the mnemonic and, when there is one, the
// operand from column 18. r15 advances by 4 (ARM), 2 (Thumb) or 4 (the two
// halves of a Thumb "bl").
uint32_t DisasmARM(TShortStr& out);
