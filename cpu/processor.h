// The processors the machines run, as the debugger tells them apart: a
// machine row (frame/machine.h) names the kind of each of its processors,
// and the kind picks the disassembler that lists it and the form of its
// trace line. A new processor adds its kind here and its register snapshot
// to TCPURegisters.
#pragma once

#include <cstdint>

#include "cpu/cpu_6502.h"
#include "cpu/cpu_65816.h"
#include "cpu/cpu_68000.h"
#include "cpu/cpu_sm83.h"
#include "cpu/cpu_spc700.h"
#include "cpu/cpu_x86.h"
#include "cpu/cpu_z80.h"

enum TProcessorKind : uint8_t {
  PROCESSOR_NONE = 0,
  PROCESSOR_2A03 = 1,     // the NES's 6502 (trace line with the picture unit's line and dot)
  PROCESSOR_6502 = 2,     // a plain 6502 (Atari 2600, Apple II, Commodore 64)
  PROCESSOR_HUC6280 = 3,  // the PC Engine's 6502 with its own opcode table
  PROCESSOR_65816 = 4,    // the Super Famicom's S-CPU
  PROCESSOR_SPC700 = 5,   // the Super Famicom's sound processor
  PROCESSOR_SM83 = 6,     // the Game Boy's processor
  PROCESSOR_Z80 = 7,      // the Master System's
  PROCESSOR_68000 = 8,    // the Mega Drive's (24-bit addresses)
  PROCESSOR_X86 = 9,      // the IBM PC's (listings take CS:IP as segment in bits 31-16)
  PROCESSOR_ARM7 = 10,    // the Game Boy Advance's (32-bit addresses)
};

// The register snapshot of any processor with a core; the kind says which
// member holds it.
union TCPURegisters {
  T6502Registers R6502;
  T65816Registers R65816;
  TSPC700Registers RSPC700;
  TSM83Registers RSM83;
  TZ80Registers RZ80;
  T68000Registers R68000;
  TX86Registers RX86;
};
