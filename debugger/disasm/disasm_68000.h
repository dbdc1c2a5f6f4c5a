// 68000 disassembler (the Mega Drive's processor), with the 68010 and
// 68020 instructions named in its decoders.
#pragma once

#include <cstdint>

#include "cpu/cpu_68000.h"
#include "debugger/disasm/disasm.h"

struct TDisasm68000Registers {
  uint32_t D[8];
  uint32_t A[8];
  uint32_t OtherSP;  // the stack pointer of the other mode
  uint32_t PC;
  uint16_t SR;
};

extern TDisasm68000Registers Disasm68000_Regs;
// The disassembler's record of a processor snapshot: the data and address
// registers, A7 the user stack pointer, the supervisor's as the other, SR;
// PC as given.
TDisasm68000Registers Disasm68000_RegistersOf(const T68000Registers& r, uint32_t pc);
// Byte reads at the full address (the Mega Drive's read takes bits 23-16
// as its page).
extern TDisasmRead Disasm68000_Read;

// One line: PC (8 hex digits), the mnemonic and, when there is one, the
// operand from column 18. A field or addressing mode the instruction does
// not allow gives "???" and a length of one word.
uint32_t Disasm68000(TShortStr& out);
