// Z80 disassembler (the Master System's processor), with the CB, ED, DD and
// FD prefixes and the DD CB / FD CB forms.
#pragma once

#include <cstdint>

#include "debugger/disasm/disasm.h"

struct TDisasmZ80Registers {
  uint16_t AF, BC, DE, HL, IX, IY, SP, PC;
};

extern TDisasmZ80Registers DisasmZ80_Regs;
// Effective address of the last instruction's memory operand (an IX/IY sum
// is not reduced to 16 bits), -1 when none.
extern int32_t DisasmZ80_EA;
extern TDisasmRead DisasmZ80_Read;  // at the 16-bit address

// One line: PC (4 hex digits), the mnemonic and, when there is one, the
// operand from column 14 (lines without an operand are not padded).
uint32_t DisasmZ80(TShortStr& out);
