// Super Brovel's OBC1 through the bus of a loaded OBC1 cartridge: the
// entry registers, the high table, the table switch that opens $6000-$77FF
// and the register page kept in the battery RAM.
#include "tests/brovel/cart_fixture.h"

#include "brovel/core/obc1.h"
#include "brovel/core/startup.h"

namespace brovel_cart_test {
namespace {

class BrovelOBC1 : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    THeader h;
    h.RomType = 0x25;
    h.SramSize = 3;
    Load("obc1.sfc", LoRom(0x40000, h));
    ASSERT_EQ(Cart.CartChipType, kChipObc1);
  }
  static void W(uint16_t address, uint8_t value) { BUS_WriteByte(0x00, address, value); }
  static uint8_t R(uint16_t address) { return BUS_ReadByte(0x00, address); }
};

TEST_F(BrovelOBC1, EntryRegisters) {
  EXPECT_EQ(Cart.CartBattery, 1);
  W(0x7FF6, 0x05);
  W(0x7FF0, 0x12);
  EXPECT_EQ(BatteryRAM[0x1C14], 0x12);
  EXPECT_EQ(R(0x7FF0), 0x12);
  W(0x7FF3, 0x34);
  EXPECT_EQ(BatteryRAM[0x1C17], 0x34);
  // Entry 5's field is bits 2-3 of high-table byte $1E01.
  BatteryRAM[0x1E01] = 0xF0;
  W(0x7FF4, 0x03);
  EXPECT_EQ(BatteryRAM[0x1E01], 0xFC);
  EXPECT_EQ(R(0x7FF4), 0xFC);
  W(0x7FF4, 0x05);
  EXPECT_EQ(BatteryRAM[0x1E01], 0xF4);
  // $7FF6 reads back what was written, not the index.
  W(0x7FF6, 0x81);
  EXPECT_EQ(R(0x7FF6), 0x81);
  W(0x7FF1, 0x77);
  EXPECT_EQ(BatteryRAM[0x1C05], 0x77);
  // Every byte of the page is stored at $1F00 + its low byte.
  W(0x7F10, 0xAB);
  EXPECT_EQ(BatteryRAM[0x1F10], 0xAB);
  EXPECT_EQ(R(0x7F10), 0xAB);
  EXPECT_EQ(BatteryRAM[0x1FF6], 0x81);
  EXPECT_EQ(BatteryRAM[0x1FF0], 0x12);
  W(0x7FF7, 0x66);
  EXPECT_EQ(R(0x7FF7), 0x66);
  // Pages $78-$7E and banks $70/$F0 reach the battery RAM.
  BatteryRAM[0x1800] = 0x3C;
  EXPECT_EQ(R(0x7800), 0x3C);
  EXPECT_EQ(BUS_ReadByte(0x70, 0x7800), 0x3C);
  EXPECT_EQ(BUS_ReadByte(0xF1, 0x7800), 0x3C);
}

TEST_F(BrovelOBC1, TableSwitchOpensTheLowWindow) {
  EXPECT_EQ(ReadHandler(0x006000), &Cart_ChipWindowRead);
  W(0x7FF5, 0x01);
  W(0x7FF6, 0x00);
  W(0x7FF0, 0x21);
  EXPECT_EQ(BatteryRAM[0x1800], 0x21);
  // $6000-$77FF of every system bank, in the live tables and the view.
  EXPECT_EQ(Bus.SysPageRead[0x60], &OBC1_ReadSram);
  EXPECT_EQ(Bus.CartPageRead[0x77], &OBC1_ReadSram);
  BUS_WriteByte(0x80, 0x6123, 0x5A);
  EXPECT_EQ(BatteryRAM[0x0123], 0x5A);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x6123), 0x5A);
  EXPECT_EQ(BUS_ReadByte(0x70, 0x6123), 0x5A);
  W(0x7FF5, 0x00);
  W(0x7FF0, 0x22);
  EXPECT_EQ(BatteryRAM[0x1C00], 0x22);
  EXPECT_EQ(R(0x7FF5), 0x00);
  // The Reset command keeps the chip's cells.
  W(0x7FF5, 0x01);
  Brovel_Reset();
  W(0x7FF0, 0x23);
  EXPECT_EQ(BatteryRAM[0x1800], 0x23);
}

}  // namespace
}  // namespace brovel_cart_test
