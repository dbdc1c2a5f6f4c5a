// x86 disassembler (the IBM PC's processor): real-mode 8086/80286 code in
// Intel operand order. Prefix bytes are lines of their own.
#pragma once

#include <cstdint>

#include "cpu/cpu_x86.h"
#include "debugger/disasm/disasm.h"

struct TDisasmX86Registers {
  uint16_t AX, BX, CX, DX, SP, BP, SI, DI;
  uint16_t DS, ES, SS, CS, IP, Flags;
};

extern TDisasmX86Registers DisasmX86_Regs;
// The disassembler's record of a processor snapshot (the low 16 bits of
// each register).
TDisasmX86Registers DisasmX86_RegistersOf(const TX86Registers& r);
// Reads a byte at the 20-bit linear address CS * 16 + IP.
extern TDisasmRead DisasmX86_Read;

// Long layout: "cccc:iiii", the instruction's bytes, the mnemonic at column
// 25 and the operand at column 33. Returns IP on entry.
uint32_t DisasmX86(TShortStr& out);
// Short layout: "iiii", the mnemonic, the operand from column 14.
uint32_t DisasmX86Short(TShortStr& out);
