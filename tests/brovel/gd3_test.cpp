// Super Brovel's Game Doctor images: the part names, the pieces read from
// a split set, the map wired from the header, the checksum and the CRC in
// the copier's order; and the board adjustments of a Game Doctor header.
#include "tests/brovel/cart_fixture.h"

#include "brovel/core/gd3.h"

namespace brovel_cart_test {
namespace {

using BrovelGd3 = CartTest;

// A Game Doctor header: map codes of the 16 high-half groups, the 8
// low-half groups, the battery type and the window mask.
std::vector<uint8_t> Gd3Header(const std::vector<uint8_t>& high, const std::vector<uint8_t>& low = {},
                               uint8_t ram = 0, uint16_t windows = 0) {
  std::vector<uint8_t> h(512, 0);
  const char* magic = "GAME DOCTOR SF 3";
  for (int i = 0; i < 16; i++) h[i] = static_cast<uint8_t>(magic[i]);
  h[16] = ram;
  for (size_t i = 0; i < high.size(); i++) h[17 + i] = high[i];
  for (size_t i = 0; i < low.size(); i++) h[33 + i] = low[i];
  h[41] = static_cast<uint8_t>(windows);
  h[42] = static_cast<uint8_t>(windows >> 8);
  return h;
}

// size bytes; byte o is base + (o >> 15) at even offsets, o >> 1 at odd.
std::vector<uint8_t> Gd3Data(uint32_t size, uint8_t base) {
  std::vector<uint8_t> data(size);
  for (uint32_t o = 0; o < size; o++) data[o] = static_cast<uint8_t>((o & 1) ? o >> 1 : base + (o >> 15));
  return data;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(BrovelGd3, NextPartNames) {
  struct TRow {
    const char* Name;
    const char* Next;  // nullptr: does not fit
  };
  for (const TRow& row : {TRow{"SF24ABCA.078", "SF24ABCB.078"}, TRow{"/a.b/c.d/SF24ABCA.078", "/a.b/c.d/SF24ABCB.078"},
                          TRow{"SF24ABCA", "SF24ABCB"}, TRow{"SF24ABCA.", "SF24ABCB."}, TRow{"GAME.078", nullptr},
                          TRow{"SF24ABCAB.078", nullptr}, TRow{"SF24ABCA.0789", nullptr}, TRow{"SF24ABCA.0.7", "SF24ABCB.0.7"}}) {
    std::string name = row.Name;
    EXPECT_EQ(Cart_Gd3NextPartName(name), row.Next != nullptr) << row.Name;
    EXPECT_EQ(name, row.Next ? row.Next : row.Name);
  }
  const uint8_t bytes[] = {0x20, 0x60, 0x25, 0x81, 0x3F, 0x40};
  EXPECT_EQ(Cart_Gd3MaxRomCode(bytes, 6, 0xC0), 0x3F);
  EXPECT_EQ(Cart_Gd3MaxRomCode(bytes, 3, 0xC0), 0x25);
  EXPECT_EQ(Cart_Gd3MaxRomCode(bytes + 1, 1, 0xC0), 0);
}

TEST_F(BrovelGd3, ThreePartImageReadsPiecesFromEachPart) {
  // 24 Mbit: chunks $20-$25 in the high halves of groups $0-$5; the first
  // file has the header, each file 1 MB.
  std::vector<uint8_t> first = Gd3Data(0x100000, 0x00);
  PutHeader(first, 0x7FC0, THeader());
  Write("SF24ABCA.078", Cat(Gd3Header({0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, {}, 0x81), first));
  Write("SF24ABCB.078", Gd3Data(0x100000, 0x40));
  Write("SF24ABCC.078", Gd3Data(0x100000, 0x80));
  Cart_Load(Path("SF24ABCA.078"));
  EXPECT_TRUE(Recorder().Messages.empty()) << Messages();
  EXPECT_EQ(Cart.CartGd3, 1);
  EXPECT_EQ(CartInfo.HeaderCaption, " GD3 Header ");
  EXPECT_EQ(Cart.ImageSize, 0x300000u);
  EXPECT_EQ(Cart.GameLoaded, 1);
  EXPECT_EQ(Cart.CartHiRom, 0);
  EXPECT_EQ(Cart.CartLastBank, 95u);
  EXPECT_EQ(Cart.SramSize, 8192u);
  // Group $2 shows chunk 2, the second file's first half; bank $5F the last
  // 32 KB of the third file.
  EXPECT_EQ(Peek(0x008000), 0x00);
  EXPECT_EQ(Peek(0x0F8000), 0x0F);
  EXPECT_EQ(Peek(0x108000), 0x10);
  EXPECT_EQ(Peek(0x208000), 0x40);
  EXPECT_EQ(Peek(0x5F8000), 0x80 + 31);
  EXPECT_EQ(Peek(0x608000), Bus.OpenBusValue);  // unmapped
  EXPECT_EQ(ReadHandler(0x608000), &OpenBusRead);
  EXPECT_EQ(Cart.CartTitle.Str(), "BROVEL TEST");
}

TEST_F(BrovelGd3, PartsThatCannotBeFound) {
  // A first part whose name is no 8.3 copier name: the naming message, once.
  std::vector<uint8_t> data = Gd3Data(0x100000, 0x00);
  Write("GAME.078", Cat(Gd3Header({0x20, 0x21, 0x22, 0x23, 0x24}), data));
  Cart_Load(Path("GAME.078"));
  ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
  EXPECT_EQ(Recorder().Messages[0].Text,
            "The specified file does not conform to naming constraints as specified\rfor Game Doctor split files. "
            "Please rename the affected files and try again.  \rRefer to the Users Guide for further information.");
  EXPECT_EQ(Cart.ImageSize, 0x100000u);
  EXPECT_EQ(Cart.GameLoaded, 1);
  // A missing second part: the other message, once.
  Recorder().Messages.clear();
  Write("SF16XYZA.058", Cat(Gd3Header({0x20, 0x21, 0x22, 0x23, 0x24}), data));
  Cart_Load(Path("SF16XYZA.058"));
  ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
  EXPECT_EQ(Recorder().Messages[0].Text,
            "Super Brovel could not find a file required by the Game Doctor header.  \rPlease make sure all the "
            "required files reside in the same directory.");
  EXPECT_EQ(Recorder().Messages[0].Caption, "Load Gamepak");
}

TEST_F(BrovelGd3, MapCodesAndBatteryWindows) {
  // A LoROM cartridge before it sees its 128 KB battery RAM 32 KB a bank.
  THeader before;
  before.RomType = 0x02;
  before.SramSize = 7;
  Load("before.sfc", LoRom(0x40000, before));
  // $60 is neither ROM nor RAM and is no ROM code; $40 is battery RAM;
  // bit 0 of the mask puts battery RAM at $00:6000.
  std::vector<uint8_t> data = Gd3Data(0x80000, 0x00);
  Write("SF4MAPSA.058", Cat(Gd3Header({0x20, 0x60, 0x40, 0, 0, 0, 0, 0x40}, {0x20}, 0x80, 0x0001), data));
  Cart_Load(Path("SF4MAPSA.058"));
  // Every bank of a battery group sees the same RAM from its start.
  BUS_WriteByte(0x73, 0x8004, 0x6B);
  EXPECT_EQ(BatteryRAM[4], 0x6B);
  EXPECT_EQ(Cart.Gd3MaxRomCode, 0x20);
  EXPECT_EQ(ReadHandler(0x108000), &OpenBusRead);
  EXPECT_EQ(ReadHandler(0x208000), &Cart_ReadSramLo);
  EXPECT_EQ(ReadHandler(0x400000), &Cart_ReadROM);
  EXPECT_EQ(Peek(0x410000), 0x01);  // low group $4: bank j sees the chunk's 32 KB j
  EXPECT_EQ(WindowHandler(0x00), &Cart_ReadSramHi);
  EXPECT_EQ(WindowHandler(0x10), &OpenBusRead);
  EXPECT_EQ(Cart.SramSize, 32768u);
  BUS_WriteByte(0x00, 0x6003, 0x5A);
  EXPECT_EQ(BatteryRAM[3], 0x5A);
}

TEST_F(BrovelGd3, HiRomCrcInCopierOrderLowHalvesFirst) {
  // One file of 1 MB: low halves of group $C from chunk 0, high halves of
  // groups $0 and $C from chunk 1; the header as mapped at $00:FFC0.
  std::vector<uint8_t> data = Gd3Data(0x100000, 0x00);
  THeader h;
  h.Map = 0x21;
  PutHeader(data, 0x80000 + 0x7FC0, h);
  std::vector<uint8_t> high(16, 0);
  high[0] = high[12] = 0x21;
  std::vector<uint8_t> low(8, 0);
  low[4] = 0x20;
  Write("SF8HIROA.078", Cat(Gd3Header(high, low), data));
  Cart_Load(Path("SF8HIROA.078"));
  EXPECT_EQ(Cart.CartHiRom, 1);
  EXPECT_EQ(Cart.CartLastBank, 15u);
  std::vector<uint8_t> order;
  for (uint32_t bank = 0; bank < 16; bank++) {
    order.insert(order.end(), data.begin() + bank * 0x8000, data.begin() + bank * 0x8000 + 0x8000);
    order.insert(order.end(), data.begin() + 0x80000 + bank * 0x8000, data.begin() + 0x80000 + bank * 0x8000 + 0x8000);
  }
  EXPECT_EQ(Cart.RomCrc32, Crc(order));
  EXPECT_EQ(Cart.CartChecksum, ByteSumOf(order));
  EXPECT_EQ(Cart.ChecksumStart, 0);
}

TEST_F(BrovelGd3, SmallImageAndChunksPastTheImageArea) {
  // 16 KB of data: less than one bank, which is bank 0 (it was -1).
  // The LoROM order starts at bank $80: map group $8 too.
  Write("SF1SMALA.058", Cat(Gd3Header({0x20, 0, 0, 0, 0, 0, 0, 0, 0x20}), Gd3Data(0x4000, 0x00)));
  Cart_Load(Path("SF1SMALA.058"));
  EXPECT_EQ(Cart.CartLastBank, 0u);
  EXPECT_EQ(Cart.CartSizeClass, 0u);
  EXPECT_EQ(Cart.RomCrc32, Crc(Gd3Data(0x4000, 0x00)));
  // Codes for chunks 24-31 lie past RomImage's 12 MB: open bus.
  Write("SF1FARXA.058", Cat(Gd3Header({0x20, 0x38, 0x3F}), Gd3Data(0x8000, 0x00)));
  Cart_Load(Path("SF1FARXA.058"));
  EXPECT_EQ(ReadHandler(0x008000), &Cart_ReadROMHi);
  EXPECT_EQ(ReadHandler(0x108000), &OpenBusRead);
  EXPECT_EQ(ReadHandler(0x2F8000), &OpenBusRead);
}

TEST_F(BrovelGd3, ChipCodesKeepOnlyTheDsp) {
  for (const auto& [type, code] : {std::pair<uint8_t, uint8_t>{0x05, kChipDsp}, {0xF3, kChipNone}, {0x35, kChipNone}}) {
    std::vector<uint8_t> data = Gd3Data(0x80000, 0x00);
    THeader h;
    h.RomType = type;
    PutHeader(data, 0x7FC0, h);
    Write("SF4CHIPA.058", Cat(Gd3Header({0x20}), data));
    Cart_Load(Path("SF4CHIPA.058"));
    EXPECT_EQ(Cart.CartChipType, code) << int(type);
  }
  EXPECT_EQ(Cart.CartHiRom, 0);  // an SA-1 type forces nothing here
}

TEST_F(BrovelGd3, CopierHeaderForABoard) {
  struct TRow {
    uint8_t Board;
    uint8_t RomSize;
    // Bytes 17-40 after the adjustment.
    std::vector<uint8_t> Maps;
  };
  std::vector<uint8_t> before(24);
  for (int i = 0; i < 24; i++) before[i] = static_cast<uint8_t>(0x20 + i);
  auto maps = [](std::initializer_list<int> bytes) {
    std::vector<uint8_t> v;
    for (int b : bytes) v.push_back(static_cast<uint8_t>(b));
    return v;
  };
  const TRow rows[] = {
      {2, 10, maps({0x20, 0x21, 0, 0, 0, 0, 0, 0x40, 0x20, 0x21, 0, 0, 0, 0, 0, 0x40,
                    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37})},
      {4, 11, maps({0x20, 0x21, 0x22, 0x23, 0, 0, 0, 0x40, 0x20, 0x21, 0x22, 0x23, 0, 0, 0, 0x40,
                    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37})},
      {9, 10, maps({0x20, 0x21, 0x22, 0x23, 0, 0, 0, 0, 0x20, 0x21, 0x22, 0x23, 0, 0, 0, 0,
                    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37})},
      {13, 10, maps({0x20, 0x21, 0, 0x60, 0, 0, 0, 0, 0x20, 0x21, 0, 0x60, 0, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0})},
      {15, 10, maps({0x20, 0x21, 0x60, 0x60, 0, 0, 0, 0x40, 0x20, 0x21, 0x60, 0x60, 0, 0, 0, 0x40,
                     0, 0, 0, 0x40, 0, 0, 0, 0x40})},
      {30, 10, before},
  };
  for (const TRow& row : rows) {
    std::vector<uint8_t> header(512, 0x77);
    for (int i = 0; i < 24; i++) header[17 + i] = before[i];
    Cart.CartHeader[kHdrRomSize] = row.RomSize;
    PCB_GetCopierHeader(row.Board, header.data());
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 17, header.begin() + 41), row.Maps) << int(row.Board);
    EXPECT_EQ(header[16], 0x77);
    EXPECT_EQ(header[41], 0x77);
  }
}

}  // namespace
}  // namespace brovel_cart_test
