// The Commodore 64 in the tests: images written into a temporary tree and
// loaded through the loader, bus accesses as the processor makes them, and
// ways to run the machine cycle by cycle or to put a program in RAM.
#pragma once

#include <string>
#include <vector>

#include "cpu/cpu_6502.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "systems/c64/c64_cpu.h"
#include "tests/support/test_support.h"

namespace c64test {

inline std::string DemoImage() { return testing_support::SourceFolder() + "/demo/c64/morvane-demo.crt"; }

// Writes the image into the temporary tree and loads it.
inline bool LoadImage(const testing_support::TempFolders& temp, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
  const std::string path = temp.Path(name);
  testing_support::WriteFile(path, bytes);
  return GamePak_Load(path);
}

// A machine without a cartridge, as a ".d64" image starts it.
inline bool LoadMachine(const testing_support::TempFolders& temp) {
  return LoadImage(temp, "disk.d64", std::vector<uint8_t>(174848, 0));
}

// The processor's accesses: the byte a read leaves on the bus, a write.
inline uint8_t Read(uint16_t address) {
  ReadHandlers[address >> 8](address);
  return DataBus;
}
inline void Write(uint16_t address, uint8_t value) {
  DataBus = value;
  WriteHandlers[address >> 8](address);
}

// Runs processor cycles (and whatever events fall between them) outside a
// frame.
inline void RunCycles(int n) {
  CycleBudget = 0;
  const int32_t end = -n;
  while (CycleBudget != end) Sched_RunNext();
}

// Puts code at address in RAM and makes it the next instruction.
inline void StartCode(uint16_t address, const std::vector<uint8_t>& code) {
  for (size_t i = 0; i < code.size(); i++) WorkRAM[(address + i) & 0xFFFF] = code[i];
  T6502Registers r;
  C64_CPU_GetRegisters(r);
  r.PC = address;
  r.S = 0xFD;
  r.P = 0x24;
  C64_CPU_SetRegisters(r);
  CPU_6502_ResumeFetch(C64CPU.Core);
}

}  // namespace c64test
