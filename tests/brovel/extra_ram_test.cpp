// Super Brovel's extra 2 KB RAM: the images and the title that get it, the
// pages it answers in, and its contents across loads.
#include "tests/brovel/cart_fixture.h"

#include "brovel/core/extra_ram.h"

namespace brovel_cart_test {
namespace {

using BrovelExtraRam = CartTest;

TEST_F(BrovelExtraRam, TitleAndImages) {
  struct TRow {
    const char* Name;
    uint32_t Crc32;  // 0: by the title
    uint32_t Address;
    uint32_t Offset;
    uint32_t NotRam;  // an address next to the pages that is not the RAM
  };
  const TRow rows[] = {
      {"title", 0, 0x003D10, 0x510, 0x003E10},
      {"$81A67556", 0x81A67556, 0x006110, 0x110, 0x006210},
      {"$83B1D39E", 0x83B1D39E, 0x0061FF, 0x1FF, 0x006000},
      {"$70D6B036", 0x70D6B036, 0x806100, 0x100, 0x006200},
      {"$5F75CE9E first page", 0x5F75CE9E, 0x002C00, 0x400, 0x002B00},
      {"$5F75CE9E last page", 0x5F75CE9E, 0x002FFF, 0x7FF, 0x003000},
  };
  uint8_t value = 0x40;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    THeader h;
    if (!row.Crc32) h.Title = "SUPER UFO PRO-8 1995";
    std::vector<uint8_t> image = LoRom(0x8000, h);
    if (row.Crc32) ForgeCrc(image, 0x100, row.Crc32);
    Load("ram.sfc", image);
    value++;
    BUS_WriteByte(static_cast<uint8_t>(row.Address >> 16), static_cast<uint16_t>(row.Address), value);
    EXPECT_EQ(EXTRA_RAM.ExtraRam[row.Offset], value);
    // The other half of the system banks sees it; no line units, the open
    // bus stays.
    Bus.OpenBusValue = 0x99;
    const uint16_t clock = LineClock;
    EXPECT_EQ(BUS_ReadByte(static_cast<uint8_t>((row.Address >> 16) ^ 0x80), static_cast<uint16_t>(row.Address)),
              value);
    EXPECT_EQ(LineClock, clock);
    EXPECT_EQ(Bus.OpenBusValue, 0x99);
    EXPECT_NE(ReadHandler(row.NotRam), &ExtraRam_Read);
  }
  // A 32 KB image of another CRC, or one of the CRCs at another size, gets
  // nothing.
  Load("plain.sfc", LoRom(0x8000));
  EXPECT_NE(ReadHandler(0x006100), &ExtraRam_Read);
  std::vector<uint8_t> big = LoRom(0x10000);
  ForgeCrc(big, 0x100, 0x81A67556);
  Load("big.sfc", big);
  EXPECT_NE(ReadHandler(0x006100), &ExtraRam_Read);
}

TEST_F(BrovelExtraRam, KeepsItsContentsAcrossLoads) {
  THeader h;
  h.Title = "SUPER UFO PRO-8 1995";
  const std::vector<uint8_t> ufo = LoRom(0x8000, h);
  Load("ufo.sfc", ufo);
  BUS_WriteByte(0x00, 0x3D22, 0xC3);
  Load("other.sfc", LoRom(0x40000));
  EXPECT_NE(ReadHandler(0x003D22), &ExtraRam_Read);
  Load("ufo.sfc", ufo);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x3D22), 0xC3);
}

}  // namespace
}  // namespace brovel_cart_test
