// Super Brovel's NES-mode boards (BrovelNESMapper): the banks each mapper
// puts in place at start, its register writes, copies that stay inside
// their stores, boards without CHR-ROM, and every image starting from the
// same cells whatever the image before it left.
#include <utility>

#include "brovel/core/cart_info.h"

#include "tests/brovel/nes_fixture.h"

namespace brovel_nes_test {
namespace {

class BrovelNESMapper : public NesTest {};

// A probe: 'P' the program window's byte, 'C' picture memory's.
struct TProbe {
  char Space;
  uint16_t Address;
  int Expect;
};
void Check(const std::vector<TProbe>& probes) {
  for (const TProbe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.Space << " $" << std::hex << p.Address);
    EXPECT_EQ(p.Space == 'P' ? Prg(p.Address) : Pic(p.Address), p.Expect);
  }
}

TEST_F(BrovelNESMapper, BanksAtStart) {
  struct TRow {
    uint8_t Mapper, Prg16, Chr8;
    std::vector<TProbe> Probes;  // PRG bytes are 1 KB bank numbers, CHR $80 + number
  };
  const TRow rows[] = {
      // One 16 KB bank is first and last.
      {0, 1, 1, {{'P', 0x8000, 0}, {'P', 0xA000, 8}, {'P', 0xC000, 0}, {'P', 0xFFFF, 15}, {'C', 0x1FFF, 0x87}}},
      {64, 2, 1, {{'P', 0x8000, 0}, {'P', 0xC000, 16}, {'C', 0x0000, 0x80}, {'C', 0x1000, 0x84}}},
      {1, 4, 2, {{'P', 0x8000, 0}, {'P', 0xC000, 48}, {'C', 0x0000, 0x80}, {'C', 0x1000, 0x84}}},
      {2, 4, 0, {{'P', 0x8000, 0}, {'P', 0xC000, 48}, {'C', 0x0000, 0}}},
      {3, 2, 2, {{'P', 0x8000, 0}, {'P', 0xC000, 16}, {'C', 0x1C00, 0x87}}},
      // $8000 the first 8 KB of the last 16 KB, $A000 8 KB bank 1, $C000 the last 16 KB.
      {4, 4, 1, {{'P', 0x8000, 48}, {'P', 0xA000, 8}, {'P', 0xC000, 48}, {'P', 0xE000, 56}, {'C', 0x0400, 0x81}}},
      {7, 4, 0, {{'P', 0x8000, 0}, {'P', 0xC000, 16}, {'P', 0xE000, 24}}},
      {11, 4, 1, {{'P', 0x8000, 0}, {'P', 0xE000, 24}, {'C', 0x0000, 0x80}}},
      {33, 4, 1, {{'P', 0x8000, 0}, {'P', 0xC000, 48}, {'C', 0x0000, 0}}},
      {66, 4, 1, {{'P', 0x8000, 0}, {'P', 0xE000, 24}, {'C', 0x1000, 0x84}}},
      // No board: the window keeps the file's first 64 KB (header included).
      {9, 4, 1, {{'P', 0x8000, (0x8000 - 16) >> 10}, {'P', 0xC000, (0xC000 - 16) >> 10}, {'C', 0x0000, 0}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "mapper " << int(row.Mapper));
    Load(NesImage(row.Mapper, row.Prg16, row.Chr8));
    EXPECT_EQ(NesMapper.Mapper, row.Mapper);
    Check(row.Probes);
  }
  // Mapper 5 is named but not served: the image runs unmapped.
  Load(NesImage(5, 4, 1));
  EXPECT_EQ(CartInfo.Type, "ROM + MMC5");
  EXPECT_EQ(Pic(0x0000), 0);
  EXPECT_EQ(Prg(0x8000), (0x8000 - 16) >> 10);
  // The S-CPU reads the window at $8000-$FFFF of any bank, 3 line units.
  Load(NesImage(0, 2, 1));
  LineClock = 0;
  EXPECT_EQ(BUS_ReadByte(0x80, 0xC400), 17);
  EXPECT_EQ(Bus.OpenBusValue, 17);
  EXPECT_EQ(LineClock, 3);
}

TEST_F(BrovelNESMapper, RegisterWrites) {
  struct TRow {
    const char* Name;
    uint8_t Mapper, Prg16, Chr8;
    std::vector<std::pair<uint16_t, uint8_t>> Writes;  // MMC1: five-bit values, see below
    std::vector<TProbe> Probes;
  };
  const TRow rows[] = {
      // MMC1 ($80 first: control bits 2-3 set, 16 KB banks to $8000).
      {"MMC1 16 KB bank 1 to $8000", 1, 4, 2, {{0x8000, 0x80}, {0xE000, 1}}, {{'P', 0x8000, 16}, {'P', 0xC000, 48}}},
      {"MMC1 16 KB to $C000", 1, 4, 2, {{0x8000, 0x08}, {0xE000, 1}}, {{'P', 0x8000, 0}, {'P', 0xC000, 16}}},
      {"MMC1 32 KB takes PRG and $0E", 1, 4, 2, {{0x8000, 0x00}, {0xE000, 3}}, {{'P', 0x8000, 32}, {'P', 0xC000, 48}}},
      {"MMC1 4 KB CHR banks",
       1,
       2,
       4,
       {{0x8000, 0x10}, {0xA000, 3}, {0xC000, 5}},
       {{'C', 0x0000, 0x80 + 12}, {'C', 0x1000, 0x80 + 20}}},
      {"MMC1 8 KB CHR from a 4 KB bank; CHR 1 then does nothing",
       1,
       2,
       4,
       {{0x8000, 0x00}, {0xA000, 3}, {0xC000, 5}},
       {{'C', 0x0000, 0x80 + 12}, {'C', 0x1000, 0x80 + 16}}},
      {"MMC1 CHR without CHR-ROM", 1, 2, 0, {{0x8000, 0x10}, {0xA000, 3}}, {{'C', 0x0000, 0}}},
      // MMC3.
      {"MMC3 select $46: R6 to $C000", 4, 4, 1, {{0x8000, 0x46}, {0x8001, 3}}, {{'P', 0xC000, 24}, {'P', 0x8000, 48}}},
      {"MMC3 select $07: R7 to $A000", 4, 4, 1, {{0x8000, 0x07}, {0x8001, 3}}, {{'P', 0xA000, 24}}},
      {"MMC3 select $06: R6 to $8000", 4, 4, 1, {{0x8000, 0x06}, {0x8001, 2}}, {{'P', 0x8000, 16}}},
      {"MMC3 inverted R0 to $1000", 4, 4, 1, {{0x8000, 0x80}, {0x8001, 4}}, {{'C', 0x1000, 0x84}, {'C', 0x1400, 0x85}, {'C', 0x0000, 0x80}}},
      {"MMC3 inverted R2 to $0000", 4, 4, 1, {{0x8000, 0x82}, {0x8001, 6}}, {{'C', 0x0000, 0x86}, {'C', 0x1000, 0x84}}},
      {"MMC3 R1 and R5", 4, 4, 2, {{0x8000, 0x01}, {0x8001, 10}, {0x8000, 0x05}, {0x8001, 9}},
       {{'C', 0x0800, 0x8A}, {'C', 0x0C00, 0x8B}, {'C', 0x1C00, 0x89}}},
      // The discrete boards.
      {"mapper 2", 2, 4, 0, {{0x8000, 2}}, {{'P', 0x8000, 32}, {'P', 0xC000, 48}}},
      {"mapper 3", 3, 2, 4, {{0xFFFF, 2}}, {{'C', 0x0000, 0x80 + 16}, {'P', 0x8000, 0}}},
      {"mapper 7", 7, 4, 0, {{0x8000, 1}}, {{'P', 0x8000, 32}, {'P', 0xE000, 56}}},
      {"mapper 11", 11, 4, 4, {{0x8000, 0x21}}, {{'P', 0x8000, 32}, {'C', 0x0000, 0x80 + 16}}},
      {"mapper 33", 33, 4, 1, {{0x8000, 5}, {0x8001, 2}, {0x8002, 3}, {0x8003, 1}, {0xA002, 7}},
       {{'P', 0x8000, 40}, {'P', 0xA000, 16}, {'C', 0x0000, 0x86}, {'C', 0x0800, 0x82}, {'C', 0x1800, 0x87}}},
      {"mapper 66 from $6000", 66, 4, 2, {{0x6000, 0x11}}, {{'P', 0x8000, 32}, {'C', 0x0000, 0x88}}},
      {"mapper 64 has no registers", 64, 4, 2, {{0x8000, 1}}, {{'P', 0x8000, 0}, {'C', 0x0000, 0x80}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Load(NesImage(row.Mapper, row.Prg16, row.Chr8));
    for (const auto& [address, value] : row.Writes) {
      // MMC1 values are written as their five bits, $80 as a reset.
      if (row.Mapper == 1 && value != 0x80)
        Mmc1(address, value);
      else
        BusWrite(address, value);
    }
    Check(row.Probes);
  }
}

TEST_F(BrovelNESMapper, Mmc1ResetRestartsOnlyItsRegister) {
  Load(NesImage(1, 2, 2));
  BusWrite(0xA000, 1);
  BusWrite(0xA000, 1);
  BusWrite(0xE000, 1);
  BusWrite(0xA000, 0x80);
  EXPECT_EQ(NesMapper.Mmc1Count[1], 5);
  EXPECT_EQ(NesMapper.Mmc1[1], 0x18);  // the shifted bits stay
  EXPECT_EQ(NesMapper.Mmc1Count[3], 4);
  EXPECT_EQ(NesMapper.Mmc1[0], 0x0C);
}

TEST_F(BrovelNESMapper, MirroringMovesTheSecondTable) {
  // MMC1: horizontal, then vertical: $2800-$2BFF moves to $2400-$27FF.
  Load(NesImage(1, 2, 1));
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x23FF);
  Mmc1(0x8000, 3);
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x2BFF);
  PutPicture(0x2800, {0x5A});
  PutPicture(0x2C00, {0x5B});  // the same table under $2BFF
  EXPECT_EQ(Pic(0x2800), 0x5B);
  Mmc1(0x8000, 2);
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x27FF);
  EXPECT_EQ(Pic(0x2400), 0x5B);
  // One table, the upper: base $0400.
  Mmc1(0x8000, 1);
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x23FF);
  EXPECT_EQ(NesPpuRegs.NameTableBase, 0x0400);
  EXPECT_EQ(Picture_MappedAddress(0x2C05, true), 0x2405);

  // MMC3 $A000 moves it as well, both ways.
  Load(NesImage(4, 4, 1, 1));
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x27FF);
  PutPicture(0x2400, {0x77});
  BusWrite(0xA000, 1);
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x2BFF);
  EXPECT_EQ(Pic(0x2800), 0x77);
  PutPicture(0x2C01, {0x78});
  BusWrite(0xA000, 0);
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x27FF);
  EXPECT_EQ(Pic(0x2401), 0x78);
  BusWrite(0xA001, 1);  // ignored
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x27FF);

  // A four-table image keeps its four tables.
  Load(NesImage(4, 4, 1, 8));
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x2FFF);
  BusWrite(0xA000, 1);
  BusWrite(0xA000, 0);
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x2FFF);
}

TEST_F(BrovelNESMapper, Mmc3IrqIsTheVerticalTimer) {
  Load(NesImage(4, 4, 1));
  BusWrite(0xC000, 100);
  EXPECT_EQ(IO.VTIME, 99);
  BusWrite(0xC000, 0);
  EXPECT_EQ(IO.VTIME, 0xFFFF);
  SCPU.IrqSources = 1;
  BusWrite(0xE001, 0);
  EXPECT_EQ(IO.NMITIMEN & 0x20, 0x20);
  EXPECT_EQ(SCPU.IrqSources, 0);
  SCPU.IrqSources = 1;
  BusWrite(0xE000, 0);
  EXPECT_EQ(IO.NMITIMEN & 0x20, 0);
  EXPECT_EQ(SCPU.IrqSources, 0);
}

// ---- copies stay inside their stores ----

TEST_F(BrovelNESMapper, CopiesWrapInsideTheirStores) {
  // 3 x 16 KB: the mask $BFFF is no modulus; a 32 KB bank from the third
  // 16 KB wraps to the first.
  struct TRow {
    uint8_t Control, Prg;
    int At8000, AtC000;
  };
  for (const TRow& row : {TRow{0x00, 2, 32, 0}, TRow{0x00, 6, 32, 0}, TRow{0x0C, 3, 32, 32}, TRow{0x08, 2, 0, 32}}) {
    SCOPED_TRACE(testing::Message() << int(row.Control) << " " << int(row.Prg));
    Load(NesImage(1, 3, 1));
    EXPECT_EQ(Prg(0xC000), 32);  // the last of three
    Mmc1(0x8000, row.Control);
    Mmc1(0xE000, row.Prg);
    EXPECT_EQ(Prg(0x8000), row.At8000);
    EXPECT_EQ(Prg(0xC000), row.AtC000);
    EXPECT_EQ(Prg(0xFFFF), row.AtC000 + 15);
  }
  // 2 KB from the last 1 KB bank, 8 KB from the last 4 KB bank.
  Load(NesImage(4, 2, 1));
  BusWrite(0x8000, 0);
  BusWrite(0x8001, 7);
  EXPECT_EQ(Pic(0x0000), 0x87);
  EXPECT_EQ(Pic(0x0400), 0x80);
  Load(NesImage(1, 2, 1));
  Mmc1(0xA000, 1);
  EXPECT_EQ(Pic(0x0000), 0x84);
  EXPECT_EQ(Pic(0x1000), 0x80);
}

TEST_F(BrovelNESMapper, EmptyPrgStoreCopiesNothing) {
  // The loader refuses such images; the board start and its writes keep
  // to the empty store anyway (its mask is all ones).
  CartTest::Load("empty.nes", NesImage(1, 0, 1));
  EXPECT_EQ(Cart.GameLoaded, 0);
  EXPECT_EQ(Messages(), "Load Gamepak: Not a valid Gamepak  \n");
  Load(NesImage(0, 1, 1));
  for (uint8_t mapper : {0, 1, 2, 4, 7, 66}) {
    SCOPED_TRACE(int(mapper));
    Common_FillBytes(RomImage, 0x5A, 0x10000);
    NesCart.Header[4] = 0;
    NesCart.Header[5] = 0;
    NesCart.Header[6] = static_cast<uint8_t>(mapper << 4);
    NesCart.Header[7] = static_cast<uint8_t>(mapper & 0xF0);
    NES_MapperInit();
    EXPECT_EQ(NesMapper.PrgMask, 0xFFFFFFFFu);
    EXPECT_EQ(NesMapper.ChrMask, 0u);
    Bus.CartPageWrite[0xE0](0, 0xE000, 0xFF);
    for (int i = 0; i < 5; i++) Bus.CartPageWrite[0xE0](0, 0xE000, 1);
    Bus.CartPageWrite[0x80](0, 0x8001, 0xFF);
    for (uint32_t a = 0x8000; a < 0x10000; a += 0x400) ASSERT_EQ(Prg(static_cast<uint16_t>(a)), 0x5A) << a;
  }
  // Copied on their own: a length longer than the store goes round it.
  const uint8_t store[3] = {1, 2, 3};
  uint8_t out[7] = {};
  NES_CopyBank(out, store, 3, 0xFFFFFFFF, 5, 1, 7);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{3, 1, 2, 3, 1, 2, 3}));
  NES_CopyBank(out, store, 0, 0xFFFFFFFF, 0, 1, 7);
  EXPECT_EQ(out[0], 3);
}

TEST_F(BrovelNESMapper, BoardsWithoutChrRomKeepWhatTheProgramWrote) {
  struct TRow {
    uint8_t Mapper;
    std::vector<std::pair<uint16_t, uint8_t>> Writes;
  };
  const TRow rows[] = {
      {1, {{0xA000, 0}, {0xA000, 0}, {0xA000, 0}, {0xA000, 0}, {0xA000, 0}}},
      {3, {{0x8000, 0}}},
      {4, {{0x8000, 0}, {0x8001, 0}, {0x8000, 2}, {0x8001, 0}}},
      {11, {{0x8000, 0}}},
      {33, {{0x8002, 0}, {0xA000, 0}}},
      {66, {{0x8000, 0}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(int(row.Mapper));
    Load(NesImage(row.Mapper, 2, 0));
    EXPECT_EQ(NesPpuRegs.PatternRam, 1);
    PutPicture(0x0000, {0x11});
    PutPicture(0x1000, {0x22});
    for (const auto& [address, value] : row.Writes) BusWrite(address, value);
    EXPECT_EQ(Pic(0x0000), 0x11);
    EXPECT_EQ(Pic(0x1000), 0x22);
  }
}

// ---- every image starts afresh ----

TEST_F(BrovelNESMapper, NromAfterMmc1ShowsItsOwnTables) {
  Load(NesImage(1, 2, 1), "first.nes");
  Mmc1(0x8000, 1);  // one table, the upper
  ASSERT_EQ(NesPpuRegs.NameTableBase, 0x0400);
  Load(NesImage(0, 1, 1, 1), "second.nes");  // vertical
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x27FF);
  EXPECT_EQ(NesPpuRegs.NameTableBase, 0);
  PutPicture(0x2000, {0x11});
  PutPicture(0x2400, {0x22});
  PutPicture(0x2800, {0x33});  // = $2000
  EXPECT_EQ(Pic(0x2000), 0x33);
  EXPECT_EQ(Pic(0x2400), 0x22);
}

TEST_F(BrovelNESMapper, BoardCellsStartFromTheirFirstValues) {
  // A half-written MMC1 register does not carry over.
  Load(NesImage(1, 4, 2), "a.nes");
  BusWrite(0xE000, 1);
  BusWrite(0xE000, 1);
  Load(NesImage(1, 4, 2), "b.nes");
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(NesMapper.Mmc1[i], 0) << i;
    EXPECT_EQ(NesMapper.Mmc1Count[i], 5) << i;
  }
  Mmc1(0x8000, 0x0C);
  Mmc1(0xE000, 2);
  EXPECT_EQ(Prg(0x8000), 32);
  // MMC3: $8001 before any $8000 runs R0; so it does after an image that
  // selected R6.
  Load(NesImage(4, 4, 2), "c.nes");
  BusWrite(0x8000, 0x46);
  Load(NesImage(4, 4, 2), "d.nes");
  BusWrite(0x8001, 3);
  EXPECT_EQ(Pic(0x0000), 0x83);
  EXPECT_EQ(Pic(0x0400), 0x84);
  EXPECT_EQ(Prg(0xC000), 48);
}

}  // namespace
}  // namespace brovel_nes_test
