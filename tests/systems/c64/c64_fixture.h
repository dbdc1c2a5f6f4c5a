// The Commodore 64 in the tests: images written into a temporary tree and
// loaded through the loader, bus accesses as the processor makes them, and
// ways to run the machine cycle by cycle or to put a program in RAM.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu_6502.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "bench/runner_harness.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "systems/c64/c64_cpu.h"
#include "tests/support/test_support.h"

namespace c64test {

inline std::string DemoImage() { return testing_support::SourceFolder() + "/demo/c64/c64-demo.crt"; }

// ---- synthetic ".crt" images ----

struct TChipPacket {
  uint16_t Bank;
  uint16_t Load;
  uint32_t Size;
  uint32_t Length = 0;  // 0: 16 + Size
};

inline void PutBE(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out.at(at + i) = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// The byte at offset i of a packet's data: its bank and the 8 KB half.
inline uint8_t Fill(uint16_t bank, uint32_t i) { return static_cast<uint8_t>(0x10 * (i / 0x2000) + bank + 1); }

inline std::vector<uint8_t> MakeCRT(uint16_t type, uint8_t exrom, uint8_t game, const std::vector<TChipPacket>& chips,
                             uint32_t headerLength = 0x40) {
  std::vector<uint8_t> out(64, 0);
  std::memcpy(out.data(), "C64 CARTRIDGE   ", 16);
  PutBE(out, 16, headerLength, 4);
  PutBE(out, 20, 0x0100, 2);
  PutBE(out, 22, type, 2);
  out[24] = exrom;
  out[25] = game;
  for (const TChipPacket& c : chips) {
    const size_t at = out.size();
    out.resize(at + 16 + c.Size);
    std::memcpy(out.data() + at, "CHIP", 4);
    PutBE(out, at + 4, c.Length ? c.Length : 16 + c.Size, 4);
    PutBE(out, at + 10, c.Bank, 2);
    PutBE(out, at + 12, c.Load, 2);
    PutBE(out, at + 14, c.Size, 2);
    for (uint32_t i = 0; i < c.Size; i++) out[at + 16 + i] = Fill(c.Bank, i);
  }
  return out;
}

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

// Frames through the frame loop: each one's picture and sound CRC, and the
// work RAM after the last.
struct TFrames {
  std::vector<uint32_t> Picture, Sound;
  std::vector<uint8_t> RAM;
};
inline TFrames RunFrames(int n) {
  TFrames f;
  for (int i = 0; i < n; i++) {
    Main_RunFrame();
    f.Picture.push_back(Runner_FrameCRC());
    f.Sound.push_back(Runner_SoundBlockCRC(0));
  }
  f.RAM.assign(WorkRAM, WorkRAM + 0x10000);
  return f;
}

}  // namespace c64test
