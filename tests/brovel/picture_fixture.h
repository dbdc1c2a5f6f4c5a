// Super Brovel's machine powered on without a cartridge, for the tests of
// its picture, work-RAM and DMA units: open bus everywhere but work RAM,
// the picture registers and the I/O pages; the S-CPU waiting in a branch
// to itself at $00:0000 (work RAM), so whole frames can run without it
// touching anything (every vector is 0: bank 0's upper half reads the
// empty ROM page).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/display.h"
#include "brovel/core/dma.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/io.h"
#include "brovel/core/ppu.h"
#include "brovel/core/startup.h"
#include "brovel/core/wram.h"
#include "frame/common.h"

namespace brovel_test {

using namespace brovel;

inline void PowerUpPicture() {
  Brovel_StartUp();
  BankHiRead[0] = Cart_ReadROMHi;
  // The loader's power-on order.
  WRAM_Init(0);
  PPU_PowerOn();
  IO_Reset();
  DMA_PowerOn();
  CPU_PowerOn();
  WorkRAM[0] = 0x80;  // BRA $0000
  WorkRAM[1] = 0xFE;
  Cart.LinesPerFrame = 262;
  Cart.SoundLineLimit = 244;
  Cart.GameLoaded = 1;
}

// A B-bus register $21xx by its low byte.
inline void W(uint8_t low, uint8_t v) { BusB_Write(0, static_cast<uint16_t>(0x2100 | low), v); }
inline uint8_t R(uint8_t low) { return BusB_Read(0, static_cast<uint16_t>(0x2100 | low)); }
inline void W16(uint8_t low, uint16_t v) {
  W(low, static_cast<uint8_t>(v));
  W(low, static_cast<uint8_t>(v >> 8));
}
inline void VMADD(uint16_t a) {
  W(0x16, static_cast<uint8_t>(a));
  W(0x17, static_cast<uint8_t>(a >> 8));
}
inline uint16_t VRAMWord(uint32_t w) {
  return static_cast<uint16_t>(PPU.VRAM[w & 0x7FFF] | (PPU.VRAM[32768 + (w & 0x7FFF)] << 8));
}
inline void SetVRAMWord(uint32_t w, uint16_t v) {
  PPU.VRAM[w & 0x7FFF] = static_cast<uint8_t>(v);
  PPU.VRAM[32768 + (w & 0x7FFF)] = static_cast<uint8_t>(v >> 8);
}
// A frame-buffer pixel as 0x00RRGGBB.
inline uint32_t Pixel(int row, int x) {
  const uint8_t* p = GFX.FrameRows[row] + 3 * x;
  return static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
}
// A DMA channel's registers through the bus, and a general DMA run to
// its end as the line runner would (one unit a step).
inline void SetChannel(int c, uint8_t dmap, uint8_t bbad, uint16_t a1t, uint8_t a1b, uint16_t das) {
  const uint16_t base = static_cast<uint16_t>(0x4300 + 16 * c);
  BUS_WriteByte(0, base + 0, dmap);
  BUS_WriteByte(0, base + 1, bbad);
  BUS_WriteByte(0, base + 2, static_cast<uint8_t>(a1t));
  BUS_WriteByte(0, base + 3, static_cast<uint8_t>(a1t >> 8));
  BUS_WriteByte(0, base + 4, a1b);
  BUS_WriteByte(0, base + 5, static_cast<uint8_t>(das));
  BUS_WriteByte(0, base + 6, static_cast<uint8_t>(das >> 8));
}
// The steps taken.
inline uint32_t RunDMA(uint8_t channels) {
  BUS_WriteByte(0, 0x420B, channels);
  uint32_t steps = 0;
  for (; IO.MDMAEN; steps++) DMA.DmaContinuation();
  return steps;
}
inline void RunFrames(int n) {
  for (int i = 0; i < n; i++) ASSERT_TRUE(FrameLoop_RunFrame());
}

// A table of edge cases: each named case runs on a freshly powered-up
// machine.
struct Case {
  const char* Name;
  std::function<void()> Run;
};
inline void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PowerUpPicture();
    c.Run();
  }
}

struct PictureTest : ::testing::Test {
  void SetUp() override { PowerUpPicture(); }
};

}  // namespace brovel_test
