// A Mega Drive loaded from a small image written for the test, and the
// 68000's side of the bus: byte reads and writes with their lanes, as the
// core makes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "sega/smd/smd.h"
#include "tests/support/test_support.h"

namespace smd_test {

// Vectors (SSP $00FFFE00, PC $000200, level 6 at $000300) and a program at
// $200 that enables interrupts and waits: MOVE #$2000,SR; BRA *. The level-6
// handler is a bare RTE.
inline std::vector<uint8_t> WaitingImage(size_t size = 0x1000) {
  std::vector<uint8_t> rom(size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) rom[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put32(0, 0x00FFFE00);
  put32(4, 0x00000200);
  put32(0x78, 0x00000300);
  const uint8_t program[] = {0x46, 0xFC, 0x20, 0x00, 0x60, 0xFE};
  for (size_t i = 0; i < sizeof(program); i++) rom[0x200 + i] = program[i];
  rom[0x300] = 0x4E;
  rom[0x301] = 0x73;
  return rom;
}

// Writes the image as "<temp>/test.md" and loads it through the runner (the
// default pad bound on port 1).
inline void LoadImage(const testing_support::TempFolders& temp, const std::vector<uint8_t>& rom,
                      const char* name = "test.md") {
  const std::string path = temp.Path(name);
  testing_support::WriteFile(path, rom);
  TRunnerOptions o;
  o.Image = path;
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
}

inline uint8_t Read(uint32_t address) {
  return SMD_ReadByte(address & 0xFFFFFF, static_cast<uint8_t>(address >> 16));
}
inline uint16_t ReadWord(uint32_t address) {
  return static_cast<uint16_t>(Read(address) << 8 | Read(address + 1));
}
// A word write (lanes 0) at an even address.
inline void WriteWord(uint32_t address, uint16_t value) {
  BusCycle = 0;
  SMD_WriteByte(address & 0xFFFFFE, static_cast<uint8_t>(address >> 16), value);
}
// A byte write: the byte in both halves, lanes 2 (even) or 1 (odd).
inline void WriteByte(uint32_t address, uint8_t value) {
  BusCycle = (address & 1) ? 1 : 2;
  SMD_WriteByte(address & 0xFFFFFE, static_cast<uint8_t>(address >> 16),
                static_cast<uint16_t>(value << 8 | value));
}

}  // namespace smd_test
