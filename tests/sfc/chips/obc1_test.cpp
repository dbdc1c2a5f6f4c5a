// The OBC1: records and two-bit fields through the register page $7F, the
// base select, the $1FF5 byte that opens $6000-$77FF, reset, and state
// loads that bring back the selected record, the base and the window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/chip.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "sfc/chips/obc1.h"
#include "sfc/sfc_bus.h"
#include "tests/sfc/chips/dsp_board_fixture.h"
#include "tests/sfc/state_refusal.h"

namespace {

using dsp::Cartridge;

class OBC1Board : public dsp::DSPBoard {
 protected:
  // LoROM with the chip (type $25) and 8 KB of battery RAM in its header.
  void SetUp() override {
    Cartridge cart;
    cart.CartType = 0x25;
    cart.RAMSize = 0x03;
    cart.Title = "OBC1 TEST";
    Load(cart, "obc1.sfc");
    ASSERT_TRUE(Chip_IsAttached(OBC1Chip));
  }
  static uint8_t Read(uint16_t a, uint8_t bank = 0x00) { return SFC_BusReadUntimed(bank, a, 0x5A); }
  static void Write(uint16_t a, uint8_t v, uint8_t bank = 0x80) { SFC_BusWriteUntimed(bank, a, v); }
};

TEST_F(OBC1Board, RecordsFieldsAndBase) {
  Write(0x7FF5, 0x01);
  Write(0x7FF6, 0x85);
  EXPECT_EQ(OBC1Index, 5);
  EXPECT_EQ(OBC1BaseSelect, 0);
  Write(0x7FF0, 0xAB);
  EXPECT_EQ(SRAMBuffer[0x1800 + 4 * 5], 0xAB) << "record 5, byte 0 at $1800";
  EXPECT_EQ(SRAMBuffer[0x1FF0], 0xAB) << "the write is also stored at its own address";
  SRAMBuffer[0x1FF0] = 0x11;
  EXPECT_EQ(Read(0x7FF0), 0xAB) << "a read gives the record byte";
  Write(0x7FF3, 0xCD);
  EXPECT_EQ(SRAMBuffer[0x1800 + 4 * 5 + 3], 0xCD);

  Write(0x7FF5, 0x00);
  EXPECT_EQ(OBC1BaseSelect, 1);
  EXPECT_EQ(Read(0x7FF5), 0x00) << "the control byte reads back";
  SRAMBuffer[0x1C00 + 4 * 5 + 1] = 0x77;
  EXPECT_EQ(Read(0x7FF1), 0x77) << "record 5 at $1C00";

  // Record 6: the field is bits 4-5 of the byte at base + $201.
  Write(0x7FF6, 6);
  SRAMBuffer[0x1C00 + 0x201] = 0xC3;
  Write(0x7FF4, 0xFE);
  EXPECT_EQ(SRAMBuffer[0x1C00 + 0x201], 0xE3) << "value and 3 into bits 4-5";
  Write(0x7FF4, 0x03);
  EXPECT_EQ(SRAMBuffer[0x1C00 + 0x201], 0xF3);
  EXPECT_EQ(Read(0x7FF4), 0xF3) << "a field read gives the whole byte";
  EXPECT_EQ(Read(0x7FF6), 0x5A) << "the index register reads open bus";

  // Other page $7F addresses and pages $78-$7E are plain battery RAM.
  Write(0x7F10, 0x42);
  EXPECT_EQ(SRAMBuffer[0x1F10], 0x42);
  EXPECT_EQ(Read(0x7F10), 0x42);
  Write(0x7812, 0x24);
  EXPECT_EQ(SRAMBuffer[0x1812], 0x24);
  EXPECT_EQ(Read(0x7812, 0x70), 0x24) << "bank $70's lower half is the same window";
}

TEST_F(OBC1Board, ControlByteOpensTheLowWindowUntilReset) {
  SRAMBuffer[0x0123] = 0x99;
  EXPECT_EQ(Read(0x6123), 0x5A) << "closed: open bus";
  Write(0x6123, 0x11);
  EXPECT_EQ(SRAMBuffer[0x0123], 0x99) << "closed: the write is ignored";
  EXPECT_EQ(Read(0x0123, 0x70), 0x5A) << "bank $70 below $6000 is open bus";

  for (uint8_t control : {0x20, 0x80}) {
    Write(0x7FF5, control);
    EXPECT_EQ(Read(0x6123), 0x99) << int(control);
    Write(0x77FF, 0x12);
    EXPECT_EQ(SRAMBuffer[0x17FF], 0x12) << int(control);
    Chip_ResetAll();
    EXPECT_EQ(SRAMBuffer[0x1FF5], 0) << "reset clears the control byte";
    EXPECT_EQ(Read(0x6123), 0x5A) << "and closes the window";
  }
  Write(0x7FF5, 0x5F);  // neither bit 7 nor bit 5
  EXPECT_EQ(Read(0x6123), 0x5A);
}

// "OBCX" brings back the record and base; the window follows the $1FF5 the
// battery RAM's block brought, also from a file without "OBCX".
TEST_F(OBC1Board, StateLoadRestoresRecordBaseAndWindow) {
  SRAMBuffer[0x0040] = 0x31;
  Write(0x7FF5, 0x20);  // base $1C00, window open
  Write(0x7FF6, 9);
  ASSERT_TRUE(State_SaveFile(image));

  Write(0x7FF5, 0x01);
  Write(0x7FF6, 3);
  ASSERT_EQ(Read(0x6040), 0x5A);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(OBC1Index, 9);
  EXPECT_EQ(OBC1BaseSelect, 1);
  EXPECT_EQ(Read(0x6040), 0x31);
  SRAMBuffer[0x1C00 + 4 * 9] = 0x64;
  EXPECT_EQ(Read(0x7FF0), 0x64);

  // The same file without the extra block.
  std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  size_t at = dsp::StateRecordAt(file, "OBCX");
  ASSERT_LT(at + 8, file.size());
  std::memcpy(file.data() + at, "ZZZZ", 4);
  testing_support::WriteFile(State_FileName(image), file);
  Write(0x7FF5, 0x01);
  Write(0x7FF6, 3);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(OBC1Index, 9) << "an older file: the last index written, as its battery RAM holds it";
  EXPECT_EQ(OBC1BaseSelect, 1) << "and the base of its $1FF5";
  EXPECT_EQ(Read(0x6040), 0x31) << "the window still follows the loaded $1FF5";

  // An index or base out of range refuses the file.
  at = dsp::StateRecordAt(file, "ZZZZ");
  std::memcpy(file.data() + at, "OBCX", 4);
  Write(0x7FF6, 3);
  sfc_states::ExpectRecordRefused(image, file, "OBCX", 0, {0x80}, "record index or base out of range");
  sfc_states::ExpectRecordRefused(image, file, "OBCX", 1, {2}, "record index or base out of range");
  EXPECT_EQ(OBC1Index, 3);
}

}  // namespace
