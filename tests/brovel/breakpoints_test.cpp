// The execution breakpoint table: adding, finding, removing, disabling,
// the address text, and the copy the list window puts back on Cancel.
#include "brovel/core/breakpoints.h"

#include <cstring>

#include <gtest/gtest.h>

namespace brovel_test {
namespace {

using namespace brovel;

// The table is one global, so it is reset both before and after each test to keep entries from
// passing between tests.
struct BrovelBreakpoints : ::testing::Test {
  void SetUp() override { BreakpointTable = TBreakpointTable{}; }
  void TearDown() override { BreakpointTable = TBreakpointTable{}; }
  // What an adder does: look the address up, then add it enabled.
  static bool Add(uint32_t address) { return Debug_FindBreakpoint(address) < 0 && Debug_AddBreakpoint(address); }
};

TEST_F(BrovelBreakpoints, TypedHexAddsAnEnabledEntry) {
  EXPECT_EQ(Breakpoints_ParseHex(TShortStr("8000")), 0x8000u);
  EXPECT_TRUE(Add(Breakpoints_ParseHex(TShortStr("8000"))));
  // Entries are stored as plain 24-bit addresses with no flag bits set.
  EXPECT_EQ(BreakpointTable.Count, 1u);
  EXPECT_EQ(BreakpointTable.Entries[0], 0x008000u);
  EXPECT_EQ(Debug_FindBreakpoint(0x008000), 0);
  EXPECT_TRUE(Debug_BreakpointAt(0x008000));
  EXPECT_FALSE(Debug_BreakpointAt(0x018000));
}

TEST_F(BrovelBreakpoints, HexDigitsInEitherCaseAndOtherCharactersAsTheFieldReadsThem) {
  EXPECT_EQ(Breakpoints_ParseHex(TShortStr("7eFfA0")), 0x7EFFA0u);
  EXPECT_EQ(Breakpoints_ParseHex(TShortStr("7EffA0")), 0x7EFFA0u);
  EXPECT_EQ(Breakpoints_ParseHex(TShortStr("")), 0u);
  // Not digits: code - $30, less 7 from 10 up, low four bits ("G" -> 0, "z" -> 3).
  EXPECT_EQ(Breakpoints_ParseHex(TShortStr("1G")), 0x10u);
  EXPECT_EQ(Breakpoints_ParseHex(TShortStr("z")), 0x3u);
}

TEST_F(BrovelBreakpoints, ADisabledEntryStillExistsAndNeverMatches) {
  Add(0x00C000);
  // The disabled flag is ORed into the entry, which stays in the table.
  BreakpointTable.Entries[0] |= kBreakpointDisabled;
  EXPECT_EQ(Debug_FindBreakpoint(0x00C000), 1) << "present: an add reports it exists";
  EXPECT_FALSE(Add(0x00C000));
  EXPECT_EQ(BreakpointTable.Count, 1u);
  EXPECT_FALSE(Debug_BreakpointAt(0x00C000));
}

TEST_F(BrovelBreakpoints, RemovingTheMiddleEntryKeepsTheOthersInOrder) {
  Add(0x008000);
  Add(0x7E1234);
  Add(0xC00010);
  // Removing the middle entry moves the later one down, so the remaining entries keep their order.
  Debug_DeleteBreakpoint(0x7E1234);
  ASSERT_EQ(BreakpointTable.Count, 2u);
  EXPECT_EQ(BreakpointTable.Entries[0], 0x008000u);
  EXPECT_EQ(BreakpointTable.Entries[1], 0xC00010u);
  Debug_DeleteBreakpoint(0x123456);  // absent: nothing happens
  EXPECT_EQ(BreakpointTable.Count, 2u);
  EXPECT_EQ(Debug_FindBreakpoint(0x7E1234), -1);
}

TEST_F(BrovelBreakpoints, DisablingEveryEntryKeepsThemAll) {
  for (uint32_t a : {0x008000u, 0x008010u, 0x808000u}) Add(a);
  for (uint32_t i = 0; i < BreakpointTable.Count; i++) BreakpointTable.Entries[i] |= kBreakpointDisabled;
  EXPECT_EQ(BreakpointTable.Count, 3u);
  for (uint32_t a : {0x008000u, 0x008010u, 0x808000u}) {
    EXPECT_FALSE(Debug_BreakpointAt(a));
    EXPECT_EQ(Debug_FindBreakpoint(a), 1);
  }
}

TEST_F(BrovelBreakpoints, ACopyPutBackUndoesEveryChange) {
  Add(0x008000);
  Add(0x009000);
  // The table is a plain value, so an assignment copies it and another puts it back, byte for byte
  // as the memcmp checks.
  const TBreakpointTable saved = BreakpointTable;
  Debug_DeleteBreakpoint(0x008000);
  Add(0x00A000);
  BreakpointTable.Entries[0] |= kBreakpointDisabled;
  BreakpointTable = saved;
  EXPECT_EQ(std::memcmp(&BreakpointTable, &saved, sizeof(saved)), 0);
  EXPECT_TRUE(Debug_BreakpointAt(0x008000));
}

TEST_F(BrovelBreakpoints, TheThirtyThirdAddDoesNothing) {
  // The capacity's worth of distinct adds all succeed and fill the table.
  for (uint32_t i = 0; i < kBreakpointCapacity; i++) EXPECT_TRUE(Add(0x008000 + i));
  const TBreakpointTable full = BreakpointTable;
  // Once the table is full, another add returns false and changes no byte of the table.
  EXPECT_FALSE(Add(0x00FFFF));
  EXPECT_EQ(std::memcmp(&BreakpointTable, &full, sizeof(full)), 0);
}

}  // namespace
}  // namespace brovel_test
