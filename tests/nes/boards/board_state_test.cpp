// What the boards keep beside their register blocks: a sequence a board's
// watch or serial port is in the middle of when the state is saved goes on
// after the load (the board's extra block), a file without that block finds
// it as after power-on, and a block with a value the board cannot take is
// refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/state.h"
#include "nes/boards/bandai.h"
#include "nes/boards/mmc1.h"
#include "nes/boards/mmc3.h"
#include "nes/boards/mmc5.h"
#include "nes/boards/rambo1.h"
#include "nes/boards/taito.h"
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

struct TSequence {
  const char* Name;
  const char* Tag;                   // the board's extra block
  std::function<bool()> Load;
  std::function<void()> Begin;       // the sequence up to the save
  std::function<void()> Disturb;     // what moves the sequence on between the save and the load
  std::function<int()> Finish;       // the rest of the sequence after the load
  int Resumed;                       // what Finish shows from a file with the block
  int PowerOn;                       // and from one without it
};

void Fetches(uint16_t address, int n) {
  for (int i = 0; i < n; i++) FetchDot(address);
}

// A write in the cycle right after another: the MMC1 ignores it.
int MMC1WriteRightAfter() {
  BusCycle = 0x40;
  NESCPUCycleHook();
  DataBus = 1;
  WriteHandlers[0x80](0x8000);
  return MMC1Regs.Shift;
}

// The MMC3's counter (and the MMC6's) is clocked by A12 high on three dots
// after at least thirteen low ones: a save after two high dots.
void A12RiseBegin() {
  Poke(0xC000, 5);
  Poke(0xC001, 0);
  Fetches(0x0000, 13);
  Fetches(0x1000, 2);
}
void A12RiseDisturb() { Fetches(0x1000, 16); }
int A12RiseFinish() {
  FetchDot(0x1000);
  return MMC3Regs.Counter;
}

const TSequence kSequences[] = {
    {"MMC1 write after a write", "MC1X", [] { return LoadMapper(1); }, [] { CpuWrite(0x8000, 1); },
     [] { Cycles(3); }, MMC1WriteRightAfter, 0x88, 0xC4},
    {"MMC3 A12 rise", "MC3X", [] { return LoadMapper(4); }, A12RiseBegin, A12RiseDisturb, A12RiseFinish, 5, 0},
    {"MMC6 A12 rise", "MC3X", [] { return LoadNINA(12 << 4, 0x01, 0, 0x57, 0x00); }, A12RiseBegin,
     A12RiseDisturb, A12RiseFinish, 5, 0},
    {"MMC2 latch on FE", "MC2X", [] { return LoadMapper(9); },
     [] {
       CpuWrite(0xB000, 2);
       CpuWrite(0xC000, 5);
       NESPPUMemRead(0x0FE8);
     },
     [] { NESPPUMemRead(0x0FD8); }, [] { return static_cast<int>(ChrPage(0x0000) / 4); }, 5, 2},
    {"Rambo-1 latch write a cycle late", "RMBX", [] { return LoadMapper(64); }, [] { Poke(0xC000, 0x42); },
     [] { Poke(0xC000, 0x13); },
     [] {
       Cycles(2);
       return static_cast<int>(Rambo1Regs.Latch);
     },
     0x42, 0xFF},
    {"Rambo-1 prescaler of the cycle mode", "RMBX", [] { return LoadMapper(64); },
     [] {
       Poke(0xC001, 1);
       Cycles(6);
     },
     [] { Cycles(2); },
     [] {
       Cycles(2);
       return static_cast<int>(Rambo1Regs.Counter);
     },
     0xFF, 0},
    {"TC0350 fetch pattern", "T35X", [] { return LoadMapper(48); },
     [] {
       Poke(0xC000, 0);
       Poke(0xC001, 0);
       Poke(0xC003, 0);
       FetchDot(0x1000);
       Fetches(0x2000, 2);
     },
     [] { Fetches(0x2000, 4); },
     [] {
       NESIRQLine = 0;
       FetchDot(0x0000);
       return NESIRQLine & 1;
     },
     1, 0},
    {"TC0690 falling A12", "T69X", [] { return LoadCustom(0x34); },
     [] {
       Poke(0xC001, 0);
       Poke(0xC000, 0xFF);
       Poke(0xC002, 0);
       FetchDot(0x1000);
     },
     [] { Fetches(0x0000, 2); },
     [] {
       NESIRQLine = 0;
       FetchDot(0x0000);
       Cycles(1);
       return NESIRQLine & 1;
     },
     1, 0},
    {"EEPROM byte half received", "EEPX", [] { return LoadMapper(159); },
     [] {
       StartCondition();
       SendByte(0x05);  // address 5, write
       for (int i = 0; i < 4; i++) SendBit((0xA5 >> i) & 1);
     },
     [] {
       StopCondition();
       StartCondition();
       SendByte(0x87);
     },
     [] {
       for (int i = 4; i < 8; i++) SendBit((0xA5 >> i) & 1);
       SendBit(1);
       return static_cast<int>(EEPROM.Memory[5]);
     },
     0xA5, 0},
};

TEST(NESBoardStates, SequenceUnderWayGoesOnAfterALoad) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("board.nes");
  for (const TSequence& s : kSequences) {
    for (bool withBlock : {true, false}) {
      SCOPED_TRACE(std::string(s.Name) + (withBlock ? "" : ", a file without " + std::string(s.Tag)));
      ASSERT_TRUE(s.Load());
      s.Begin();
      {
        std::unique_ptr<WithoutBlock> without;
        if (!withBlock) without = std::make_unique<WithoutBlock>(s.Tag);
        ASSERT_TRUE(State_SaveFile(ImageName));
      }
      // Without the block the sequence is begun again, so that only the
      // values the load sets can end it otherwise.
      if (withBlock)
        s.Disturb();
      else
        s.Begin();
      ASSERT_TRUE(State_LoadFile(ImageName));
      EXPECT_EQ(s.Finish(), withBlock ? s.Resumed : s.PowerOn);
    }
  }
}

struct TBadValue {
  const char* Name;
  std::function<bool()> Load;
  const char* Tag;
  uint32_t At;  // in the record's data
  uint8_t Value;
  const char* Reason;
};

const TBadValue kBadValues[] = {
    {"MMC2 latch", [] { return LoadMapper(9); }, "MC2X", 1, 2, "CHR latch out of range"},
    {"Rambo-1 deferred action", [] { return LoadMapper(64); }, "RMBX", 0, 4, "deferred action out of range"},
    {"Rambo-1 IRQ value", [] { return LoadMapper(64); }, "RMBX", 5, 2, "IRQ value out of range"},
    {"TC0690 pending flag", [] { return LoadCustom(0x34); }, "T69X", 1, 2, "IRQ flag out of range"},
    {"EEPROM step", [] { return LoadMapper(159); }, "EEPX", 0, 15, "EEPROM step out of range"},
    {"EEPROM clock line", [] { return LoadMapper(159); }, "EEPX", 1, 2, "EEPROM line out of range"},
    {"MMC5 extended RAM mode", [] { return LoadMapper(5); }, "MMC5", offsetof(TMMC5Regs, ExRAMMode), 4,
     "mode out of range"},
    {"MMC5 fill colour", [] { return LoadMapper(5); }, "MMC5", offsetof(TMMC5Regs, FillColour), 4,
     "mode out of range"},
    {"MMC5 A13 history", [] { return LoadMapper(5); }, "MMC5", offsetof(TMMC5Regs, A13History), 0x10,
     "fetch watch out of range"},
    {"MMC5 fetch kind", [] { return LoadMapper(5); }, "MMC5", offsetof(TMMC5Regs, FetchKind), 2,
     "fetch watch out of range"},
    {"MMC5 IRQ enable", [] { return LoadMapper(5); }, "MMC5", offsetof(TMMC5Regs, IRQEnable), 2,
     "IRQ flag out of range"},
    {"MMC5 in-frame flag", [] { return LoadMapper(5); }, "MMC5", offsetof(TMMC5Regs, InFrame), 2,
     "IRQ flag out of range"},
    {"Oeka Kids A13", [] { return LoadCustom(0x74); }, "CART", 0, 2, "CHR page out of range"},
    {"Oeka Kids inner page", [] { return LoadCustom(0x74); }, "CART", 2, 4, "CHR page out of range"},
};

TEST(NESBoardStates, ValueTheBoardCannotTakeIsRefused) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("board.nes");
  for (const TBadValue& c : kBadValues) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Load());
    ASSERT_TRUE(State_SaveFile(ImageName));
    std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(ImageName));
    ASSERT_TRUE(State_LoadFile(ImageName, false)) << "the file as saved loads";
    file[testing_support::StateRecordData(file, c.Tag) + c.At] = c.Value;
    testing_support::WriteFile(State_FileName(ImageName), file);
    testing_support::LogCapture log;
    EXPECT_FALSE(State_LoadFile(ImageName));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0].second, "State file not loaded, record \"" + std::string(c.Tag) + "\": " + c.Reason +
                                         ": " + State_FileName(ImageName));
  }
}

}  // namespace
