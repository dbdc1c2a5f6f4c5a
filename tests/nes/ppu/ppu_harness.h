// A picture unit on its own: the scheduler runs only the unit's events, the
// CPU side is simulated by register accesses between dots, and video memory
// is a flat 16 KB array (four separate nametables, $3000-$3FFF mirroring
// $2000-$2FFF) behind NESPPUMemRead / NESPPUMemWrite.
#pragma once

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "frame/bus.h"
#include "loader/gamepak.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "nes/nes_cpu.h"
#include "nes/nes_mapper.h"
#include "nes/nes_ppu.h"
#include "shell/video.h"

namespace ppu_test {

inline uint8_t Memory[0x4000];
inline uint32_t MemReads = 0;

inline uint32_t Fold(uint32_t address) {
  address &= 0x3FFF;
  if (address >= 0x3000) address -= 0x1000;
  return address;
}
inline uint8_t FlatRead(uint32_t address) {
  MemReads++;
  return Memory[Fold(address)];
}
inline void FlatWrite(uint32_t address) { Memory[Fold(address)] = NESPPUWriteValue; }

class PPUHarness : public ::testing::Test {
 protected:
  void SetUp() override { PowerUp(false); }

  void TearDown() override {
    Sched_Clear();
    SchedTime = 0;
    NESPPUAddressHook = NES_NoHook;
    NESPPUMemRead = NES_PPURead;
    NESPPUMemWrite = NES_PPUWrite;
  }

  void PowerUp(bool pal) {
    GamePak_Dismantle();
    SchedTime = 0;
    now_ = 0;
    Bus_ResetHandlers();
    std::memset(Memory, 0, sizeof(Memory));
    MemReads = 0;
    NESPPUMemRead = FlatRead;
    NESPPUMemWrite = FlatWrite;
    NESPPUAddressHook = NES_NoHook;
    NESNMILine = 0;
    NES_PPU_SetupRenderer();
    if (pal)
      NES_PPU_AttachPAL();
    else
      NES_PPU_Attach();
    tick_ = NESPPUEvent.Delay;
  }

  // A CPU access between dots.
  void Write(uint32_t reg, uint8_t value) {
    DataBus = value;
    WriteHandlers[0x20](0x2000 + reg);
  }
  uint8_t Read(uint32_t reg) {
    ReadHandlers[0x20](0x2000 + reg);
    return DataBus;
  }
  // $2002, $2006, $2006 with CPU spacing (accesses at least 3 dots apart).
  void SetAddress(uint16_t address) {
    Read(2);
    Dots(3);
    Write(6, static_cast<uint8_t>(address >> 8));
    Dots(3);
    Write(6, static_cast<uint8_t>(address));
    Dots(3);
  }

  // Runs every event due within the next n dots.
  void Dots(uint32_t n) {
    now_ += n * tick_;
    while (EventList && static_cast<int32_t>(EventList->Due - now_) <= 0) Sched_RunNext();
  }
  // Runs dot by dot until the given line and dot have just been processed.
  void RunTo(int line, uint32_t dot) {
    for (int guard = 0; guard < 400000; guard++) {
      if (NESPPULine == line && NESPPUDot == dot) return;
      Dots(1);
    }
    FAIL() << "position never reached: line " << line << " dot " << dot;
  }
  // Runs until the frame start of the next frame has happened, then to line 0 dot 0.
  void NextFrame() {
    uint8_t parity = NESFrameParity;
    for (int guard = 0; guard < 400000 && NESFrameParity == parity; guard++) Dots(1);
    RunTo(0, 0);
  }

  uint32_t now_ = 0;
  uint32_t tick_ = 4;
};

}  // namespace ppu_test
