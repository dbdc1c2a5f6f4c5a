// The watchpoint table: finding an address's attributes, appending up to
// the capacity, and storing an entry for an address that already has one.
#include "brovel/core/watchpoints.h"

#include <gtest/gtest.h>

namespace brovel_test {
namespace {

using namespace brovel;

// The table is global. It is emptied before and after each test so that no entries carry from one
// test to the next.
struct BrovelWatchpoints : ::testing::Test {
  void SetUp() override { WatchpointTable = TWatchpointTable{}; }
  void TearDown() override { WatchpointTable = TWatchpointTable{}; }
};

TEST_F(BrovelWatchpoints, FindGivesTheAttributeBitsOfTheFirstEntryForTheAddress) {
  // -1 means no entry for the address.
  EXPECT_EQ(Watchpoint_Find(0x7E0010), -1);
  EXPECT_TRUE(Watchpoint_Add(0x7E0010 | kWatchRead | kWatchTrace));
  EXPECT_TRUE(Watchpoint_Add(0x000010));
  // Find returns only the attribute bits, here kWatchRead and kWatchTrace together, 6. The address
  // bits are not included.
  EXPECT_EQ(Watchpoint_Find(0x7E0010), 6);
  EXPECT_EQ(Watchpoint_Find(0x000010), 0) << "an entry without attributes is still there";
  EXPECT_EQ(Watchpoint_Find(0x7F0010), -1) << "the bank is part of the address";
}

// Store replaces the entry whose address matches and appends otherwise. Two stores of $008000
// leave one entry holding the latest bits.
TEST_F(BrovelWatchpoints, StoreRewritesAnAddressInPlaceAndAppendsANewOne) {
  Watchpoint_Store(0x008000);
  Watchpoint_Store(0x008001 | kWatchWrite);
  Watchpoint_Store(0x008000 | kWatchRead);
  ASSERT_EQ(WatchpointTable.Count, 2u);
  EXPECT_EQ(WatchpointTable.Entries[0], 0x008000u | kWatchRead);
  EXPECT_EQ(WatchpointTable.Entries[1], 0x008001u | kWatchWrite);
}

TEST_F(BrovelWatchpoints, AFullTableRefusesNewAddressesAndStillRewritesItsOwn) {
  // Fills the table to its capacity with distinct addresses.
  for (uint32_t i = 0; i < kWatchpointCapacity; i++) ASSERT_TRUE(Watchpoint_Add(0x010000 + i));
  EXPECT_FALSE(Watchpoint_Add(0x020000));
  // Store of a new address in a full table drops it silently.
  Watchpoint_Store(0x020000);
  EXPECT_EQ(WatchpointTable.Count, kWatchpointCapacity);
  EXPECT_EQ(Watchpoint_Find(0x020000), -1);
  // An address already in the table is still rewritten, here with kWatchTrace, which reads back as
  // 4.
  Watchpoint_Store(0x0100FF | kWatchTrace);
  EXPECT_EQ(Watchpoint_Find(0x0100FF), 4);
  EXPECT_EQ(WatchpointTable.Count, kWatchpointCapacity);
}

}  // namespace
}  // namespace brovel_test
