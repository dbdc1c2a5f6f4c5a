// SPC700 disassembler (the Super Famicom's sound processor).
#pragma once

#include <cstdint>

#include "debugger/disasm/disasm.h"

struct TDisasmSPC700Registers {
  uint8_t A, Y, X, SP;
  uint16_t PC;
  uint8_t PSW;
};

extern TDisasmSPC700Registers DisasmSPC700_Regs;
// The sound processor's byte read at a 16-bit address. The machine's own
// read clears a timer counter it reads, as any read of it does.
extern TDisasmRead DisasmSPC700_Read;
// 1: the decimal adjusts are written with their register ("das a", "daa
// a"), as Super Brovel's listing shows them; 0 (the default): "das",
// "daa".
extern uint8_t DisasmSPC700_DecimalAdjustA;

// One line: PC (4 hex digits), the mnemonic, the operand from column 14.
// No effective address is reported.
uint32_t DisasmSPC700(TShortStr& out);
