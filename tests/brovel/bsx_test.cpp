// Super Brovel's Satellaview base unit: a memory-pack image with a
// synthetic "BS-X.SFC" in the program folder (and without one), the mapper
// registers and their commit, the battery RAM and PSRAM windows, the
// receiver registers, and the base unit's own cartridge.
#include "tests/brovel/cart_fixture.h"

#include "brovel/core/bsx.h"

namespace brovel_cart_test {
namespace {

// The synthetic base-unit ROM's byte at offset i.
uint8_t BaseUnitByte(uint32_t i) { return static_cast<uint8_t>(i * 7 + (i >> 15) + 1); }

class BrovelBSX : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    BSX = TBsxState{};
  }
  void WriteBaseUnit() {
    std::vector<uint8_t> rom(1u << 20);
    for (uint32_t i = 0; i < rom.size(); i++) rom[i] = BaseUnitByte(i);
    testing_support::WriteFile(Settings.ProgramFolder + "/BS-X.SFC", rom);
  }
  void LoadPack() {
    THeader h;
    h.SramSize = 0x20;  // the pack's map byte
    Load("pack.bs", LoRom(0x100000, h));
    ASSERT_EQ(Cart.CartChipType, kChipBsxPack);
  }
  static uint8_t R(uint32_t address) { return BUS_ReadByte(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address)); }
  static void W(uint32_t address, uint8_t value) {
    BUS_WriteByte(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address), value);
  }
};

TEST_F(BrovelBSX, MapperRegistersTakeEffectAtRegister14) {
  WriteBaseUnit();
  LoadPack();
  // The reset's values; register 2 follows the map.
  EXPECT_EQ(R(0x025000), 0x00);
  EXPECT_EQ(R(0x835FFF), 0x80);
  EXPECT_EQ(R(0x075000), 0x00);

  BSX.BsxPsram[0x1234] = 0x9A;
  BSX.BsxPsram[0x77FFF] = 0x9B;
  const uint8_t rom = R(0x401234);
  W(0x055000, 0x00);
  EXPECT_EQ(R(0x401234), rom);
  W(0x0E5000, 0x00);
  EXPECT_EQ(R(0x401234), 0x9A);
  EXPECT_EQ(R(0x4F7FFF), 0x9B);
  W(0x4F7FFF, 0x9C);
  EXPECT_EQ(BSX.BsxPsram[0x77FFF], 0x9C);
  // Registers 3 and 6 kept $80: ROM, writes ignored.
  EXPECT_EQ(BankLoRead[0x60], &Cart_ReadROM);
  EXPECT_EQ(BankLoWrite[0x50], &OpenBusWrite);

  // Register 7 shows the base unit's ROM in banks $00-$1F, 32 KB a bank.
  const uint8_t pack = R(0x018000);
  EXPECT_EQ(pack, PieceByte(0x8000));
  W(0x875000, 0x80);
  EXPECT_EQ(R(0x018000), pack);
  W(0x8E5000, 0x00);
  EXPECT_EQ(R(0x008000), BaseUnitByte(0));
  EXPECT_EQ(R(0x018000), BaseUnitByte(0x8000));
  EXPECT_EQ(R(0x1FFFFF), BaseUnitByte(0xFFFFF));
  EXPECT_EQ(R(0x808000), PieceByte(0));  // register 8 still 0
  W(0x085000, 0x80);
  W(0x0E5000, 0x00);
  EXPECT_EQ(R(0x818001), BaseUnitByte(0x8001));
  // Clear again: the memory pack's slots.
  W(0x075000, 0x00);
  W(0x0E5000, 0x00);
  EXPECT_EQ(R(0x018000), pack);
}

TEST_F(BrovelBSX, BatteryRamOpenBusAndReceiver) {
  LoadPack();
  BatteryRAM[0x3ABC] = 0x5E;
  EXPECT_EQ(R(0x135ABC), 0x5E);
  EXPECT_EQ(R(0x1B5ABC), 0x5E);
  W(0x975000, 0x61);
  EXPECT_EQ(BatteryRAM[0x7000], 0x61);
  // Banks $20-$3F of the mapper's pages are open bus.
  Bus.OpenBusValue = 0x44;
  const uint16_t before = LineClock;
  EXPECT_EQ(R(0x215000), 0x44);
  EXPECT_EQ(static_cast<uint16_t>(LineClock - before), 1);
  // PSRAM in banks $70-$77.
  W(0x72C000, 0x3F);
  EXPECT_EQ(BSX.BsxPsram[0x2C000], 0x3F);
  // The receiver's registers only store.
  BusB_Write(0x00, 0x2185, 0x77);
  EXPECT_EQ(BusB_Read(0x00, 0x2185), 0x77);
  EXPECT_EQ(BSX.BsxRegisters[5], 0x77);
  BusB_Write(0x00, 0x219F, 0x12);
  EXPECT_EQ(BusB_Read(0x00, 0x219F), 0x12);
  EXPECT_EQ(Bus.BBusRead[0xA0], &OpenBusRead);
}

TEST_F(BrovelBSX, MissingBaseUnitRomReadsFF) {
  LoadPack();
  W(0x075000, 0x80);
  W(0x0E5000, 0x00);
  EXPECT_EQ(R(0x008000), 0xFF);
  EXPECT_EQ(R(0x1FFFFF), 0xFF);
}

TEST_F(BrovelBSX, StateSurvivesLoadsAndTheBaseUnitCartridge) {
  LoadPack();
  W(0x705678, 0x21);
  W(0x045000, 0x33);
  THeader h;
  h.Title = "Satellaview BS-X";
  Load("bsx.sfc", LoRom(0x40000, h));
  // Its RAM is banks $70-$7F, both halves; the mapper pages too.
  EXPECT_EQ(R(0x705678), 0x21);
  W(0x7FF000, 0x22);
  EXPECT_EQ(BSX.BsxPsram[0x7F000], 0x22);
  EXPECT_EQ(R(0x045000), 0x33);
  // Another cartridge has none of it.
  Load("plain.sfc", LoRom(0x40000));
  EXPECT_NE(ReadHandler(0x045000), &BSX_MapperRead);
  EXPECT_EQ(BSX.BsxPsram[0x05678], 0x21);
}

}  // namespace
}  // namespace brovel_cart_test
