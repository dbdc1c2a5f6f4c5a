// LR35902 disassembler (the Game Boy's processor).
#pragma once

#include <cstdint>

#include "debugger/disasm/disasm.h"

struct TDisasmLR35902Registers {
  uint16_t AF, BC, DE, HL, SP, PC;
};

extern TDisasmLR35902Registers DisasmLR35902_Regs;
// Effective address of the last instruction's memory operand, -1 when none.
extern int32_t DisasmLR35902_EA;
extern TDisasmRead DisasmLR35902_Read;  // at the 16-bit address

// One line: PC (4 hex digits), the mnemonic, the operand from column 14.
uint32_t DisasmLR35902(TShortStr& out);
