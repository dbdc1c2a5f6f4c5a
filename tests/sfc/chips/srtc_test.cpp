// S-RTC: the nibble protocol, the set command's rules, the calendar's
// roll-over, the clock file and state save and load mid-second.
#include <sys/stat.h>

#include "frame/common.h"
#include "frame/image.h"
#include "sfc/chips/srtc.h"
#include "tests/sfc/chips/chip_fixture.h"
#include "tests/sfc/state_refusal.h"

using namespace chip_test;

namespace {

loader_test::SFCImage SRTCImage() {
  loader_test::SFCImage image;
  image.HeaderBase = 0xFFB0;
  image.MapMode = 0x21;
  image.CartType = 0x55;
  return image;
}

struct TDate {
  int second, minute, hour, day, month, year;  // year in full
};

// The digits a full read gives: seconds units ... century, day of week.
Bytes Digits(const TDate& d, int dayOfWeek) {
  return {static_cast<uint8_t>(d.second % 10), static_cast<uint8_t>(d.second / 10),
          static_cast<uint8_t>(d.minute % 10), static_cast<uint8_t>(d.minute / 10),
          static_cast<uint8_t>(d.hour % 10),   static_cast<uint8_t>(d.hour / 10),
          static_cast<uint8_t>(d.day % 10),    static_cast<uint8_t>(d.day / 10),
          static_cast<uint8_t>(d.month),       static_cast<uint8_t>(d.year % 10),
          static_cast<uint8_t>(d.year / 10 % 10), static_cast<uint8_t>((d.year - 1000) / 100),
          static_cast<uint8_t>(dayOfWeek)};
}

class SRTCChip : public ChipTest {
 protected:
  void SetUp() override { Load(Cartridge(SRTCImage()), "clock.sfc"); }

  static void Nibbles(const Bytes& nibbles) {
    for (uint8_t n : nibbles) Write(0x2801, n);
  }
  // $E, command, the digits, $D.
  static void Command(uint8_t command, const Bytes& digits) {
    Bytes all = {0xE, command};
    all.insert(all.end(), digits.begin(), digits.end());
    all.push_back(0xD);
    Nibbles(all);
  }
  static void Set(const TDate& d) {
    Bytes digits = Digits(d, 0);
    digits.pop_back();
    Command(0, digits);
  }
  // A full read: $F, thirteen digits, $F; the digits returned.
  static Bytes ReadClock(uint8_t selector = 0) {
    Nibbles({0xE, static_cast<uint8_t>(4 + selector), 0xD});
    Bytes out;
    EXPECT_EQ(Read(0x2800) & 0xF, 0xF);
    for (int i = 0; i < 13; i++) out.push_back(Read(0x2800) & 0xF);
    EXPECT_EQ(Read(0x2800) & 0xF, 0xF);
    return out;
  }
  // The next clock tick (the tick counter is about to wrap).
  static void Tick() {
    SRTC.TickCounter = 0xFFFE;
    Frames(1);
  }
  std::string ClockFile() const { return Common_ChangeExt(path, ".rtc"); }
};

TEST_F(SRTCChip, SetAndTick) {
  struct Case {
    TDate set;
    TDate after;
    int dayOfWeek;  // after the tick
  } cases[] = {
      {{59, 59, 23, 28, 2, 1999}, {0, 0, 0, 1, 3, 1999}, 1},
      {{59, 59, 23, 28, 2, 2000}, {0, 0, 0, 29, 2, 2000}, 2},
      {{59, 59, 23, 28, 2, 1900}, {0, 0, 0, 1, 3, 1900}, 4},
      {{59, 59, 23, 28, 2, 2004}, {0, 0, 0, 29, 2, 2004}, 0},
      {{59, 59, 23, 28, 2, 2012}, {0, 0, 0, 29, 2, 2012}, 3},
      {{59, 59, 23, 30, 6, 2021}, {0, 0, 0, 1, 7, 2021}, 4},
      {{59, 59, 23, 31, 12, 1999}, {0, 0, 0, 1, 1, 2000}, 6},
      {{59, 59, 9, 5, 5, 2005}, {0, 0, 10, 5, 5, 2005}, 4},
      {{9, 12, 13, 5, 5, 2005}, {10, 12, 13, 5, 5, 2005}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set.day << "." << c.set.month << "." << c.set.year);
    Set(c.set);
    Tick();
    EXPECT_EQ(ReadClock(), Digits(c.after, c.dayOfWeek));
  }
}

TEST_F(SRTCChip, SetCommandRules) {
  // Month 13 gives 1, then day 32 gives 01 and hours 24 give 00; minutes
  // and seconds 60 give 00.
  Command(0, {0, 6, 0, 6, 4, 2, 2, 3, 13, 5, 9, 9});
  EXPECT_EQ(ReadClock(), Digits({0, 0, 0, 1, 1, 1995}, 0));
  // A year digit 15 gives year 01; the day of week of 1 January 2000 is
  // Saturday.
  Command(0, {0, 0, 0, 0, 0, 0, 1, 0, 1, 15, 0, 10});
  EXPECT_EQ(ReadClock()[9], 1);
  Set({0, 0, 0, 1, 1, 2000});
  EXPECT_EQ(ReadClock()[12], 6);
}

TEST_F(SRTCChip, ProtocolAndRecords) {
  // Before any set: $F, $A, $5, ... and $F.
  Bytes pattern;
  for (int i = 0; i < 13; i++) pattern.push_back(i & 1 ? 0x5 : 0xA);
  EXPECT_EQ(ReadClock(), pattern);
  // Command 1 with the main clock unset commits nothing.
  Command(1, {1, 2, 3, 1, 6, 8, 9, 10});
  EXPECT_EQ(SRTC.SetFlags, 0);
  // A read between two nibbles of a command sends the write back to $E.
  Nibbles({0xE, 0, 5});
  Read(0x2800);
  Nibbles({0, 0, 0, 0, 2, 1, 1, 0, 1, 0, 0, 10, 0xD});
  EXPECT_EQ(SRTC.SetFlags, 0);
  Set({30, 59, 23, 1, 1, 2000});
  // Record 1: set, read with zero seconds until its run bit is set, then
  // it advances with the main clock's hour.
  Command(1, {1, 2, 3, 1, 6, 8, 9, 10});
  EXPECT_EQ(SRTC.SetFlags, 9);
  EXPECT_EQ(ReadClock(1), Digits({0, 0, 21, 13, 6, 2098}, 5));
  Command(8, {1});
  SRTC.Time[0] = 9;
  SRTC.Time[1] = 5;
  Tick();
  EXPECT_EQ(ReadClock(1), Digits({0, 0, 22, 13, 6, 2098}, 5));
  EXPECT_EQ(ReadClock(0), Digits({0, 0, 0, 2, 1, 2000}, 0));
  EXPECT_EQ(ReadClock(2), pattern);
  // The view changes nothing.
  Nibbles({0xE, 4, 0xD});
  Read(0x2800);
  Read(0x2800);
  EXPECT_EQ(Peek(0x002800) & 0xF, 0);
  EXPECT_EQ(Peek(0x802800) & 0xF, 0);
  EXPECT_EQ(SRTC.ReadPosition, 2u);
  EXPECT_EQ(Read(0x2800) & 0xF, 0);
}

TEST_F(SRTCChip, ClockFileKeepsTheTime) {
  Set({15, 30, 12, 24, 12, 1999});
  Chip_DetachAll();
  Bytes file = testing_support::ReadFile(ClockFile());
  ASSERT_EQ(file.size(), kSRTCFileSize);
  Load(Cartridge(SRTCImage()), "clock.sfc");
  EXPECT_EQ(ReadClock(), Digits({15, 30, 12, 24, 12, 1999}, 5));

  // Crafted files: every value brought into range by the set rules.
  struct Crafted {
    uint8_t month, hourUnits, dayUnits;
    Bytes expected;  // hours units ... century
  } crafted[] = {
      {0, 1, 5, {1, 1, 5, 2, 1, 9, 9, 9}},
      {13, 1, 5, {1, 1, 5, 2, 1, 9, 9, 9}},
      {4, 15, 1, {0, 0, 1, 2, 4, 9, 9, 9}},
  };
  for (const Crafted& c : crafted) {
    Chip_DetachAll();
    file = testing_support::ReadFile(ClockFile());
    file[2] = 8;                    // main clock set
    file[10] = c.hourUnits;         // record 0 at block offset 18
    file[11] = 1;
    file[12] = c.dayUnits;
    file[13] = 2;
    file[14] = c.month;
    testing_support::WriteFile(ClockFile(), file);
    Load(Cartridge(SRTCImage()), "clock.sfc");
    const Bytes read = ReadClock();
    EXPECT_EQ(Bytes(read.begin() + 4, read.begin() + 12), c.expected) << int(c.month);
  }
  // A short file leaves the rest zero: the clock unset.
  Chip_DetachAll();
  testing_support::WriteFile(ClockFile(), Bytes{0x10, 0x20});
  Load(Cartridge(SRTCImage()), "clock.sfc");
  EXPECT_EQ(SRTC.TickCounter, 0x2010);
  EXPECT_EQ(SRTC.SetFlags, 0);
}

TEST_F(SRTCChip, UnreadableClockFileIsNotWrittenOver) {
  Chip_DetachAll();
  const Bytes kept = {1, 2, 3};
  testing_support::WriteFile(ClockFile(), kept);
  ASSERT_EQ(chmod(ClockFile().c_str(), 0), 0);
  log.Clear();
  Load(Cartridge(SRTCImage()), "clock.sfc");
  EXPECT_TRUE(log.Contains("Unable to read clock file (permission denied): " + ClockFile()));
  Set({0, 0, 12, 1, 1, 2000});
  Chip_DetachAll();
  chmod(ClockFile().c_str(), 0644);
  EXPECT_EQ(testing_support::ReadFile(ClockFile()), kept);
}

TEST_F(SRTCChip, StateSavedMidSecond) {
  Set({50, 59, 23, 31, 12, 1999});
  Frames(30);
  Save();
  Frames(100);
  const Bytes later = ReadClock();
  const uint16_t ticks = SRTC.TickCounter;
  Restore();
  Frames(100);
  EXPECT_EQ(ReadClock(), later);
  EXPECT_EQ(SRTC.TickCounter, ticks);
  EXPECT_EQ(later, Digits({52, 59, 23, 31, 12, 1999}, 5));
  // Port positions past their steps and a phase past a tick refuse the
  // file; the clock goes on as it stood.
  const Bytes file = testing_support::ReadFile(State_FileName(path));
  sfc_states::ExpectRecordRefused(path, file, "SRTC", 0, {18}, "port position out of range");  // the write position
  sfc_states::ExpectRecordRefused(path, file, "SRTC", 4, {15}, "port position out of range");  // the read position
  sfc_states::ExpectRecordRefused(path, file, "SRTP", 0, {0xFF, 0xFF, 0xFF, 0xFF}, "clock phase out of range");
  EXPECT_EQ(SRTC.TickCounter, ticks);
}

}  // namespace
