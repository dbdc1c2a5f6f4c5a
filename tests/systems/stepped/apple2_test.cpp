// The Apple II: the soft switches of page $C0 and their read-back, the
// memory each switch selects (the bank map rebuilt after every switch), the
// debugger's side-effect-free view of page $C0, the firmware files, and our
// stand-in firmware stepped from the reset vector (a decimal ADC, stores
// through the switches) with a state round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/state.h"
#include "systems/apple2/apl_cpu.h"
#include "systems/apple2/apl_map.h"
#include "systems/apple2/apple2.h"
#include "tests/systems/stepped/stepped_fixture.h"

namespace {

using namespace steppedtest;
using testing_support::TempFolders;

constexpr int kOpen = -1;  // the read left the bus as it was

T6502Registers Next(int n = 1) { return Steps(n, APL_CPU_SyncInstruction, APL_CPU_GetRegisters); }

// The byte read, or kOpen when nothing answered.
int Read(uint16_t address) {
  AccessClass = 1;
  const uint8_t value = CycleRead(APL_ReadCycle, address);
  return AccessClass == 0 && value == 0x77 ? kOpen : value;
}
void Write(uint16_t address, uint8_t value) { CycleWrite(APL_WriteCycle, address, value); }
// A switch as the program reaches it: $C000-$C00F by a write, the others
// by a read.
void Touch(uint16_t address) {
  if (address < 0xC010)
    Write(address, 0);
  else
    Read(address);
}

class AppleIIMachine : public ::testing::Test {
 protected:
  void Load(bool firmware = true) {
    if (firmware) InstallAppleFirmware(temp_);
    ASSERT_TRUE(LoadImage(temp_, "disk.dsk", std::vector<uint8_t>(143360, 0xE5)));
    ASSERT_EQ(CurrentSystem, sysAPL);
  }
  // One marker byte in every RAM place a probe can reach.
  void MarkRAM() {
    for (uint32_t aux : {0u, 0x10000u}) {
      const uint8_t high = aux ? 0x80 : 0;
      WorkRAM[aux + 0x0100] = high | 0x01;
      WorkRAM[aux + 0x0300] = high | 0x03;
      WorkRAM[aux + 0xC000] = high | 0x0C;  // language-card bank 1
      WorkRAM[aux + 0xD000] = high | 0x0D;  // bank 2
      WorkRAM[aux + 0xE000] = high | 0x0E;
    }
  }
  TempFolders temp_;
};

TEST_F(AppleIIMachine, SwitchPairsReadBack) {
  Load();
  struct Pair {
    uint16_t Off, On, Status;
    uint8_t Byte;
  } pairs[] = {
      {0xC002, 0xC003, 0xC013, APL_SW_RAMRD},      {0xC004, 0xC005, 0xC014, APL_SW_RAMWRT},
      {0xC006, 0xC007, 0xC015, APL_SW_INTCXROM},   {0xC008, 0xC009, 0xC016, APL_SW_ALTZP},
      {0xC00A, 0xC00B, 0xC017, APL_SW_SLOTC3ROM},  {0xC000, 0xC001, 0xC018, APL_SW_80STORE},
      {0xC00E, 0xC00F, 0xC01E, APL_SW_ALTCHARSET}, {0xC00C, 0xC00D, 0xC01F, APL_SW_80COL},
      {0xC050, 0xC051, 0xC01A, APL_SW_TEXT},       {0xC052, 0xC053, 0xC01B, APL_SW_MIXED},
      {0xC054, 0xC055, 0xC01C, APL_SW_PAGE2},      {0xC056, 0xC057, 0xC01D, APL_SW_HIRES},
      {0xC058, 0xC059, 0, APL_SW_AN0},             {0xC05E, 0xC05F, 0, APL_SW_AN0 + 3},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::to_string(p.On));
    Write(p.On, 0);
    EXPECT_EQ(APLMap.Switch[p.Byte], 0x80);
    if (p.Status) { EXPECT_EQ(Read(p.Status), 0x80); }
    Write(p.Off, 0);
    EXPECT_EQ(APLMap.Switch[p.Byte], 0);
    if (p.Status) { EXPECT_EQ(Read(p.Status), 0); }
    if (p.On >= 0xC050) {  // the display switches answer reads as well
      EXPECT_EQ(Read(p.On), kOpen);
      EXPECT_EQ(APLMap.Switch[p.Byte], 0x80);
      Read(p.Off);
      EXPECT_EQ(APLMap.Switch[p.Byte], 0);
    } else {
      Read(p.On);
      EXPECT_EQ(APLMap.Switch[p.Byte], 0) << "a read of $C000-$C00F switches nothing";
    }
  }
  // Writes to the status addresses are ignored.
  Write(0xC013, 0xFF);
  EXPECT_EQ(APLMap.Switch[APL_SW_RAMRD], 0);
}

TEST_F(AppleIIMachine, LanguageCardAndOtherReads) {
  Load();
  struct Case {
    uint16_t Address;
    uint8_t ReadRAM, WriteEnable, Bank1;
  } cases[] = {{0xC080, 0x80, 0, 0},    {0xC081, 0, 0x80, 0},       {0xC082, 0, 0, 0},
               {0xC083, 0x80, 0x80, 0}, {0xC087, 0x80, 0x80, 0},    {0xC088, 0x80, 0, 0x80},
               {0xC089, 0, 0x80, 0x80}, {0xC08A, 0, 0, 0x80},       {0xC08B, 0x80, 0x80, 0x80},
               {0xC08C, 0x80, 0, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Address));
    EXPECT_EQ(Read(c.Address), kOpen);
    EXPECT_EQ(APLMap.Switch[APL_SW_LC_READ], c.ReadRAM);
    EXPECT_EQ(APLMap.Switch[APL_SW_LC_WRITE], c.WriteEnable);
    EXPECT_EQ(APLMap.Switch[APL_SW_LC_BANK1], c.Bank1);
    EXPECT_EQ(Read(0xC011), c.Bank1);
    EXPECT_EQ(Read(0xC012), c.ReadRAM);
  }
  // Toggles: two reads of $C030 leave the speaker as it was.
  const uint8_t speaker = APLMap.Switch[APL_SW_SPEAKER];
  EXPECT_EQ(Read(0xC030), kOpen);
  EXPECT_NE(APLMap.Switch[APL_SW_SPEAKER], speaker);
  Read(0xC030);
  EXPECT_EQ(APLMap.Switch[APL_SW_SPEAKER], speaker);
  Read(0xC020);
  EXPECT_EQ(APLMap.Switch[APL_SW_CASSETTE_OUT], 0x80);
  // $C010 gives the any-key byte and clears the strobe; $C000 the keyboard
  // byte; $C060-$C067 the inputs; open bus elsewhere.
  APLMap.Switch[APL_SW_STROBE] = 0x80;
  EXPECT_EQ(Read(0xC010), 0);
  EXPECT_EQ(APLMap.Switch[APL_SW_STROBE], 0);
  APLMap.Switch[APL_SW_KEYBOARD] = 0xC1;
  EXPECT_EQ(Read(0xC000), 0xC1);
  APLMap.Switch[APL_SW_BUTTON0 + 1] = 0x80;
  APLMap.Switch[APL_SW_PADDLE0 + 3] = 0x44;
  EXPECT_EQ(Read(0xC062), 0x80);
  EXPECT_EQ(Read(0xC067), 0x44);
  for (uint16_t a : {0xC001, 0xC040, 0xC070, 0xC090, 0xC0FF}) EXPECT_EQ(Read(a), kOpen) << a;
}

// The memory a read reaches at $0100, $0300, $C100, $C300, $C800, $D000 and
// $E000 after each set of switches (from power-on): RAM markers (main
// 0x0n, auxiliary 0x8n; $0C/$8C the language card's bank 1), firmware page
// numbers, or open bus.
TEST_F(AppleIIMachine, MemorySeenAfterEachSwitch) {
  Load();
  const uint16_t probes[7] = {0x0100, 0x0300, 0xC100, 0xC300, 0xC800, 0xD000, 0xE000};
  struct Case {
    const char* Name;
    std::vector<uint16_t> Switches;
    int Seen[7];
  } cases[] = {
      {"power-on", {}, {0x01, 0x03, kOpen, 0xC3, kOpen, 0xD0, 0xE0}},
      {"RAMRD", {0xC003}, {0x01, 0x83, kOpen, 0xC3, kOpen, 0xD0, 0xE0}},
      {"ALTZP", {0xC009}, {0x81, 0x03, kOpen, 0xC3, kOpen, 0xD0, 0xE0}},
      {"INTCXROM", {0xC007}, {0x01, 0x03, 0xC1, 0xC3, 0xC8, 0xD0, 0xE0}},
      {"SLOTC3ROM", {0xC00B}, {0x01, 0x03, kOpen, kOpen, kOpen, 0xD0, 0xE0}},
      {"INTCXROM and SLOTC3ROM", {0xC00B, 0xC007}, {0x01, 0x03, 0xC1, 0xC3, 0xC8, 0xD0, 0xE0}},
      {"$C080", {0xC080}, {0x01, 0x03, kOpen, 0xC3, kOpen, 0x0D, 0x0E}},
      {"$C088", {0xC088}, {0x01, 0x03, kOpen, 0xC3, kOpen, 0x0C, 0x0E}},
      {"$C08B and ALTZP", {0xC08B, 0xC009}, {0x81, 0x03, kOpen, 0xC3, kOpen, 0x8C, 0x8E}},
      {"$C083 and RAMRD", {0xC083, 0xC003}, {0x01, 0x83, kOpen, 0xC3, kOpen, 0x0D, 0x0E}},
      {"$C081", {0xC081}, {0x01, 0x03, kOpen, 0xC3, kOpen, 0xD0, 0xE0}},
      {"all off again",
       {0xC003, 0xC009, 0xC007, 0xC00B, 0xC08B, 0xC002, 0xC008, 0xC006, 0xC00A, 0xC082},
       {0x01, 0x03, kOpen, 0xC3, kOpen, 0xD0, 0xE0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    APL_MapMemory();  // power-on switches
    MarkRAM();
    for (uint16_t a : c.Switches) Touch(a);
    for (int i = 0; i < 7; i++) EXPECT_EQ(Read(probes[i]), c.Seen[i]) << std::hex << probes[i];
  }
}

// Where a write lands after each set of switches: the WorkRAM offset it
// changed, or none.
TEST_F(AppleIIMachine, MemoryWrittenAfterEachSwitch) {
  Load();
  constexpr int kNone = -1;
  struct Case {
    std::vector<uint16_t> Switches;
    uint16_t Address;
    int Lands;
  } cases[] = {
      {{}, 0x0300, 0x00300},           {{0xC005}, 0x0300, 0x10300},        {{0xC005}, 0x0100, 0x00100},
      {{0xC009}, 0x01FF, 0x101FF},     {{0xC009}, 0xBFFF, 0x0BFFF},        {{0xC081}, 0xD000, 0x0D000},
      {{0xC081}, 0xFFFF, 0x0FFFF},     {{0xC089}, 0xD123, 0x0C123},        {{0xC089, 0xC009}, 0xD000, 0x1C000},
      {{0xC089, 0xC009}, 0xE000, 0x1E000}, {{0xC082}, 0xD000, kNone},      {{0xC080}, 0xE000, kNone},
      {{}, 0xD000, kNone},             {{0xC007}, 0xC100, kNone},          {{0xC005, 0xC004}, 0x0300, 0x00300},
  };
  std::vector<uint8_t> before(kAPLWorkRAMSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Address) + " case " + std::to_string(&c - cases));
    APL_MapMemory();
    for (uint16_t a : c.Switches) Touch(a);
    std::memcpy(before.data(), WorkRAM, kAPLWorkRAMSize);
    Write(c.Address, static_cast<uint8_t>(before[c.Lands == kNone ? 0 : c.Lands] ^ 0xFF));
    int changed = kNone;
    for (uint32_t i = 0; i < kAPLWorkRAMSize; i++)
      if (WorkRAM[i] != before[i]) changed = static_cast<int>(i);
    EXPECT_EQ(changed, c.Lands);
  }
}

// The debugger's read of page $C0 gives what a read would and changes no
// switch: no strobe cleared, no language card or display switched, no
// speaker toggled, the map left as it is.
TEST_F(AppleIIMachine, DebugReadOfPageC0ChangesNothing) {
  Load();
  for (int i = 0; i < APL_SW_COUNT; i++) APLMap.Switch[i] = static_cast<uint8_t>(i * 5 + 3);
  APLMap.Switch[APL_SW_LC_READ] = 0;
  APL_BuildBankMap();
  uint8_t switches[APL_SW_COUNT];
  std::memcpy(switches, APLMap.Switch, sizeof(switches));
  const TBusHandler d0 = ReadHandlers[0xD0];
  std::vector<uint8_t> seen(256);
  for (uint32_t a = 0xC000; a <= 0xC0FF; a++) seen[a & 0xFF] = Bus_DebugRead(a);
  EXPECT_EQ(std::memcmp(switches, APLMap.Switch, sizeof(switches)), 0);
  EXPECT_EQ(ReadHandlers[0xD0], d0);
  EXPECT_EQ(seen[0x00], switches[APL_SW_KEYBOARD]);
  EXPECT_EQ(seen[0x10], switches[APL_SW_ANYKEY]);
  EXPECT_EQ(seen[0x13], switches[APL_SW_RAMRD]);
  EXPECT_EQ(seen[0x1F], switches[APL_SW_80COL]);
  EXPECT_EQ(seen[0x61], switches[APL_SW_BUTTON0]);
  for (uint8_t low : {0x20, 0x30, 0x50, 0x5F, 0x80, 0x8B}) EXPECT_EQ(seen[low], 0) << int(low);
  // Outside page $C0 the debug read is the read.
  EXPECT_EQ(Bus_DebugRead(0xD000), 0xD0);
}

TEST_F(AppleIIMachine, MissingFirmwareIsLoggedAndLeavesNothingOfAnotherMachine) {
  std::memset(PageWindow, 0xAA, sizeof(PageWindow));
  WorkRAM[0x1FFFF] = 0xAA;
  testing_support::LogCapture log;
  Load(false);
  int missing = 0;
  for (const auto& line : log.Lines())
    if (line.first == 12 && line.second.rfind("file not found: ", 0) == 0 &&
        (line.second.find("apple/cd.bin") != std::string::npos || line.second.find("apple/ef.bin") != std::string::npos))
      missing++;
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(Bus_DebugRead(0xE000), 0);
  EXPECT_EQ(Bus_DebugRead(0xFFFC), 0);
  EXPECT_EQ(Bus_DebugRead(0xC300), 0);
  EXPECT_EQ(WorkRAM[0x1FFFF], 0);
}

TEST_F(AppleIIMachine, StandInFirmwareRunsFromTheResetVector) {
  Load();
  APL_CPU_SyncInstruction();
  T6502Registers r;
  APL_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0xC380) << "reset vector at $FFFC";
  r = Next(6);  // LDX, TXS, SED, SEC, LDA #$09, ADC #$01
  EXPECT_EQ(r.A, 0x11) << "decimal: 09 + 01 + carry";
  EXPECT_TRUE(r.P & kFlagD);
  r = Next(10);
  EXPECT_FALSE(r.P & kFlagD);
  EXPECT_EQ(WorkRAM[0x00400], 0x11) << "main RAM";
  EXPECT_EQ(WorkRAM[0x10400], 0x22) << "auxiliary RAM, written with RAMWRT on";
  EXPECT_EQ(WorkRAM[0x0C000], 0x33) << "language-card bank 1";
  EXPECT_EQ(Bus_DebugRead(0xD000), 0x33);
  EXPECT_EQ(Bus_DebugRead(0x0400), 0x11);
  const uint16_t idle = r.PC;
  EXPECT_EQ(Next(3).PC, idle);

  std::vector<std::pair<std::string, uint32_t>> blocks;
  for (TStateBlock* b = State_BlockList(); b; b = b->Next) blocks.emplace_back(std::string(b->Tag, 4), b->Size);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"BPS3", 38}, {"MMU1", 34}, {"CPU1", 7}, {"PPU1", 1}, {"WRAM", 131072}};
  EXPECT_EQ(blocks, expected);
}

TEST_F(AppleIIMachine, StateRoundTripRestoresRegistersMemoryAndMap) {
  Load();
  APL_CPU_SyncInstruction();
  const T6502Registers saved = Next(15);  // up to STA $D000
  ASSERT_TRUE(State_SaveFile(ImageName));
  Next(2);
  Touch(0xC081);  // firmware at $D000
  Touch(0xC003);  // RAMRD on
  WorkRAM[0x0400] = 0;
  ASSERT_TRUE(State_LoadFile(ImageName));
  APL_CPU_SyncInstruction();
  T6502Registers r;
  APL_CPU_GetRegisters(r);
  EXPECT_TRUE(SameRegisters(r, saved)) << std::hex << r.PC;
  EXPECT_EQ(APLMap.Switch[APL_SW_RAMRD], 0);
  EXPECT_EQ(Bus_DebugRead(0x0400), 0x11) << "main RAM read again, and restored";
  EXPECT_EQ(Bus_DebugRead(0xD000), 0x33) << "language-card RAM bank 1 mapped again";
  r = Next();  // CLD
  EXPECT_FALSE(r.P & kFlagD);
}

}  // namespace
