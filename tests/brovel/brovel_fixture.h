// A recording bus for Super Brovel's 65816 core: a flat 16 MB memory whose
// accesses cost nothing and are logged as "R008000" (read) or "W7EFFFF=34"
// (write), and an instance of the core on it. The instance's clock then
// counts the instruction's constants and extras alone.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/io.h"
#include "brovel/core/joypad.h"

namespace brovel_test {

using namespace brovel;

inline std::vector<uint8_t>& FlatMemory() {
  static std::vector<uint8_t> memory(1u << 24);
  return memory;
}
inline std::string& AccessLog() {
  static std::string log;
  return log;
}
// The addresses written since the memory was last cleared.
inline std::vector<uint32_t>& Dirty() {
  static std::vector<uint32_t> dirty;
  return dirty;
}
inline void Poke(uint32_t at, uint8_t value) {
  at &= 0xFFFFFF;
  FlatMemory()[at] = value;
  Dirty().push_back(at);
}
inline void ClearMemory() {
  for (uint32_t at : Dirty()) FlatMemory()[at] = 0;
  Dirty().clear();
}

inline uint8_t RecordRead(uint8_t bank, uint16_t address) {
  char text[16];
  std::snprintf(text, sizeof(text), "R%02X%04X ", bank, address);
  AccessLog() += text;
  return FlatMemory()[(static_cast<uint32_t>(bank) << 16) | address];
}
inline void RecordWrite(uint8_t bank, uint16_t address, uint8_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "W%02X%04X=%02X ", bank, address, value);
  AccessLog() += text;
  Poke((static_cast<uint32_t>(bank) << 16) | address, value);
}

// A bus view whose every entry is one read and one write routine, for an
// instance of the core of its own.
struct TFlatView {
  TBusReadHandler BankRead[512], PageRead[128];
  TBusWriteHandler BankWrite[512], PageWrite[256];
  uint8_t Latch = 0;
  TFlatView(TBusReadHandler read, TBusWriteHandler write) {
    for (auto& h : BankRead) h = read;
    for (auto& h : PageRead) h = read;
    for (auto& h : BankWrite) h = write;
    for (auto& h : PageWrite) h = write;
  }
  TCPUCore Instance(uint8_t cycleUnits) {
    return CPU_Instance(cycleUnits, BankRead, BankWrite, PageRead, PageWrite, 256, &Latch);
  }
};
inline TFlatView& RecordingView() {
  static TFlatView view(RecordRead, RecordWrite);
  return view;
}

// The program-start set-up of Super Brovel's core that the tests need: the
// bus composed with open bus everywhere, the I/O pages, default ports.
inline void PowerUpMachine() {
  BUS_Init();
  Cart_Init();
  Cart_ResetView();
  Cart_InstallView();
  IO = TIOState{};
  Joypad_Init();
  IO_Reset();
  SCPU = CPU_SCPUInstance();
  SA1CPU = CPU_SA1Instance();
}

// Family names: "E", "N0" (M=0 X=0), "N1" (M=0 X=1), "N2" (M=1 X=0), "N3".
inline TCPURegs RegsFor(const std::string& family) {
  TCPURegs r{};
  r.S = 0x01FF;
  r.PC = 0x8000;
  if (family == "E") {
    r.E = 1;
    r.P = 0x24;
  } else {
    const int n = family[1] - '0';
    r.P = static_cast<uint8_t>((n & 1 ? 0x10 : 0) | (n & 2 ? 0x20 : 0) | 0x04);
  }
  return r;
}

// Registers from text: a family, then NAME=hex pairs (A X Y D S PC PB DB
// P, and the flags C Z V N as 0/1). P, when given, replaces the family's P
// (keep its M and X bits). The family's P has I set (and in E the break
// flag clear).
inline void ApplyRegs(TCPUCore& c, const std::string& text) {
  std::istringstream in(text);
  std::string family;
  in >> family;
  TCPURegs r = RegsFor(family);
  int flags[4] = {-1, -1, -1, -1};
  std::string item;
  while (in >> item) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) ADD_FAILURE() << "bad register item " << item;
    const std::string name = item.substr(0, eq);
    const uint32_t v = static_cast<uint32_t>(std::strtoul(item.c_str() + eq + 1, nullptr, 16));
    if (name == "A") r.A = static_cast<uint16_t>(v);
    else if (name == "X") r.X = static_cast<uint16_t>(v);
    else if (name == "Y") r.Y = static_cast<uint16_t>(v);
    else if (name == "D") r.D = static_cast<uint16_t>(v);
    else if (name == "S") r.S = static_cast<uint16_t>(v);
    else if (name == "PC") r.PC = static_cast<uint16_t>(v);
    else if (name == "PB") r.PB = static_cast<uint8_t>(v);
    else if (name == "DB") r.DB = static_cast<uint8_t>(v);
    else if (name == "P") r.P = static_cast<uint8_t>(v);
    else if (name == "C") flags[0] = static_cast<int>(v);
    else if (name == "Z") flags[1] = static_cast<int>(v);
    else if (name == "V") flags[2] = static_cast<int>(v);
    else if (name == "N") flags[3] = static_cast<int>(v);
    else ADD_FAILURE() << "unknown register " << name;
  }
  CPU_SetRegisters(c, r);
  if (flags[0] >= 0) c.FlagC = static_cast<uint8_t>(flags[0]);
  if (flags[1] >= 0) c.FlagZ = static_cast<uint8_t>(flags[1]);
  if (flags[2] >= 0) c.FlagV = static_cast<uint8_t>(flags[2]);
  if (flags[3] >= 0) c.FlagN = static_cast<uint8_t>(flags[3]);
}

// The registers named in text ("A=1280 C=0 PC=8002 S=01FE ..."), each as
// expected; also M[xxxxxx]=vv for a memory byte and OFF=nnn for the
// native table offset. Returns the mismatches, empty when all agree.
inline std::string CheckRegs(const TCPUCore& c, const std::string& text) {
  std::istringstream in(text);
  std::string item, bad;
  while (in >> item) {
    const size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const uint32_t want = static_cast<uint32_t>(std::strtoul(item.c_str() + eq + 1, nullptr, 16));
    uint32_t got = 0;
    if (name == "A") got = c.A;
    else if (name == "X") got = c.X;
    else if (name == "Y") got = c.Y;
    else if (name == "D") got = c.D;
    else if (name == "S") got = c.S;
    else if (name == "PC") got = c.PC;
    else if (name == "PB") got = c.PB;
    else if (name == "DB") got = c.DB;
    else if (name == "P") got = c.P;
    else if (name == "E") got = c.E;
    else if (name == "C") got = c.FlagC;
    else if (name == "Z") got = c.FlagZ;
    else if (name == "V") got = c.FlagV;
    else if (name == "N") got = c.FlagN;
    else if (name == "OFF") got = c.NativeTableOffset;
    else if (name.size() == 9 && name[0] == 'M')
      got = FlatMemory()[std::strtoul(name.substr(2, 6).c_str(), nullptr, 16)];
    else return "unknown check " + name;
    if (got != want) {
      char text2[64];
      std::snprintf(text2, sizeof(text2), "%s=%X (want %X) ", name.c_str(), got, want);
      bad += text2;
    }
  }
  return bad;
}

inline void PutBytes(uint32_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) Poke(at++, b);
}

// A core instance on the recording bus.
struct RecordingCore : ::testing::Test {
  TCPUCore Core = RecordingView().Instance(3);

  void SetUp() override {
    ClearMemory();
    AccessLog().clear();
  }
  // One step; returns the line units it took.
  uint32_t Step() {
    AccessLog().clear();
    const uint16_t before = Core.Clock;
    CPU_Step(Core);
    return static_cast<uint16_t>(Core.Clock - before);
  }
  std::string Log() const {
    std::string log = AccessLog();
    if (!log.empty()) log.pop_back();
    return log;
  }
};

}  // namespace brovel_test
