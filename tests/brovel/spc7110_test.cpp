// Super Brovel's SPC7110 through the bus of a loaded SPC7110 cartridge: the
// register file after reset, the data-ROM port's stepping modes, the
// multiplier and divider, the battery RAM's write enable and the RTC-4513's
// serial protocol, as tables of register writes and reads.
#include "tests/brovel/cart_fixture.h"

#include <sstream>

#include "brovel/core/spc7110.h"
#include "brovel/core/startup.h"

namespace brovel_cart_test {
namespace {

constexpr uint32_t kImageSize = 0x140000;  // 1 MB of program, 256 KB of data ROM

class BrovelSPC7110 : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    THeader h;
    h.RomType = 0xF5;
    h.SramSize = 3;
    Load("spc.sfc", HiRom(kImageSize, h));
    ASSERT_EQ(Cart.CartChipType, kChipSpc7110);
  }
  // The data ROM's byte a as the test image holds it.
  static uint8_t DataByte(uint32_t a) { return PieceByte(kSpc7110DataRom + a); }

  // Runs "W4818=02 W4811=10 R4810=xx R4810 ..." on page $48: W writes, R
  // reads (=xx checks the value, a bare R only reads); "D=a" checks the
  // next read against data-ROM byte a. Returns the mismatches.
  static std::string Run(const std::string& script) {
    std::istringstream in(script);
    std::string item, bad;
    uint32_t dataCheck = 0xFFFFFFFF;
    while (in >> item) {
      const size_t eq = item.find('=');
      if (item[0] == 'D') {
        dataCheck = static_cast<uint32_t>(std::stoul(item.substr(2), nullptr, 16));
        continue;
      }
      const uint16_t address = static_cast<uint16_t>(std::stoul(item.substr(1, 4), nullptr, 16));
      if (item[0] == 'W') {
        BUS_WriteByte(0x00, address, static_cast<uint8_t>(std::stoul(item.substr(eq + 1), nullptr, 16)));
        continue;
      }
      const uint8_t got = BUS_ReadByte(0x00, address);
      int want = -1;
      if (eq != std::string::npos) want = static_cast<int>(std::stoul(item.substr(eq + 1), nullptr, 16));
      if (dataCheck != 0xFFFFFFFF) want = DataByte(dataCheck);
      dataCheck = 0xFFFFFFFF;
      if (want >= 0 && got != want) {
        char text[48];
        std::snprintf(text, sizeof(text), "%s got %02X want %02X; ", item.c_str(), got, want);
        bad += text;
      }
    }
    return bad;
  }
  static uint32_t Field(uint32_t at, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; i++) v |= static_cast<uint32_t>(SPC7110.Regs[at + i]) << (8 * i);
    return v;
  }
};

TEST_F(BrovelSPC7110, RegisterFileAfterReset) {
  for (uint32_t n = 0; n < 256; n++) {
    const uint8_t want = n == 0x32 ? 1 : n == 0x33 ? 2 : 0;
    EXPECT_EQ(BUS_PeekByte(0x00, static_cast<uint16_t>(0x4800 + n)), want) << std::hex << n;
  }
  EXPECT_EQ(Run("R4842=80 R482F=00 R4831=00 R4832=01 R4833=02"), "");
  EXPECT_EQ(Cart.SramSize, 8192u);
  EXPECT_EQ(Cart.CartBattery, 1);
  // The Reset command clears the file again.
  Run("W4820=12 W4818=00");
  Brovel_Reset();
  EXPECT_EQ(SPC7110.Regs[0x20], 0);
  EXPECT_EQ(SPC7110.SpcPortOn, 0);
}

TEST_F(BrovelSPC7110, DecompressionPortAndStatus) {
  EXPECT_EQ(Run("W4800=33 W4809=02 W480A=00 R4800=33 R4800=33 R4809=00 R4800 R4809=FF R480A=FF"), "");
  EXPECT_EQ(Run("W4806=00 R480C=80 R480C=00 R480C=00"), "");
}

TEST_F(BrovelSPC7110, DataRomPort) {
  struct TRow {
    const char* Name;
    const char* Script;
    uint32_t Base, Offset;  // afterwards
  };
  const TRow rows[] = {
      {"before $4818 the port holds its byte", "W4810=5A W4811=10 R4810=5A R481A=00", 0x10, 0},
      {"mode 0 steps the base", "W4811=10 W4818=00 D=10 R4810 D=11 R4810 D=12 R4810", 0x13, 0},
      {"mode $10 steps the offset", "W4811=10 W4818=10 D=10 R4810 D=10 R4810", 0x10, 2},
      {"mode 1 steps by the step register", "W4811=10 W4816=03 W4818=01 D=10 R4810 D=13 R4810", 0x16, 0},
      {"mode 5: the step is signed", "W4811=10 W4816=FE W4817=FF W4818=05 D=10 R4810 D=0E R4810", 0x0C, 0},
      {"mode 1: the step is unsigned", "W4811=10 W4816=FE W4817=FF W4818=01 D=10 R4810", 0x1000E, 0},
      {"mode $11 steps the offset by the step", "W4811=10 W4816=05 W4818=11 D=10 R4810", 0x10, 5},
      {"mode 2: base + unsigned offset", "W4814=FF W4815=FF W4818=02 D=FFFF R4810", 0, 0},
      {"mode $0A: base + signed offset", "W4811=10 W4814=FF W4815=FF W4818=0A D=0F R4810", 0x10, 0},
      {"$481A reads without stepping", "W4811=20 W4814=04 W4818=00 D=24 R481A D=24 R481A", 0x20, 4},
      {"$481A with mode bits 5 and 6 adds the offset", "W4811=20 W4814=04 W4818=60 D=24 R481A D=28 R481A", 0x28, 4},
      {"$4814 in mode $22 adds the low byte, unsigned", "W4818=22 W4811=10 W4814=FF", 0x1000F, 0xFF},
      {"$4814 in mode $2A adds the low byte, signed", "W4818=2A W4811=10 W4814=FF", 0x0F, 0xFF},
      {"$4815 in mode $42 adds the offset", "W4818=42 W4811=10 W4814=05 W4815=01", 0x115, 0x105},
      // Past the 256 KB of data ROM the image has ended: $FF, never a read
      // outside it (the 24-bit base reaches 16 MB past the data ROM's start).
      {"the image's end", "W4811=00 W4812=00 W4813=04 W4818=00 R4810=FF", 0x040001, 0},
      {"the base's top", "W4811=FF W4812=FF W4813=FF W4818=00 R4810=FF", 0, 0},
      {"the last byte", "W4811=FF W4812=FF W4813=03 W4818=00 D=3FFFF R4810", 0x040000, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    SPC7110_Reset();
    EXPECT_EQ(Run(row.Script), "");
    EXPECT_EQ(Field(0x11, 3), row.Base);
    EXPECT_EQ(Field(0x14, 2), row.Offset);
  }
  // The debugger's peek steps nothing.
  SPC7110_Reset();
  Run("W4811=10 W4818=00");
  BUS_PeekByte(0x00, 0x4810);
  EXPECT_EQ(Field(0x11, 3), 0x10u);
}

TEST_F(BrovelSPC7110, MultiplyAndDivide) {
  struct TRow {
    const char* Name;
    const char* Script;
    uint32_t Result, Remainder;
  };
  const TRow rows[] = {
      {"unsigned product", "W4820=FF W4821=FF W4824=02 W4825=00", 0x0001FFFE, 0},
      {"signed product", "W482E=01 W4820=FF W4821=FF W4824=02 W4825=00", 0xFFFFFFFE, 0},
      {"unsigned quotient", "W4820=64 W4826=07 W4827=00", 14, 2},
      {"signed 7 / -2", "W482E=01 W4820=07 W4826=FE W4827=FF", 0xFFFFFFFD, 1},
      {"signed -7 / 2", "W482E=01 W4820=F9 W4821=FF W4822=FF W4823=FF W4826=02 W4827=00", 0xFFFFFFFD, 0xFFFF},
      {"unsigned $80000000 / $FFFF", "W4823=80 W4826=FF W4827=FF", 0x8000, 0x8000},
      // The one quotient that does not fit 32 bits signed: it stays
      // $80000000, nothing left over.
      {"signed $80000000 / -1", "W482E=01 W4823=80 W4826=FF W4827=FF", 0x80000000, 0},
      {"zero divisor", "W4820=05 W4827=00", 0xFFFFFFFF, 0xFFFF},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    SPC7110_Reset();
    EXPECT_EQ(Run(row.Script), "");
    EXPECT_EQ(Field(0x28, 4), row.Result);
    EXPECT_EQ(Field(0x2C, 2), row.Remainder);
  }
  // $482E clears the operands and results and keeps its own byte.
  Run("W4820=11 W482D=22 W482E=01");
  EXPECT_EQ(Field(0x20, 4), 0u);
  EXPECT_EQ(Field(0x2C, 2), 0u);
  EXPECT_EQ(SPC7110.Regs[0x2E], 1);
}

TEST_F(BrovelSPC7110, BatteryRamNeedsTheWriteEnable) {
  BatteryRAM[0x0010] = 0x44;
  BUS_WriteByte(0x00, 0x6010, 0x99);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x6010), 0x44);
  Run("W4830=80");
  BUS_WriteByte(0x00, 0x7FF0, 0x99);  // 8 KB mirrored over the pages
  EXPECT_EQ(BatteryRAM[0x1FF0], 0x99);
  EXPECT_EQ(BUS_ReadByte(0x80, 0x7FF0), 0x99);
}

TEST_F(BrovelSPC7110, ClockSequences) {
  struct TRow {
    const char* Name;
    const char* Script;
  };
  const TRow rows[] = {
      {"write mode, index, data; a new command, index, reads",
       "W4840=01 W4841=03 W4841=04 W4841=25 W4840=01 W4841=0C W4841=04 R4841=25 R4841=00"},
      {"without the second command the byte is data",
       "W4840=01 W4841=03 W4841=04 W4841=25 W4841=0C W4840=01 W4841=0C W4841=04 R4841=25 R4841=0C"},
      // Right after a command no register is chosen: 0, then register 0.
      {"a read right after a command", "W4840=01 W4841=03 W4841=00 W4841=07 W4840=01 W4841=0C R4841=00 R4841=07"},
      {"the index wraps", "W4840=01 W4841=03 W4841=0F W4841=00 W4841=09 W4840=01 W4841=0C W4841=00 R4841=09"},
      {"chip select off: writes ignored, reads 0",
       "W4840=01 W4841=03 W4841=02 W4840=00 W4841=55 R4841=00 W4840=01 W4841=0C W4841=02 R4841=00"},
      {"writes outside write mode are ignored", "W4840=01 W4841=0C W4841=02 W4841=55 W4840=01 W4841=0C W4841=02 R4841=00"},
      // Register 13 bit 3 clears registers 0 and 1; clearing its bit 0 while
      // set lands in register 15.
      {"register 13", "W4840=01 W4841=03 W4841=00 W4841=11 W4841=22 W4840=01 W4841=03 W4841=0D W4841=09 "
                      "W4840=01 W4841=03 W4841=0D W4841=06 W4840=01 W4841=0C W4841=00 R4841=00 R4841=00 "
                      "W4840=01 W4841=0C W4841=0D R4841=09 R4841=00 R4841=06"},
      // Register 15: setting bit 0 clears registers 0 and 1.
      {"register 15", "W4840=01 W4841=03 W4841=00 W4841=11 W4841=22 W4840=01 W4841=03 W4841=0F W4841=01 "
                      "W4840=01 W4841=0C W4841=00 R4841=00 R4841=00 W4840=01 W4841=0C W4841=0F R4841=01"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    RTC4513 = TRtc4513State{};
    EXPECT_EQ(Run(row.Script), "");
  }
  // The clock is not the register file's: the reset keeps it.
  RTC4513 = TRtc4513State{};
  Run("W4840=01 W4841=03 W4841=04 W4841=25");
  SPC7110_Reset();
  EXPECT_EQ(Run("W4840=01 W4841=0C W4841=04 R4841=25"), "");
}

}  // namespace
}  // namespace brovel_cart_test
