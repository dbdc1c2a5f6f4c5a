// The Master System's trace writer and breakpoint stop on a short program
// run by the "SMS-CPU" module.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "sega/sms/sms_cpu.h"
#include "tests/support/test_support.h"

namespace {

// 64 KiB of RAM mapped for reads and writes on every page, so LD (HL),A stores into Ram[$C000].
uint8_t Ram[0x10000];
void RamRead(uint32_t a) { DataBus = Ram[a & 0xFFFF]; }
void RamWrite(uint32_t a) { Ram[a & 0xFFFF] = DataBus; }

class SMSTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    // JP $0000 makes the program loop, so the fifth trace line starts at 0000 again.
    const uint8_t program[] = {0x21, 0x00, 0xC0,  // 0000 LD HL,$C000
                               0x77,              // 0003 LD (HL),A
                               0x3A, 0x10, 0xC0,  // 0004 LD A,($C010)
                               0xC3, 0x00, 0x00}; // 0007 JP $0000
    // Zeroed, so LD A,($C010) loads 0 and the jp line shows af:00ff.
    std::memset(Ram, 0, sizeof(Ram));
    std::memcpy(Ram, program, sizeof(program));
    GamePak_Dismantle();
    Bus_ResetHandlers();
    Bus_SetHandlers(0, 255, RamRead, RamWrite);
    // The breakpoint test measures its stop time from this zero.
    SchedTime = 0;
    Sym_Clear();
    Brk_Clear();
    testing_support::SelectMachine(sysSMS);
    Chip_Attach(SMSCPUChip);
  }
  // Hooks are reinstalled once with the Master System still selected and once after deselecting
  // it.
  void TearDown() override {
    Dbg_CloseTraceFile();
    TraceEnabled = 0;
    TraceFirstCPU = false;
    Brk_Clear();
    Dbg_InstallTraceHooks();
    Sym_Clear();
    GamePak_Dismantle();
    testing_support::SelectMachine(sysNone);
    Dbg_InstallTraceHooks();
  }
};

TEST_F(SMSTrace, LinesWithAndWithoutASymbol) {
  Sym_Add(0xC000, 0xFFFFFF, 0, TShortStr("WorkAreaStart"));
  Sym_Activate(0);
  const std::string path = testing::TempDir() + "trace_sms.txt";
  ASSERT_TRUE(Dbg_OpenTraceFile(path));
  Dbg_InstallTraceHooks();
  ASSERT_EQ(SMS_TraceHook, TraceSMS);
  // The Z80 T-states of the four instructions (10, 7, 13, 10), plus 2 that reach into the next
  // fetch at $0000, where the fifth line is written.
  for (int i = 0; i < 10 + 7 + 13 + 10 + 2; i++) Sched_RunNext();
  Dbg_CloseTraceFile();
  const std::vector<std::string> lines = testing_support::ReadLines(path);
  ASSERT_EQ(lines.size(), 5u);
  // The effective address from column 29: the symbol's first 8 characters,
  // else 4 hex digits; the registers from column 41.
  EXPECT_EQ(lines[0], "0000 ld      hl, $c000                  af:ffff bc:ffff de:ffff hl:ffff sp:ffff");
  // The registers are those before the line's instruction: hl is already $c000, and the name is
  // cut to 8 characters.
  EXPECT_EQ(lines[1], "0003 ld      (hl), a        [WorkArea]  af:ffff bc:ffff de:ffff hl:c000 sp:ffff");
  EXPECT_EQ(lines[2], "0004 ld      a, ($c010)     [c010]      af:ffff bc:ffff de:ffff hl:c000 sp:ffff");
  EXPECT_EQ(lines[3], "0007 jp      $0000                      af:00ff bc:ffff de:ffff hl:c000 sp:ffff");
  EXPECT_EQ(lines[4].substr(0, 4), "0000");
}

TEST_F(SMSTrace, ABreakpointStopsAtTheInstructionsFetch) {
  ASSERT_GE(Brk_Add(0x0004, 0, 0), 0);
  Dbg_InstallTraceHooks();
  ASSERT_EQ(SMS_TraceHook, Brk_CheckMain);
  BreakpointHit = false;
  // Large, so Sched_Run returns because of the stop and not because the budget ran out.
  CycleBudget = 100000;
  Sched_Run();
  EXPECT_TRUE(BreakpointHit);
  EXPECT_EQ(BreakpointHitAddress, 0x0004u);
  // The first two instructions take 10 + 7 T-states, and 2 more reach into the fetch at $0004; at
  // 15 each, that is 285.
  EXPECT_EQ(SchedTime, (10u + 7u + 2u) * 15) << "stopped in T2 of the fetch at $0004";
  // A keeps the ff that the trace shows before the load.
  EXPECT_EQ(SMSCPU.A, 0xFF) << "LD A,($C010) has not run";
}

}  // namespace
