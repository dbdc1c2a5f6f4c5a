// The cartridge chips' tests: a synthetic cartridge loaded through the
// loader (its S-CPU waits in a loop with interrupts off), the S-CPU's
// accesses, the memory view's read, frames, and state save and load.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "loader/gamepak.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_machine.h"
#include "shell/frameloop.h"
#include "tests/loader/loader_fixture.h"
#include "tests/support/test_support.h"

namespace chip_test {

using Bytes = std::vector<uint8_t>;

// A plain image (loader_test::SFCImage: every byte outside the header holds
// its 32 KB page number) whose program at $00:8000 is SEI, then a loop.
inline Bytes Cartridge(loader_test::SFCImage image) {
  Bytes b = image.Build();
  const uint32_t program = image.HeaderBase == 0x7FB0 ? 0x0000 : 0x8000;
  const uint8_t loop[] = {0x78, 0x80, 0xFE};
  std::memcpy(b.data() + program, loop, sizeof(loop));
  const uint32_t vector = image.HeaderBase + 0x4C;  // reset: $8000
  if (vector + 2 <= b.size()) {
    b[vector] = 0x00;
    b[vector + 1] = 0x80;
  }
  return b;
}

inline void Put(Bytes& image, uint32_t offset, const Bytes& bytes) {
  if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

class ChipTest : public ::testing::Test {
 protected:
  void TearDown() override { Chip_DetachAll(); }

  std::string Load(const Bytes& image, const char* name = "chip.sfc") {
    path = folders.Path(name);
    testing_support::WriteFile(path, image);
    EXPECT_TRUE(GamePak_Load(path)) << name;
    return path;
  }

  // The S-CPU's accesses, as its core makes them.
  static uint8_t Read(uint32_t a, uint8_t open = 0xEE) {
    return SFC_BusRead(static_cast<uint8_t>(a >> 16), static_cast<uint16_t>(a), open);
  }
  static void Write(uint32_t a, uint8_t v) { SFC_BusWrite(static_cast<uint8_t>(a >> 16), static_cast<uint16_t>(a), v); }
  // The memory view's read.
  static uint8_t Peek(uint32_t a) { return Bus_DebugRead(a); }

  static void Frames(int n) {
    for (int i = 0; i < n; i++) Main_RunFrame();
  }

  void Save() { ASSERT_TRUE(State_SaveFile(path)); }
  void Restore() { ASSERT_TRUE(State_LoadFile(path)); }

  testing_support::TempFolders folders;
  testing_support::LogCapture log;
  std::string path;
};

}  // namespace chip_test
