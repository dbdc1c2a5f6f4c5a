// The Mega Drive's trace writer on a short program.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sega/smd/smd.h"
#include "sega/smd/smd_cpu.h"
#include "tests/support/test_support.h"

namespace {

// A 1 KiB image that the whole bus mirrors: RomRead masks the address to 10 bits, so a read at
// $0200 or $10200 both give Rom[0x200].
uint8_t Rom[0x400];
void RomRead(uint32_t a) { DataBus = Rom[a & 0x3FF]; }

TEST(SMDTrace, LinesOfAShortProgram) {
  const uint8_t program[] = {0x70, 0x05,   // MOVEQ #5,D0
                             0x4E, 0x71,   // NOP
                             0x60, 0xFE};  // BRA *
  // The 68000 reset vectors, read big-endian: stack pointer $00FFFE00 and start address $00000200,
  // which the first register block shows as SP and PC.
  Rom[0] = 0x00; Rom[1] = 0xFF; Rom[2] = 0xFE; Rom[3] = 0x00;  // SSP
  Rom[4] = 0x00; Rom[5] = 0x00; Rom[6] = 0x02; Rom[7] = 0x00;  // PC
  for (size_t i = 0; i < sizeof(program); i++) Rom[0x200 + i] = program[i];
  // The shared chip, scheduler, state and bus tables are emptied first, so only the processor
  // attached below runs in the 200 events.
  Chip_DetachAll();
  Sched_Clear();
  State_ClearBlocks();
  Bus_ResetHandlers();
  Bus_SetHandlers(0, 255, RomRead, nullptr);
  testing_support::SelectMachine(sysSMD);
  Chip_Attach(SMDCPUChip);
  const std::string path = testing::TempDir() + "trace_smd.txt";
  ASSERT_TRUE(Dbg_OpenTraceFile(path));
  // Set directly rather than through Dbg_InstallTraceHooks, and put back before the machine is
  // deselected.
  SMD_TraceHook = TraceSMD;
  for (int i = 0; i < 200; i++) Sched_RunNext();
  Dbg_CloseTraceFile();
  SMD_TraceHook = Dbg_NoTrace;
  Chip_DetachAll();
  testing_support::SelectMachine(sysNone);
  std::vector<std::string> lines = testing_support::ReadLines(path);
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "D0:ffffffff D1:ffffffff D2:ffffffff D3:ffffffff PC:00000200");
  EXPECT_EQ(lines[2], "D4:ffffffff D5:ffffffff D6:ffffffff D7:ffffffff SP:00fffe00");
  EXPECT_EQ(lines[3], "A0:ffffffff A1:ffffffff A2:ffffffff A3:ffffffff SR:2700");
  EXPECT_EQ(lines[4], "A4:ffffffff A5:ffffffff A6:ffffffff A7:ffffffff");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "00000200 moveq   #$05, d0");
  EXPECT_EQ(lines[8], "D0:00000005 D1:ffffffff D2:ffffffff D3:ffffffff PC:00000202");
  EXPECT_EQ(lines[13], "00000202 nop");
}

}  // namespace
