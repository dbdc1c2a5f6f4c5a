/*
 * Tests the event scheduler, which keeps pending events in a list ordered by due time and runs
 * them as the clock reaches them, and the chip registry, whose attach, reset and detach hooks are
 * logged in order. Events, chips and logs are globals shared by every test, so each test clears
 * the list or detaches all chips first.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/chip.h"
#include "frame/sched.h"

namespace {
std::vector<std::string> order;
TSchedEvent evA, evB, evC;
void RunA() { order.push_back("A"); }
void RunB() { order.push_back("B"); }
void RunC() { order.push_back("C"); }

class SchedTest : public ::testing::Test {
 protected:
  // Sched_Clear comes first because the events are globals that an earlier test may have left
  // linked; each event then gets a delay of 10.
  void SetUp() override {
    Sched_Clear();
    SchedTime = 0;
    order.clear();
    Sched_SetupEvent(evA, "A", 10, RunA);
    Sched_SetupEvent(evB, "B", 10, RunB);
    Sched_SetupEvent(evC, "C", 10, RunC);
  }
  void RunAll() {
    while (EventList) Sched_RunNext();
  }
};
}  // namespace

TEST_F(SchedTest, EqualDueRunsInInsertionOrder) {
  Sched_AddEvent(evB);
  Sched_AddEvent(evA);
  Sched_AddEvent(evC);
  RunAll();
  // All three fall due at 0 + 10, so the tie keeps the order they were added in, and the clock
  // stops at 10.
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(SchedTime, 10u);
}

TEST_F(SchedTest, DelayZeroRunsAfterEventsDueNow) {
  evA.Delay = 0;
  SchedTime = 50;
  evB.Delay = 0;
  Sched_AddEvent(evB);
  Sched_AddEvent(evA);
  RunAll();
  // Both fall due at 50; B, added first, still runs first.
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
}

TEST_F(SchedTest, RebaseAndWrap) {
  SchedTime = 1000;
  evA.Delay = 0;
  evB.Delay = 500;
  Sched_AddEvent(evA);
  Sched_AddEvent(evB);
  Sched_Rebase();
  EXPECT_EQ(SchedTime, 0u);
  // Rebase moves the clock and every due back by the same amount: 1000 becomes 0 and 1500 becomes
  // 500.
  EXPECT_EQ(evA.Due, 0u);
  EXPECT_EQ(evB.Due, 500u);

  Sched_Clear();
  SchedTime = 0xFFFFFF00u;
  evA.Delay = 0x200;  // wraps to 0x100
  evB.Delay = 0x10;
  Sched_AddEvent(evB);
  Sched_AddEvent(evA);
  // 0xFFFFFF00 + 0x200 overflows 32 bits to 0x100, while B's due is 0xFFFFFF10; A heads the list
  // because its stored due is the smaller value.
  EXPECT_EQ(evA.Due, 0x100u);
  EXPECT_EQ(EventList, &evA);
}

TEST_F(SchedTest, CancelAndRunStopsAtBudget) {
  Sched_AddEvent(evA);
  Sched_AddEvent(evB);
  Sched_CancelEvent(evA);
  Sched_CancelEvent(evA);  // not pending: nothing happens
  EXPECT_FALSE(Sched_IsPending(evA));
  EXPECT_TRUE(Sched_IsPending(evB));

  // Static so the lambda can reach it without a capture.
  static int steps;
  steps = 0;
  Sched_SetupEvent(CPUEvent, "CPU", 3, [] {
    steps++;
    CycleBudget--;
    Sched_InsertEvent(&CPUEvent);
  });
  Sched_Clear();
  Sched_AddEvent(CPUEvent);
  CycleBudget = 5;
  Sched_Run();
  // Each run of the hook uses one unit of budget and reinserts the event, so a budget of 5 gives
  // exactly 5 steps.
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(CycleBudget, 0);
  // An empty list ends the run instead of crashing.
  Sched_Clear();
  CycleBudget = 3;
  Sched_Run();
  // With nothing pending, the run still leaves the budget at zero.
  EXPECT_EQ(CycleBudget, 0);
}

namespace {
std::vector<std::string> hooks;
TChipRecord chipA, chipB, chipC;
bool listEmptyInDetach = true;
void Note(const char* s) {
  hooks.push_back(s);
  // The flag stays true only if the active list was already empty whenever a detach hook ran.
  if (s[0] == 'd' && Chip_ActiveList() != nullptr) listEmptyInDetach = false;
}
}  // namespace

TEST(ChipRegistry, AttachDetachResetOrder) {
  Chip_DetachAll();
  hooks.clear();
  chipA = Chip_Record("Chip A", [] { Note("aA"); }, [] { Note("dA"); }, [] { Note("rA"); });
  chipB = Chip_Record("Chip B", [] { Note("aB"); }, [] { Note("dB"); }, [] { Note("rB"); });
  chipC = Chip_Record("A name longer than sixteen", [] { Note("aC"); }, [] { Note("dC"); });
  EXPECT_EQ(std::string(chipC.Name, 16), "A name longer th");
  Chip_Attach(chipA);
  Chip_Attach(chipB);
  Chip_Attach(chipC);
  Chip_Attach(chipA);  // already linked: hooks run again, list unchanged
  EXPECT_EQ(Chip_ActiveList(), &chipC);
  // Attach runs the attach hook and then the reset hook (chip C has none); the newest chip heads
  // the list, and attaching A again reruns its hooks.
  EXPECT_EQ(hooks, (std::vector<std::string>{"aA", "rA", "aB", "rB", "aC", "aA", "rA"}));
  hooks.clear();
  Chip_ResetAll();
  // Reset and detach both run in attach order, A first, not from the head of the list.
  EXPECT_EQ(hooks, (std::vector<std::string>{"rA", "rB"}));
  hooks.clear();
  Chip_DetachAll();
  EXPECT_EQ(hooks, (std::vector<std::string>{"dA", "dB", "dC"}));
  EXPECT_TRUE(listEmptyInDetach);
  EXPECT_EQ(Chip_ActiveList(), nullptr);
}

namespace {
void NoteBuilt() { hooks.push_back("aD"); }
// constinit shows Chip_Record can build a record at compile time; hooks left out become
// Chip_NoHook, and names are cut to 16 characters.
constinit TChipRecord chipD = Chip_Record("Built at compile", NoteBuilt);
constinit TChipRecord chipE = Chip_Record("Seventeen chars!!");
}  // namespace

TEST(ChipRegistry, RecordsBuiltAtCompileTime) {
  EXPECT_EQ(std::string(chipD.Name, 16), "Built at compile");
  EXPECT_EQ(std::string(chipE.Name, 16), "Seventeen chars!");
  EXPECT_EQ(chipD.Detach, Chip_NoHook);
  EXPECT_EQ(chipE.Attach, Chip_NoHook);
  Chip_DetachAll();
  hooks.clear();
  Chip_Attach(chipD);
  EXPECT_EQ(hooks, std::vector<std::string>{"aD"});
  Chip_DetachAll();
}
