// XBAND: the power-on registers, the one writable register and the 32 or
// 64 KB RAM window it chooses, across a state load.
#include "frame/sram.h"
#include "sfc/chips/xband.h"
#include "tests/sfc/chips/chip_fixture.h"

using namespace chip_test;

namespace {

class XBANDCartridge : public ChipTest {
 protected:
  void SetUp() override {
    loader_test::SFCImage image;
    image.GameCode = "XBND";
    image.RAMSize = 0x06;
    Load(Cartridge(image), "xband.sfc");
  }
};

TEST_F(XBANDCartridge, RegistersAndTheWindow) {
  EXPECT_TRUE(loader_test::IsAttached("XBAND"));
  // Registers at $FB:C000-$FB:FBFF, two addresses each, repeating.
  EXPECT_EQ(Read(0xFBC000), 0);
  EXPECT_EQ(Read(0xFBC0FA), 0x80);  // $7D
  EXPECT_EQ(Read(0xFBC1FE), 0x08);  // $FF
  EXPECT_EQ(Read(0xFBC3FF), 0x08);
  EXPECT_EQ(Read(0xFBC108), 0x07);  // $84
  EXPECT_EQ(Read(0xFBFC00, 0x5A), 0x5A);
  // 32 KB: $FB:0000 and $FB:8000 are one byte, and so are $20:8000 and
  // $E0:0000.
  Write(0xFB0000, 0x11);
  EXPECT_EQ(Read(0xFB8000), 0x11);
  EXPECT_EQ(Read(0x208000), 0x11);
  EXPECT_EQ(Read(0xE00000), 0x11);
  Write(0xFBFC00, 0x01);  // address bits 1-3 = 0: ignored
  EXPECT_EQ(Read(0xFBC0F8), 0x00);
  Write(0xFBFC02, 0xFF);
  EXPECT_EQ(Read(0xFBC0F8), 0x7F);
  EXPECT_EQ(Read(0xFBC0F9), 0x7F);
  Write(0xFBFC12, 0x01);  // repeats every 16 bytes
  EXPECT_EQ(Read(0xFBC0F8), 0x01);
  Write(0xFB8000, 0x22);
  EXPECT_EQ(Read(0xFB0000), 0x11);
  EXPECT_EQ(SRAMBuffer[0x8000], 0x22);
  EXPECT_EQ(Read(0xA08000), 0x22);
  Save();
  Write(0xFBFC02, 0x00);
  EXPECT_EQ(Read(0xFB8000), 0x11);
  Restore();
  EXPECT_EQ(SRAMMask, 0xFFFFu);
  EXPECT_EQ(Read(0xFB8000), 0x22);
  // The reset keeps the registers.
  Chip_ResetAll();
  EXPECT_EQ(Read(0xFBC0F8), 0x01);
}

}  // namespace
