// RTC-4513: the serial port, the register rules, the tick with its
// roll-over flags, the clock file and state save and load.
#include "frame/common.h"
#include "sfc/chips/rtc4513.h"
#include "tests/sfc/chips/chip_fixture.h"
#include "tests/sfc/state_refusal.h"

using namespace chip_test;

namespace {

loader_test::SFCImage ClockBoard() {
  loader_test::SFCImage image;
  image.Size = 0x200000;
  image.HeaderBase = 0xFFB0;
  image.MapMode = 0x2A;
  image.CartType = 0xF9;
  image.ROMSize = 0x0B;
  return image;
}

// Seconds, minutes, hours, day, month, year and day of week as the
// registers hold them (tens bits only).
struct TTime {
  int second, minute, hour, day, month, year, dayOfWeek;
};

void SetRegisters(const TTime& t) {
  const int v[6] = {t.second, t.minute, t.hour, t.day, t.month, t.year};
  for (int i = 0; i < 6; i++) {
    RTC4513.Registers[2 * i] = static_cast<uint8_t>(v[i] % 10);
    RTC4513.Registers[2 * i + 1] = static_cast<uint8_t>(v[i] / 10);
  }
  RTC4513.Registers[12] = static_cast<uint8_t>(t.dayOfWeek);
}

TTime Registers() {
  const uint8_t* r = RTC4513.Registers;
  return {r[0] + 10 * (r[1] & 7), r[2] + 10 * (r[3] & 7), r[4] + 10 * (r[5] & 3), r[6] + 10 * (r[7] & 3),
          r[8] + 10 * (r[9] & 1), r[10] + 10 * r[11], r[12] & 7};
}

bool operator==(const TTime& a, const TTime& b) {
  return a.second == b.second && a.minute == b.minute && a.hour == b.hour && a.day == b.day &&
         a.month == b.month && a.year == b.year && a.dayOfWeek == b.dayOfWeek;
}
std::ostream& operator<<(std::ostream& o, const TTime& t) {
  return o << t.hour << ":" << t.minute << ":" << t.second << " " << t.day << "." << t.month << "." << t.year
           << " dow " << t.dayOfWeek;
}

class RTC4513Chip : public ChipTest {
 protected:
  void SetUp() override { Load(Cartridge(ClockBoard()), "serial.sfc"); }
  static void Tick() {
    RTC4513.TickCounter = 0xFFFE;
    Frames(1);
  }
  static void Serial(uint8_t command, uint8_t address) {
    RTC4513_WriteEnable(0);
    RTC4513_WriteEnable(1);
    RTC4513_WriteData(command);
    RTC4513_WriteData(address);
  }
};

TEST_F(RTC4513Chip, SerialPort) {
  EXPECT_EQ(RTC4513_ReadStatus(), 0x80);
  EXPECT_EQ(RTC4513_ReadZero(), 0);
  Serial(3, 0);
  for (uint8_t i = 0; i < 13; i++) RTC4513_WriteData(static_cast<uint8_t>(0xF0 | (i & 7)));
  RTC4513_WriteEnable(0);
  for (int i = 0; i < 13; i++) EXPECT_EQ(RTC4513.Registers[i], i & 7) << i;
  EXPECT_EQ(RTC4513_ReadData(), 0);  // idle
  Serial(0xC, 4);
  for (int i = 4; i < 18; i++) EXPECT_EQ(RTC4513_ReadData(), RTC4513.Registers[i & 15]) << i;
  // Any other command leaves the port idle after the address.
  Serial(5, 0);
  EXPECT_EQ(RTC4513.Serial, 0u);
  RTC4513_WriteData(9);
  EXPECT_EQ(RTC4513.Registers[0], 0);
  // Register 13: bit 2 is not written by the host and a read clears it;
  // register 15 bit 0 clears the seconds.
  RTC4513.Registers[13] = 4;
  Serial(3, 13);
  RTC4513_WriteData(0xB);
  EXPECT_EQ(RTC4513.Registers[13], 0xF);
  Serial(3, 13);
  RTC4513_WriteData(0);
  EXPECT_EQ(RTC4513.Registers[13], 4);
  Serial(0xC, 13);
  EXPECT_EQ(RTC4513_ReadData(), 4);
  EXPECT_EQ(RTC4513.Registers[13], 0);
  RTC4513.Registers[0] = 7;
  RTC4513.Registers[1] = 0xD;
  Serial(3, 15);
  RTC4513_WriteData(1);
  EXPECT_EQ(RTC4513.Registers[0], 0);
  EXPECT_EQ(RTC4513.Registers[1], 8);
}

TEST_F(RTC4513Chip, TickTable) {
  struct Case {
    TTime set, after;
  } cases[] = {
      {{59, 59, 23, 28, 2, 96, 3}, {0, 0, 0, 29, 2, 96, 4}},
      {{59, 59, 23, 28, 2, 97, 6}, {0, 0, 0, 1, 3, 97, 0}},
      {{59, 59, 23, 28, 2, 0, 1}, {0, 0, 0, 29, 2, 0, 2}},
      {{59, 59, 23, 31, 12, 99, 5}, {0, 0, 0, 1, 1, 0, 6}},
      {{59, 59, 23, 30, 9, 5, 2}, {0, 0, 0, 1, 10, 5, 3}},
      {{59, 59, 23, 31, 0, 5, 2}, {0, 0, 0, 1, 1, 5, 3}},    // month 0 counts to 31
      {{59, 59, 23, 31, 15, 5, 2}, {0, 0, 0, 1, 16, 5, 3}},  // so does 15
      {{59, 59, 9, 9, 9, 9, 6}, {0, 0, 10, 9, 9, 9, 6}},
      {{9, 0, 0, 1, 1, 0, 0}, {10, 0, 0, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set);
    SetRegisters(c.set);
    Tick();
    EXPECT_EQ(Registers(), c.after);
  }
  // Register 15 bits 0 or 1 stop the clock.
  SetRegisters({5, 0, 0, 1, 1, 0, 0});
  RTC4513.Registers[15] = 2;
  Tick();
  EXPECT_EQ(RTC4513.Registers[0], 5);
}

TEST_F(RTC4513Chip, RollOverFlags) {
  SetRegisters({59, 59, 23, 28, 2, 97, 6});
  RTC4513.Registers[7] |= 4;  // ignored by the day comparison
  RTC4513_WriteEnable(1);
  Tick();
  for (int r : {3, 5, 7, 9, 12}) EXPECT_EQ(RTC4513.Registers[r] & 8, 8) << r;
  EXPECT_EQ(Registers(), (TTime{0, 0, 0, 1, 3, 97, 0}));
  RTC4513_WriteEnable(1);  // the same value changes nothing
  EXPECT_EQ(RTC4513.Registers[3] & 8, 8);
  RTC4513_WriteEnable(0);
  for (int r : {3, 5, 7, 9, 12}) EXPECT_EQ(RTC4513.Registers[r] & 8, 0) << r;
}

TEST_F(RTC4513Chip, ClockFileAndStates) {
  SetRegisters({30, 15, 10, 12, 7, 24, 5});
  Chip_DetachAll();
  const std::string file = Common_ChangeExt(path, ".rtc");
  Bytes bytes = testing_support::ReadFile(file);
  ASSERT_EQ(bytes.size(), kRTC4513FileSize);
  Load(Cartridge(ClockBoard()), "serial.sfc");
  EXPECT_EQ(Registers(), (TTime{30, 15, 10, 12, 7, 24, 5}));

  // Mid-second: the same ticks after a load.
  Frames(20);
  Save();
  Frames(80);
  const TTime later = Registers();
  const uint16_t ticks = RTC4513.TickCounter;
  Restore();
  Frames(80);
  EXPECT_EQ(Registers(), later);
  EXPECT_EQ(RTC4513.TickCounter, ticks);
  EXPECT_EQ(later.second, 31);

  // A serial state above 4, a register past its nibble or a clock phase
  // past a tick refuse the file; the clock goes on as it stood.
  const Bytes state = testing_support::ReadFile(State_FileName(path));
  const TTime now = Registers();
  sfc_states::ExpectRecordRefused(path, state, "RTC1", 0, {7}, "serial state out of range");
  sfc_states::ExpectRecordRefused(path, state, "RTC1", 6 + 2, {0x10}, "register out of range");
  sfc_states::ExpectRecordRefused(path, state, "RTCP", 0, {0, 0, 0, 0}, "clock phase out of range");
  EXPECT_EQ(Registers(), now);
  EXPECT_EQ(RTC4513.TickCounter, ticks);
}

}  // namespace
