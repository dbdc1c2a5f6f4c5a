// The Super Famicom picture unit on its own: the registers are reached
// through the B-bus tables, and a small line driver does what the machine's
// line routine does around the unit's line steps (262 lines a frame, the
// sprite evaluation ticks, the fetch at 548, the output-line offsets).
#pragma once

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "frame/bus.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_ppu_render.h"
#include "shell/video.h"
#include "tests/sfc/ppu/sfc_ppu_driver.h"

namespace sfc_ppu_test {

// Frame row of the first of the two rows of line v, once a whole frame has
// run (line 1 lands on row 16).
inline int RowOfLine(int v) { return 2 * (v + 7); }

class PPUHarness : public ::testing::Test {
 public:
  void SetUp() override {
    GamePak_Dismantle();
    Bus_ResetHandlers();
    SFC_ClearIOTables();
    BuildColourTable(0, 50);
    std::memset(&SFCPPU, 0, sizeof(SFCPPU));
    SFCWRIOLatch = 0xFF;
    SFC_VRAM_Attach();
    SFC_PPU_Attach();
    SFC_PPU_SetPPU1Version(1);
    SFC_PPU_SetPPU2Version(3, 0);
    SFCPPUOutputLineOffset = 0;
  }
  void TearDown() override {
    GamePak_Dismantle();
    SFCWRIOLatch = 0xFF;
  }

 public:
  void W(uint8_t low, uint8_t v) { SFC_BBusWrite(low, v); }
  uint8_t R(uint8_t low, uint8_t bus = 0) { return SFC_BBusRead(low, bus); }
  void W16(uint8_t low, uint16_t v) {
    W(low, static_cast<uint8_t>(v));
    W(low, static_cast<uint8_t>(v >> 8));
  }
  void VMADD(uint16_t a) {
    W(0x16, static_cast<uint8_t>(a));
    W(0x17, static_cast<uint8_t>(a >> 8));
  }
  void SetVRAMWord(uint32_t w, uint16_t v) {
    SFCVRAM[w & 0x7FFF] = static_cast<uint8_t>(v);
    SFCVRAM[32768 + (w & 0x7FFF)] = static_cast<uint8_t>(v >> 8);
  }
  uint16_t VRAMWord(uint32_t w) const {
    return static_cast<uint16_t>(SFCVRAM[w & 0x7FFF] | (SFCVRAM[32768 + (w & 0x7FFF)] << 8));
  }
  void SetColour(uint8_t i, uint16_t c) {
    W(0x21, i);
    W16(0x22, c);
  }
};

}  // namespace sfc_ppu_test
