// The machines the debugger steps (PC Engine, Atari 2600, Apple II) in the
// tests: our own test images from tests/fixtures/stepped/ loaded through the
// loader in a temporary tree, the Apple II's stand-in firmware installed as
// the user's, and the debugger's way of moving a processor: one event past
// the pending opcode fetch, then the machine's instruction sync.
#pragma once

#include <string>
#include <vector>

#include "cpu/cpu_6502.h"
#include "frame/bus.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "tests/support/test_support.h"

namespace steppedtest {

inline std::string FixturePath(const char* name) {
  return testing_support::SourceFolder() + "/tests/fixtures/stepped/" + name;
}
inline std::vector<uint8_t> Fixture(const char* name) { return testing_support::ReadFile(FixturePath(name)); }

// Writes image into the temporary tree as name and loads it.
inline bool LoadImage(const testing_support::TempFolders& temp, const std::string& name,
                      const std::vector<uint8_t>& image) {
  const std::string path = temp.Path(name);
  testing_support::WriteFile(path, image);
  return GamePak_Load(path);
}

// A data file of the user's in the temporary tree.
inline void InstallDataFile(const testing_support::TempFolders& temp, const std::string& relative,
                            const std::vector<uint8_t>& bytes) {
  testing_support::WriteFile(temp.Path("data/morvane/" + relative), bytes);
}

// Our stand-in firmware as "apple/cd.bin" and "apple/ef.bin".
inline void InstallAppleFirmware(const testing_support::TempFolders& temp) {
  const std::vector<uint8_t> rom = Fixture("apple2_firmware.bin");
  InstallDataFile(temp, "apple/cd.bin", std::vector<uint8_t>(rom.begin(), rom.begin() + 0x2000));
  InstallDataFile(temp, "apple/ef.bin", std::vector<uint8_t>(rom.begin() + 0x2000, rom.end()));
}

// Puts DataBus back as it was when it goes: a test's own reads and writes
// must not take the place of an opcode fetched and not yet decoded.
struct TBusKeeper {
  uint8_t Saved = DataBus;
  ~TBusKeeper() { DataBus = Saved; }
};

// A read or write through a machine's bus-cycle routine, the bus's own
// byte kept; a read starts from busBefore on the bus, so open bus shows.
inline uint8_t CycleRead(TBusHandler cycle, uint32_t address, uint8_t busBefore = 0x77) {
  const TBusKeeper keep;
  DataBus = busBefore;
  cycle(address);
  return DataBus;
}
inline void CycleWrite(TBusHandler cycle, uint32_t address, uint8_t value) {
  const TBusKeeper keep;
  DataBus = value;
  cycle(address);
}

using TSync = void (*)();
using TSnapshot = void (*)(T6502Registers&);

// The next instruction: the pending fetch's instruction runs, the sync
// stops at the following fetch.
inline T6502Registers Step(TSync sync, TSnapshot snapshot) {
  Sched_RunNext();
  sync();
  T6502Registers r;
  snapshot(r);
  return r;
}
inline T6502Registers Steps(int n, TSync sync, TSnapshot snapshot) {
  T6502Registers r{};
  for (int i = 0; i < n; i++) r = Step(sync, snapshot);
  return r;
}

inline bool SameRegisters(const T6502Registers& a, const T6502Registers& b) {
  return a.A == b.A && a.X == b.X && a.Y == b.Y && a.S == b.S && a.PC == b.PC && a.P == b.P;
}

constexpr uint8_t kFlagC = 0x01;
constexpr uint8_t kFlagD = 0x08;

}  // namespace steppedtest
