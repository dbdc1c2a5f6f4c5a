// A synthetic DSP cartridge loaded through the loader with its firmware in
// the data folder of a temporary program folder, and the host's side of the
// transfers at the board's real port addresses, with the machine running
// line by line in between.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/chip.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "sfc/chips/upd77c25_core.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_machine.h"
#include "sfc/sfc_ppu.h"
#include "tests/sfc/chips/dsp_program.h"
#include "tests/support/test_support.h"

namespace dsp {

// The first n program words, and the words as the ROM holds them.
inline std::vector<uint32_t> ProgramROM(size_t n) {
  return std::vector<uint32_t>(UPD77C25ProgramROM, UPD77C25ProgramROM + n);
}

inline std::vector<uint32_t> WithTopByte(std::vector<uint32_t> words, size_t n) {
  words.resize(n, 0);
  for (uint32_t& w : words) w |= 0xFF000000u;
  return words;
}

// The offset of the record with this tag in a state file (its 8-byte head:
// tag and little-endian size), or the file's size when none has it.
inline size_t StateRecordAt(const std::vector<uint8_t>& file, const char* tag) {
  size_t at = 0;
  while (at + 8 <= file.size() && std::memcmp(file.data() + at, tag, 4) != 0)
    at += 8 + (file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<size_t>(file[at + 7]) << 24);
  return at + 8 <= file.size() ? at : file.size();
}

class DSPBoard : public ::testing::Test {
 protected:
  void TearDown() override { Chip_DetachAll(); }

  // The firmware file under its name in the program folder's "sfc/".
  void Firmware(const char* name, const Bytes& bytes) {
    testing_support::WriteFile(ProgramFolder + "sfc/" + name, bytes);
  }

  void Load(const Cartridge& cart, const char* name = "dsp.sfc") {
    image = temp.Path(name);
    testing_support::WriteFile(image, cart.Build());
    ASSERT_TRUE(GamePak_Load(image));
  }

  // The ports: bank, data address and status address.
  void Ports(uint8_t b, uint16_t d, uint16_t s) {
    bank = b;
    data = d;
    status = s;
  }

  // One line of the machine: about 483 µPD77C25 or 682 µPD96050
  // instructions. Frames are re-based as the frame loop would.
  static void Line() {
    if (SFCVCounter >= SFCLinesPerFrame) {
      SFCVCounter = 0;
      Sched_Rebase();
    }
    SFC_RunLine();
  }

  uint8_t Status() const { return SFC_BusReadUntimed(bank, status, 0x5A); }
  uint8_t ReadData() const { return SFC_BusReadUntimed(bank, data, 0x5A); }
  void WriteData(uint8_t v) const { SFC_BusWriteUntimed(bank, data, v); }

  // Runs lines until the DSP requests a transfer (RQM, status bit 7).
  bool WaitRQM(int lines = 64) const {
    for (int i = 0; i < lines; i++) {
      if (Status() & 0x80) return true;
      Line();
    }
    return (Status() & 0x80) != 0;
  }
  void Send16(uint16_t v) const {
    ASSERT_TRUE(WaitRQM());
    WriteData(static_cast<uint8_t>(v));
    WriteData(static_cast<uint8_t>(v >> 8));
  }
  uint16_t Receive16() const {
    EXPECT_TRUE(WaitRQM());
    const uint8_t low = ReadData();
    return static_cast<uint16_t>(low | ReadData() << 8);
  }
  void Send8(uint8_t v) const {
    ASSERT_TRUE(WaitRQM());
    WriteData(v);
  }
  uint8_t Receive8() const {
    EXPECT_TRUE(WaitRQM());
    return ReadData();
  }

  testing_support::TempFolders temp;
  testing_support::LogCapture log;
  std::string image;
  uint8_t bank = 0x20;
  uint16_t data = 0x8000;
  uint16_t status = 0xC000;
};

}  // namespace dsp
