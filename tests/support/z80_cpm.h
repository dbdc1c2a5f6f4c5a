// A small CP/M host for CP/M test programs on the bare Z80 core: 64 KB of
// flat memory, the program loaded and started at $0100, JP $F000 at $0005
// (the program takes its stack from the word at $0006), the BDOS calls 2
// (print E) and 9 (print the "$"-terminated text at DE) answered at $0005
// followed by a return, and the run ending when the program jumps to $0000.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu_z80.h"

namespace z80cpm {

inline uint8_t Memory[0x10000];

inline uint8_t Read(uint16_t address) { return Memory[address]; }
inline void Write(uint16_t address, uint8_t value) { Memory[address] = value; }
inline uint8_t In(uint16_t) { return 0xFF; }
inline void Out(uint16_t, uint8_t) {}

struct THost {
  TZ80State Cpu;
  std::string Output;
  uint64_t TStates = 0;

  // False when the program does not fit between $0100 and $EFFF.
  bool Load(const std::vector<uint8_t>& program) {
    if (program.empty() || program.size() > 0xF000 - 0x100) return false;
    std::memset(Memory, 0, sizeof(Memory));
    std::memcpy(Memory + 0x100, program.data(), program.size());
    Memory[5] = 0xC3;  // JP $F000
    Memory[6] = 0x00;
    Memory[7] = 0xF0;
    CPU_Z80_Init(Cpu, TZ80Links{Read, Write, In, Out, nullptr, nullptr});
    CPU_Z80_Reset(Cpu);
    Cpu.PC = 0x100;
    Output.clear();
    TStates = 0;
    return true;
  }

  // Runs until the program jumps to $0000 (true) or until maxTStates have
  // passed (false).
  bool Run(uint64_t maxTStates) {
    while (TStates < maxTStates) {
      CPU_Z80_Step(Cpu);
      TStates++;
      // At the instruction boundary the opcode at PC has just been read.
      if (Cpu.Step != 1) continue;
      if (Cpu.PC == 0x0005) {
        Bdos();
      } else if (Cpu.PC == 0x0000) {
        return true;
      }
    }
    return false;
  }

 private:
  void Bdos() {
    if (Cpu.C == 2) {
      Output += static_cast<char>(Cpu.E);
    } else if (Cpu.C == 9) {
      uint16_t a = static_cast<uint16_t>(Cpu.D << 8 | Cpu.E);
      for (int n = 0; n < 0x10000 && Memory[a] != '$'; n++, a++) Output += static_cast<char>(Memory[a]);
    }
    // The return: PC from the stack, and the fetch starts again there.
    Cpu.PC = static_cast<uint16_t>(Memory[Cpu.SP] | Memory[static_cast<uint16_t>(Cpu.SP + 1)] << 8);
    Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
    Cpu.Step = 0;
  }
};

}  // namespace z80cpm
