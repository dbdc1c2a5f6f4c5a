// A 6502 core instance on 64 KB of plain memory with no devices: each Cycle()
// runs one micro-step and performs the access it set up, optionally keeping
// a log of the cycles.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/bus.h"
#include "cpu/cpu_6502.h"

namespace flat6502 {

struct TCycle {
  uint16_t Address;
  uint8_t Value;
  uint8_t Kind;
};

struct FlatMachine {
  T6502State Cpu;
  uint8_t Mem[0x10000];
  std::vector<TCycle> Log;
  bool Logging = true;
  uint64_t Cycles = 0;

  explicit FlatMachine(bool decimal) {
    std::memset(Mem, 0, sizeof(Mem));
    CPU_6502_Init(Cpu, nullptr, nullptr, nullptr, decimal);
  }

  // One bus cycle: the step, then the access it set up.
  void Cycle() {
    CPU_6502_Step(Cpu);
    Perform();
  }

  // The access the last step set up (reads are every kind above a write).
  void Perform() {
    const uint8_t kind = BusCycle;
    if (kind == BUS_CYCLE_WRITE) {
      Mem[Cpu.Address] = DataBus;
    } else if (kind > BUS_CYCLE_WRITE) {
      DataBus = Mem[Cpu.Address];
    }
    if (Logging) Log.push_back({Cpu.Address, DataBus, kind});
    Cycles++;
  }

  // Registers as loaded by a debugger; the next cycle fetches at PC.
  void Load(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t sp, uint8_t p) {
    T6502Registers r{a, x, y, sp, pc, p};
    CPU_6502_SetRegisters(Cpu, r);
    CPU_6502_ResumeFetch(Cpu);
  }

  // Runs the instruction at PC (or the interrupt that replaces it) and stops
  // when the next opcode fetch has been set up but not performed; that fetch
  // happens in the next Cycle(). Returns the cycles run, or maxCycles + 1
  // when the instruction was still going after maxCycles.
  int RunInstruction(int maxCycles = 64) {
    int n = 0;
    Cycle();  // the opcode fetch
    n++;
    for (;;) {
      CPU_6502_Step(Cpu);
      if (BusCycle == BUS_CYCLE_OPCODE) {
        Cpu.Step = CPU_6502_Fetch;  // sets up the same fetch again
        return n;
      }
      if (n >= maxCycles) return maxCycles + 1;
      Perform();
      n++;
    }
  }

  uint8_t StackByte(int offsetAboveSP) const {
    return Mem[0x100 | ((Cpu.S + offsetAboveSP) & 0xFF)];
  }
};

}  // namespace flat6502
