// Super Brovel's Cx4, driven through the bus of a loaded Cx4 cartridge: the
// arithmetic commands as one table, the sprite builder, the transforms and
// the wireframe drawer, and the chip's bounds (RAM offsets, ROM reads,
// conversions that cannot be represented).
#include "tests/brovel/cart_fixture.h"

#include <initializer_list>

#include "brovel/core/cx4.h"

namespace brovel_cart_test {
namespace {

// Where the test's ROM data lies: bank $02 from $8000 (file offset $10000).
constexpr uint8_t kDataBank = 0x02;
constexpr uint32_t kDataFile = 0x10000;

class BrovelCx4 : public CartTest {
 protected:
  std::vector<uint8_t> Image = PlainImage(0x40000);

  void SetUp() override {
    CartTest::SetUp();
    Cx4 = TCx4State{};
  }
  // The loaded ROM's byte at $02:8000 + offset (a LoROM bank fills the
  // upper half of its 64 KB slot).
  static uint8_t& Rom(uint32_t offset) { return RomImage[kDataBank * kSlotSize + 0x8000 + offset]; }
  // Places bytes at $02:8000 + offset of the image to load.
  void Data(uint32_t offset, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Image[kDataFile + offset++] = b;
  }
  void LoadCx4() {
    THeader h;
    h.RomType = 0xF3;
    PutHeader(Image, 0x7FC0, h);
    FixChecksum(Image, 0x7FC0);
    Load("cx4.sfc", Image);
    ASSERT_EQ(Cart.CartChipType, kChipCx4);
  }
  // Little-endian fields through the bus.
  static void Set(uint16_t address, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) BUS_WriteByte(0x00, static_cast<uint16_t>(address + i), static_cast<uint8_t>(value >> (8 * i)));
  }
  static uint64_t Get(uint16_t address, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++) value |= static_cast<uint64_t>(BUS_ReadByte(0x00, static_cast<uint16_t>(address + i))) << (8 * i);
    return value;
  }
  static void Command(uint8_t code) { BUS_WriteByte(0x00, 0x7F4F, code); }
  static void SubCommand(uint8_t sub) {
    BUS_WriteByte(0x00, 0x7F4D, sub);
    Command(0x00);
  }
  // Bitmap pixel (x, y) as its 2-bit colour.
  static int Pixel(uint32_t x, uint32_t y) {
    const uint32_t offset = 0x300 + (y / 8) * 192 + (y % 8) * 2 + (x / 8) * 16;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    return ((Cx4.RAM[offset] & bit) ? 1 : 0) | ((Cx4.RAM[offset + 1] & bit) ? 2 : 0);
  }
};

TEST_F(BrovelCx4, WindowsAndTransfer) {
  Data(0x100, {0x11, 0x22, 0x33, 0x44});
  LoadCx4();
  // $6000-$6BFF and $7000-$7BFF are one RAM; $6C00 is not the chip's.
  BUS_WriteByte(0x00, 0x6123, 0x5A);
  EXPECT_EQ(BUS_ReadByte(0x80, 0x7123), 0x5A);
  EXPECT_EQ(ReadHandler(0x006C00), &Cart_ChipWindowRead);
  // Transfer $02:8100, 4 bytes, to $6010.
  Set(0x7F40, 0x8100, 2);
  Set(0x7F42, kDataBank, 1);
  Set(0x7F43, 4, 2);
  Set(0x7F45, 0x6010, 2);
  EXPECT_EQ(Cx4.RAM[0x10], 0x00);  // only the write to $7F47 starts it
  Set(0x7F47, 0, 1);
  EXPECT_EQ(Get(0x6010, 4), 0x44332211u);
}

TEST_F(BrovelCx4, Commands) {
  LoadCx4();
  struct TField {
    uint16_t Address;
    uint64_t Value;
    int Bytes;
  };
  struct TRow {
    const char* Name;
    std::initializer_list<TField> In;
    uint8_t Code;
    TField Out;
  };
  const TRow rows[] = {
      {"Identify", {}, 0x89, {0x7F80, 0x054336, 3}},
      {"TestPattern", {}, 0x5C, {0x7F80, 0x000030, 3}},
      // Sine(0) = 0; the cosine part is Sine($80), entry 127.
      {"PolarToRect a=0 sin", {{0x7F80, 0, 2}, {0x7F83, 256, 3}}, 0x13, {0x7F89, 0, 3}},
      {"PolarToRect a=0 cos", {{0x7F80, 0, 2}, {0x7F83, 256, 3}}, 0x13, {0x7F86, 65531, 3}},
      {"PolarToRect a=$80", {{0x7F80, 0x80, 2}, {0x7F83, 256, 3}}, 0x13, {0x7F89, 65531, 3}},
      // Bit 8: -v - 1, a zero stays zero; the angle's upper bits are dropped.
      {"PolarToRect a=$101", {{0x7F80, 0xFF01, 2}, {0x7F83, 256, 3}}, 0x13, {0x7F89, 0xFFFCDB, 3}},
      {"PolarToRect a=$100", {{0x7F80, 0x100, 2}, {0x7F83, 256, 3}}, 0x13, {0x7F89, 0, 3}},
      {"Multiply24 min*min", {{0x7F80, 0x800000, 3}, {0x7F83, 0x800000, 3}}, 0x25, {0x7F80, 0x400000000000, 6}},
      {"Multiply24 -1*5", {{0x7F80, 0xFFFFFF, 3}, {0x7F83, 5, 3}}, 0x25, {0x7F80, 0xFFFFFFFFFFFB, 6}},
      {"Square24 -2", {{0x7F80, 0xFFFFFE, 3}}, 0x54, {0x7F83, 4, 6}},
      {"Divide 1/4", {{0x7F80, 1, 2}, {0x7F83, 4, 2}}, 0x05, {0x7F80, 0x0040, 2}},
      {"Divide -1/4", {{0x7F80, 0xFFFF, 2}, {0x7F83, 4, 2}}, 0x05, {0x7F80, 0x00C0, 2}},
      // 32768 does not fit: $8000 shifted.
      {"Divide 1/2", {{0x7F80, 1, 2}, {0x7F83, 2, 2}}, 0x05, {0x7F80, 0x0080, 2}},
      {"Divide 5/0", {{0x7F80, 5, 2}, {0x7F83, 0, 2}}, 0x05, {0x7F80, 0x0080, 2}},
      {"Divide 0/0", {{0x7F80, 0, 2}, {0x7F83, 0, 2}}, 0x05, {0x7F80, 0x0080, 2}},
      {"Hypotenuse 3,4", {{0x7F80, 3, 2}, {0x7F83, 4, 2}}, 0x15, {0x7F80, 5, 2}},
      {"Hypotenuse -3,-4", {{0x7F80, 0xFFFD, 2}, {0x7F83, 0xFFFC, 2}}, 0x15, {0x7F80, 5, 2}},
      {"Hypotenuse too long", {{0x7F80, 0x7FFF, 2}, {0x7F83, 0x7FFF, 2}}, 0x15, {0x7F80, 0x8000, 2}},
      // r = round(sqrt 5) = 2: 2·3/2 = 3, 1·3/2 = 1.5 rounds to 2; halves go to even.
      {"ScaleVector x", {{0x7F80, 2, 2}, {0x7F83, 1, 2}, {0x7F86, 3, 2}}, 0x0D, {0x7F89, 6, 2}},
      {"ScaleVector y 1.5", {{0x7F80, 2, 2}, {0x7F83, 1, 2}, {0x7F86, 3, 2}}, 0x0D, {0x7F8C, 4, 2}},
      {"ScaleVector y 0.5", {{0x7F80, 2, 2}, {0x7F83, 1, 2}, {0x7F86, 1, 2}}, 0x0D, {0x7F8C, 0, 2}},
      {"ScaleVector y 2.5", {{0x7F80, 2, 2}, {0x7F83, 1, 2}, {0x7F86, 5, 2}}, 0x0D, {0x7F8C, 4, 2}},
      {"ScaleVector zero", {{0x7F80, 0, 2}, {0x7F83, 0, 2}, {0x7F86, 5, 2}, {0x7F89, 0x1234, 2}}, 0x0D, {0x7F89, 0, 2}},
      {"ScaleVector shift", {{0x7F80, 0x7FFF, 2}, {0x7F83, 0, 2}, {0x7F86, 0x7FFF, 2}}, 0x0D, {0x7F89, 0xFFFE, 2}},
      {"Unknown code", {{0x7F80, 0x123456, 3}}, 0x77, {0x7F80, 0x123456, 3}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    for (const TField& f : row.In) Set(f.Address, f.Value, f.Bytes);
    Command(row.Code);
    EXPECT_EQ(Get(row.Out.Address, row.Out.Bytes), row.Out.Value);
  }
}

TEST_F(BrovelCx4, TestPatternSumsTo17E7) {
  LoadCx4();
  Command(0x5C);
  EXPECT_EQ(Get(0x6000, 4), 0xFF000000u);
  Command(0x40);
  EXPECT_EQ(Get(0x7F80, 3), 0x0017E7u);
  // ClearRAM clears $000-$7FF only.
  Cx4.RAM[0x800] = 9;
  SubCommand(3);
  Command(0x40);
  EXPECT_EQ(Get(0x7F80, 3), 0u);
  EXPECT_EQ(Cx4.RAM[0x800], 9);
}

// ---- BuildSprites ----

class BrovelCx4Sprites : public BrovelCx4 {
 protected:
  // Object record j: position, tile base, attributes and its piece list at
  // $02:8000 + list.
  // Records past the RAM's end wrap to its start, as the chip reads them.
  static void Object(uint32_t j, uint16_t x, uint16_t y, uint8_t tileBase, uint8_t attributes, uint16_t list) {
    const uint32_t at = 0x220 + 16 * j;
    const uint8_t bytes[10] = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                               static_cast<uint8_t>(y >> 8), attributes, tileBase, 0,
                               static_cast<uint8_t>(list), static_cast<uint8_t>(0x80 + (list >> 8)), kDataBank};
    for (uint32_t i = 0; i < 10; i++) Cx4.RAM[(at + i) & (kCx4RamSize - 1)] = bytes[i];
  }
  static void Build(uint8_t objects, uint8_t firstSlot = 0) {
    Set(0x6620, objects, 1);
    Set(0x6621, 0, 4);  // camera
    Set(0x6626, firstSlot, 1);
    SubCommand(0);
  }
  static std::string Slot(uint32_t k) {
    char text[32];
    std::snprintf(text, sizeof(text), "%02X %02X %02X %02X", Cx4.RAM[4 * k], Cx4.RAM[4 * k + 1], Cx4.RAM[4 * k + 2],
                  Cx4.RAM[4 * k + 3]);
    return text;
  }
  static int High(uint32_t k) { return (Cx4.RAM[0x200 + k / 4] >> (2 * (k % 4))) & 3; }
};

TEST_F(BrovelCx4Sprites, PiecesFlipsAndDrops) {
  Data(0x000, {0});                                              // no pieces
  Data(0x010, {2, 0x20, 0x04, 0x02, 0x10, 0x40, 0xFC, 0x00, 0x11});  // two pieces
  Data(0x030, {130, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01});  // 130: one piece
  LoadCx4();
  Set(0x7F80, 0x55, 1);

  Object(0, 0x0110, 0x0020, 0x40, 0x31, 0x000);
  Build(1);
  EXPECT_EQ(Slot(0), "10 20 40 31");
  EXPECT_EQ(High(0), 1);  // X bit 8, small
  EXPECT_EQ(Cx4.RAM[5], 0xE0);  // the rest of the slots are hidden
  EXPECT_EQ(Get(0x7F80, 1), 0u);

  // Piece 1: large (p0 bit 5), dx 4, dy 2; piece 2: attributes $40 xor
  // the object's, dx -4. With the object's X flip (bit 6) a piece's dx
  // becomes -(dx + 8 + 8 if large).
  Object(0, 0x0050, 0x0030, 0x08, 0x00, 0x010);
  Build(1);
  EXPECT_EQ(Slot(0), "54 32 18 00");
  EXPECT_EQ(High(0), 2);
  EXPECT_EQ(Slot(1), "4C 30 19 40");
  Object(0, 0x0050, 0x0030, 0x08, 0x40, 0x010);
  Build(1);
  EXPECT_EQ(Slot(0), "3C 32 18 40");  // 0x50 - (4 + 16)
  EXPECT_EQ(Slot(1), "4C 30 19 00");  // 0x50 - (-4 + 8)

  Object(0, 0x0000, 0x0000, 0x00, 0x00, 0x030);
  Build(1);
  EXPECT_EQ(Slot(0), "00 00 00 00");
  EXPECT_EQ(Cx4.RAM[5], 0xE0);

  // Y 224 and -16 are dropped, -15 is kept as $F1.
  Object(0, 0x0000, 224, 0x01, 0x00, 0x000);
  Object(1, 0x0000, 0xFFF0, 0x02, 0x00, 0x000);
  Object(2, 0x0000, 0xFFF1, 0x03, 0x00, 0x000);
  Build(3);
  EXPECT_EQ(Slot(0), "00 F1 03 00");
  EXPECT_EQ(Cx4.RAM[5], 0xE0);
}

TEST_F(BrovelCx4Sprites, FirstSlotAndFullTable) {
  Data(0x000, {0});
  LoadCx4();
  for (uint32_t i = 0; i < 0x40; i++) Cx4.RAM[i] = 0x77;
  Object(0, 0x0008, 0x0010, 0x05, 0x00, 0x000);
  Build(1, 0x10);
  EXPECT_EQ(Slot(15), "77 77 77 77");
  EXPECT_EQ(Slot(16), "08 10 05 00");
  EXPECT_EQ(Cx4.RAM[4 * 17 + 1], 0xE0);

  // 255 objects fill the 128 slots and drop the rest; the records beyond
  // the RAM's end wrap to its start.
  for (uint32_t j = 0; j < 255; j++) Object(j, static_cast<uint16_t>(j), 0x0010, 0x00, 0x00, 0x000);
  Build(255);
  EXPECT_EQ(Cx4.RAM[4 * 127 + 1], 0x10);
}

// ---- transforms and wireframes ----

TEST_F(BrovelCx4, TransformPointsAndLines) {
  LoadCx4();
  // Points (0, 0, 149) and (149, 0, 149): with angle 0 and scale 144 the
  // projection is X·144/(149·144)·149 = X.
  Cx4.RAM[0x09] = Cx4.RAM[0x11] = Cx4.RAM[0x19] = 149;
  Set(0x7F80, 2, 1);
  Set(0x7F83, 0, 1);
  Set(0x7F86, 0, 1);
  Set(0x7F89, 0, 1);
  Set(0x7F8C, 144, 1);
  Set(0x6B00, 1, 2);
  Set(0x6B02, 0x0100, 2);  // line from point 0 to point 1
  SubCommand(5);
  EXPECT_EQ(Get(0x6001, 2), 0x80u);
  EXPECT_EQ(Get(0x6005, 2), 0x50u);
  EXPECT_EQ(Get(0x6011, 2), 149u + 0x80);
  EXPECT_EQ(Get(0x6600, 2), 149u);   // length
  EXPECT_EQ(Get(0x6602, 2), 0x100u); // X step
  EXPECT_EQ(Get(0x6605, 2), 0u);     // Y step
  EXPECT_EQ(Get(0x6608, 2), 0x17u);  // the fixed second record stays
}

TEST_F(BrovelCx4, WireframeDrawsTheOriginAtTheCentre) {
  // Line list at $02:8000: one line from the point at $8100 to itself.
  Data(0x000, {0x81, 0x00, 0x81, 0x00, 0x03});
  Data(0x100, {0, 0, 0, 0, 0, 0});
  LoadCx4();
  Set(0x7F80, 0x8000, 2);
  Set(0x7F82, kDataBank, 1);
  Set(0x6295, 1, 1);
  Set(0x7F90, 128, 1);
  for (uint32_t i = 0x300; i < 0xC00; i++) Cx4.RAM[i] = 0xFF;
  Command(0x01);
  EXPECT_EQ(Pixel(48, 48), 3);
  EXPECT_EQ(Cx4.RAM[0x7E0], 0x80);
  EXPECT_EQ(Pixel(47, 48), 0);
  EXPECT_EQ(Pixel(49, 48), 0);
  // Without the clear, only the plotted bits change; colour 2 clears plane 0.
  for (uint32_t i = 0x300; i < 0xC00; i++) Cx4.RAM[i] = 0xFF;
  Rom(4) = 0x02;
  SubCommand(8);
  EXPECT_EQ(Pixel(48, 48), 2);
  EXPECT_EQ(Pixel(49, 48), 3);
}

// A leading $FFFF first point is the origin; later ones chain to the last
// second point.
TEST_F(BrovelCx4, WireframeChainsAndALeadingChainIsTheOrigin) {
  Data(0x000, {0xFF, 0xFF, 0x81, 0x00, 0x01,    // origin to (32, 0, 0)
               0xFF, 0xFF, 0x81, 0x06, 0x02});  // (32, 0, 0) to (32, 64, 0)
  Data(0x100, {0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x40, 0x00, 0x00});
  LoadCx4();
  Set(0x7F80, 0x8000, 2);
  Set(0x7F82, kDataBank, 1);
  Set(0x7F86, 0, 3);
  Set(0x6295, 2, 1);
  Set(0x7F90, 128, 1);  // half size
  Command(0x01);
  for (uint32_t x = 48; x <= 64; x++) EXPECT_EQ(Pixel(x, 48), x == 64 ? 2 : 1) << x;
  EXPECT_EQ(Pixel(47, 48), 0);
  EXPECT_EQ(Pixel(64, 80), 2);
  EXPECT_EQ(Pixel(64, 81), 0);
}

// ---- bounds ----

TEST_F(BrovelCx4, RamOffsetsWrapAtFourKilobytes) {
  Data(0x000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  LoadCx4();
  // A transfer to $6FF8 of 16 bytes ends at offsets $000-$007.
  Set(0x7F40, 0x8000, 2);
  Set(0x7F42, kDataBank, 1);
  Set(0x7F43, 16, 2);
  Set(0x7F45, 0x6FF8, 2);
  Set(0x7F47, 0, 1);
  EXPECT_EQ(Cx4.RAM[0xFFF], 8);
  EXPECT_EQ(Cx4.RAM[0x000], 9);
  EXPECT_EQ(Cx4.RAM[0x007], 16);

  // TransformPoints with 321 lines: line record 320 lands on offset $000.
  Common_ZeroBytes(Cx4.RAM, kCx4RamSize);
  Cx4.RAM[0] = Cx4.RAM[4] = 0xAA;
  Set(0x7F80, 255, 1);
  Set(0x6B00, 321, 2);
  SubCommand(5);
  EXPECT_EQ(Cx4.RAM[0], 0x00);
  EXPECT_EQ(Cx4.RAM[4], 0xAA);
}

TEST_F(BrovelCx4, RomReadsOutsideTheImageGiveFF) {
  LoadCx4();
  // A bank whose base lies below the image (as the layouts that serve only
  // $8000-$FFFF keep it) and one at the image's last slot.
  const uintptr_t image = reinterpret_cast<uintptr_t>(RomImage);
  Bus.RomBankBase[0x05] = image - 0x8000;
  Bus.RomBankBase[0x06] = image + kRomImageSize - 0x10000;
  RomImage[kRomImageSize - 2] = 0x12;
  RomImage[kRomImageSize - 1] = 0x34;
  Set(0x7F40, 0x7FFE, 2);
  Set(0x7F42, 0x05, 1);
  Set(0x7F43, 4, 2);
  Set(0x7F45, 0x6000, 2);
  Set(0x7F47, 0, 1);
  EXPECT_EQ(Get(0x6000, 4), (static_cast<uint64_t>(RomImage[1]) << 24) | (RomImage[0] << 16) | 0xFFFF);
  Set(0x7F40, 0xFFFE, 2);
  Set(0x7F42, 0x06, 1);
  Set(0x7F47, 0, 1);
  EXPECT_EQ(Get(0x6000, 4), 0xFFFF3412u);

  // A wireframe list whose last record straddles the image's end: the bytes
  // past it read $FF (colour 3); at scale 0 every point is the origin.
  Set(0x7F80, 0xFFF0, 2);
  Set(0x7F82, 0x06, 1);
  Set(0x7F90, 0, 1);
  Set(0x6295, 4, 1);
  Command(0x01);
  EXPECT_EQ(Pixel(48, 48), 3);
}

TEST_F(BrovelCx4, UnrepresentableConversionsGive8000) {
  LoadCx4();
  // A point at the origin projects through a zero depth (0 / 0): both
  // coordinates convert to $8000 before the centre is added.
  Set(0x7F80, 1, 1);
  Set(0x7F83, 0, 1);
  Set(0x7F86, 0, 1);
  Set(0x7F89, 0, 1);
  Set(0x7F8C, 100, 1);
  Set(0x6B00, 0, 2);
  SubCommand(5);
  EXPECT_EQ(Get(0x6001, 2), 0x8080u);
  EXPECT_EQ(Get(0x6005, 2), 0x8050u);
  // A nonzero numerator over that depth is infinite.
  Set(0x6001, 5, 2);
  Set(0x6005, 0, 2);
  Set(0x6009, 0, 2);
  SubCommand(5);
  EXPECT_EQ(Get(0x6001, 2), 0x8080u);

  // A wireframe point whose rotation leaves the 16-bit range: X' converts
  // to $8000, whose low byte places it in column 48.
  const uint8_t record[5] = {0x83, 0x00, 0x83, 0x00, 0x01};
  for (uint32_t i = 0; i < 5; i++) Rom(0x200 + i) = record[i];
  const uint8_t p[6] = {0x7F, 0xFF, 0x00, 0x00, 0x80, 0x00};  // X 32767, Z -32768
  for (uint32_t i = 0; i < 6; i++) Rom(0x300 + i) = p[i];
  Set(0x7F80, 0x8200, 2);
  Set(0x7F82, kDataBank, 1);
  Set(0x7F86, 0, 1);
  Set(0x7F87, 16, 1);  // a quarter turn's half: u = (X + |Z|)·0.707
  Set(0x7F88, 0, 1);
  Set(0x7F90, 255, 1);
  Set(0x6295, 1, 1);
  Command(0x01);
  EXPECT_EQ(Pixel(48, 48), 1);
}

}  // namespace
}  // namespace brovel_cart_test
