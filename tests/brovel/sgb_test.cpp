// Super Brovel's Super Game Boy interface: the registers a Super Game Boy
// cartridge polls and the header packets of the Game Boy image loaded into
// it (a synthetic ".GB" written by the test).
#include "tests/brovel/cart_fixture.h"

#include "brovel/core/sgb.h"

namespace brovel_cart_test {
namespace {

class BrovelSGB : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    SGB = TSgbState{};  // as at program start
    THeader h;
    h.Title = "Super GAMEBOY";
    Load("sgb.sfc", LoRom(0x40000, h));
  }
  // A Game Boy image whose header byte $0100 + i is $30 + i.
  std::string WriteGameboy(const std::string& name, uint8_t first = 0x30) {
    std::vector<uint8_t> image(0x8000, 0x00);
    for (uint32_t i = 0; i < kSgbHeaderEnd; i++) image[0x100 + i] = static_cast<uint8_t>(first + i);
    return Write(name, image);
  }
  static uint8_t R(uint8_t bank, uint16_t address) { return BUS_ReadByte(bank, address); }
};

TEST_F(BrovelSGB, RegistersAndTheirTime) {
  struct TRow {
    uint32_t Address;
    int Value;      // -1: open bus
    uint16_t Units; // line units the read takes
  };
  const TRow rows[] = {
      {0x00600F, 0x61, 0}, {0x80601F, 0x61, 0}, {0x3F674F, 0x61, 0}, {0x006000, 0x00, 0},
      {0x006001, -1, 1},   {0x006003, -1, 1},   {0x00600E, -1, 1},   {0x007800, 0x00, 0},
      {0x006800, -1, 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.Address);
    Bus.OpenBusValue = 0x5D;
    const uint16_t before = LineClock;
    const uint8_t got = R(static_cast<uint8_t>(row.Address >> 16), static_cast<uint16_t>(row.Address));
    EXPECT_EQ(got, row.Value < 0 ? 0x5D : row.Value);
    EXPECT_EQ(static_cast<uint16_t>(LineClock - before), row.Units);
    EXPECT_EQ(Bus.OpenBusValue, 0x5D);
  }
  // Writes: 3 and 4 take no time, the others are open bus.
  uint16_t before = LineClock;
  BUS_WriteByte(0x00, 0x6003, 0x12);
  BUS_WriteByte(0x00, 0x6004, 0x12);
  EXPECT_EQ(LineClock, before);
  BUS_WriteByte(0x00, 0x6002, 0x12);
  EXPECT_EQ(static_cast<uint16_t>(LineClock - before), 1);
}

TEST_F(BrovelSGB, FirstPacketWithoutARestart) {
  // Nothing loaded into it: the header bytes are $FF.
  EXPECT_EQ(R(0x00, 0x6002), 1);
  EXPECT_EQ(R(0x00, 0x7000), 0x02);
  EXPECT_EQ(R(0x00, 0x7001), static_cast<uint8_t>(14 * 0xFF));
  EXPECT_EQ(R(0x00, 0x700F), 0xFF);

  SGB = TSgbState{};
  Cart_Load(WriteGameboy("pocket.gb"));
  EXPECT_EQ(R(0x00, 0x6002), 1);
  for (uint32_t k = 0; k < 14; k++) EXPECT_EQ(R(0x00, static_cast<uint16_t>(0x7002 + k)), 0x30 + k);
}

TEST_F(BrovelSGB, HeaderPacketsAfterARestart) {
  Cart_Load(WriteGameboy("pocket.gb"));
  BUS_WriteByte(0x00, 0x6004, 0xFF);
  for (uint32_t packet = 0; packet < 6; packet++) {
    SCOPED_TRACE(packet);
    ASSERT_EQ(R(0x00, 0x6002), 1);
    EXPECT_EQ(R(0x00, 0x7000), 0xF1 + 2 * packet);
    uint8_t sum = 0;
    for (uint32_t k = 0; k < 14; k++) {
      const uint32_t index = 4 + 14 * packet + k;
      const uint8_t want = index < kSgbHeaderEnd ? static_cast<uint8_t>(0x30 + index) : 0;
      EXPECT_EQ(R(0x00, static_cast<uint16_t>(0x7002 + k)), want) << k;
      sum = static_cast<uint8_t>(sum + want);
    }
    EXPECT_EQ(R(0x00, 0x7001), sum);
  }
  EXPECT_EQ(R(0x00, 0x6002), 0);
  EXPECT_EQ(R(0x00, 0x7000), 0xFB);
  EXPECT_EQ(R(0x00, 0x7007), 0x30 + 0x4F);
  EXPECT_EQ(R(0x00, 0x7008), 0x00);
  EXPECT_EQ(R(0x80, 0x7010), 0xFB);
  EXPECT_EQ(R(0x00, 0x77F0), 0xFB);

  // $FE restarts nothing; loading another ".GB" leaves the packets alone
  // until the next $FF.
  BUS_WriteByte(0x00, 0x6004, 0xFE);
  EXPECT_EQ(R(0x00, 0x6002), 0);
  Cart_Load(WriteGameboy("other.gb", 0x80));
  EXPECT_EQ(R(0x00, 0x6002), 0);
  EXPECT_EQ(R(0x00, 0x7002), 0x30 + 0x4A);
  BUS_WriteByte(0x00, 0x6014, 0xFF);
  EXPECT_EQ(R(0x00, 0x6002), 1);
  EXPECT_EQ(R(0x00, 0x7000), 0xF1);
  EXPECT_EQ(R(0x00, 0x7002), 0x84);
}

TEST_F(BrovelSGB, OtherCartridgesDoNotHaveIt) {
  Load("plain.sfc", LoRom(0x40000));
  EXPECT_NE(ReadHandler(0x00600F), &SGB_ReadPort);
  THeader h;
  h.Title = "Super GAMEBOY2";
  Load("sgb2.sfc", LoRom(0x40000, h));
  EXPECT_EQ(R(0x00, 0x600F), 0x61);
}

}  // namespace
}  // namespace brovel_cart_test
