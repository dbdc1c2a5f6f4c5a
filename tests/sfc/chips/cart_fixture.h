// A cartridge image built by a test, loaded through the loader: 64 KB with
// the S-CPU's program at $00:8000 (SEI, then a branch to itself) and the
// internal header at $7FB0, and the S-CPU's view of the bus for the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "loader/gamepak.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_machine.h"
#include "sfc/sfc_ppu.h"
#include "tests/support/test_support.h"

namespace sfc_chips {

struct Cartridge : ::testing::Test {
  testing_support::TempFolders folders;
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x10000, 0x00);
  std::string image;

  // Map mode, cartridge type, RAM size code (at $FFD8) and expansion RAM
  // size code (at $FFBD).
  void Header(uint8_t map, uint8_t type, uint8_t ram, uint8_t expansion = 0) {
    rom[0x0000] = 0x78;  // SEI
    rom[0x0001] = 0x80;  // BRA to itself
    rom[0x0002] = 0xFE;
    uint8_t* h = rom.data() + 0x7FB0;
    h[0x0D] = expansion;
    std::memcpy(h + 0x10, "CHIP TEST            ", 21);
    h[0x25] = map;
    h[0x26] = type;
    h[0x27] = 0x06;
    h[0x28] = ram;
    h[0x2A] = 0x33;            // the extended header (expansion RAM) is valid
    h[0x2C] = h[0x2D] = 0xFF;  // complement, checksum 0
    h[0x4C] = 0x00;            // reset vector $8000
    h[0x4D] = 0x80;
  }
  // Bytes at a file offset.
  void Put(uint32_t at, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), rom.begin() + at);
  }
  void Load() {
    image = folders.Path("chip.sfc");
    testing_support::WriteFile(image, rom);
    ASSERT_TRUE(GamePak_Load(image));
  }
  static void Write(uint32_t address, uint8_t value) {
    SFC_BusWrite(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address), value);
  }
  static uint8_t Read(uint32_t address, uint8_t open = 0) {
    return SFC_BusRead(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address), open);
  }
  static void Write16(uint32_t address, uint16_t value) {
    Write(address, static_cast<uint8_t>(value));
    Write(address + 1, static_cast<uint8_t>(value >> 8));
  }
  static uint16_t Read16(uint32_t address) { return static_cast<uint16_t>(Read(address) | (Read(address + 1) << 8)); }
  // One line of the machine: every chip's events of 682 S-CPU clocks.
  static void Line() {
    SFC_RunLine();
    if (SFCVCounter >= SFCLinesPerFrame) SFCVCounter = 0;
  }
};

}  // namespace sfc_chips
