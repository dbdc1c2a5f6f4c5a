// The placeholder machines and components: each module's name, what it
// attaches and the state blocks it registers when something attaches it
// (nothing in the program does), and the Nintendo DS load attaching none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/chip.h"
#include "frame/state.h"
#include "systems/ibmpc/ibm_colour.h"
#include "systems/ibmpc/ibm_fdd.h"
#include "systems/stubs/amiga_st.h"
#include "systems/stubs/nds.h"
#include "tests/systems/stepped/stepped_fixture.h"

namespace {

using namespace steppedtest;
using TBlocks = std::vector<std::pair<std::string, uint32_t>>;

std::vector<std::string> Modules() {
  std::vector<std::string> names;
  for (TChipRecord* c = Chip_ActiveList(); c; c = c->Next)
    names.insert(names.begin(), std::string(c->Name, strnlen(c->Name, 16)));
  return names;
}

TBlocks Blocks() {
  TBlocks blocks;
  for (TStateBlock* b = State_BlockList()->Next; b; b = b->Next) blocks.emplace_back(std::string(b->Tag, 4), b->Size);
  return blocks;
}

TEST(Placeholders, RecordsAndBlocks) {
  struct Case {
    TChipRecord* Record;
    std::vector<std::string> Attached;
    TBlocks Blocks;
  } cases[] = {
      {&NDSMachine, {"NDS-EMU", "NDS-CPU", "NDS-PPU", "NDS-APU"}, {{"CPU1", 4}}},
      {&AmigaMachine, {"AMI-EMU", "AMI-CPU", "AMI-PPU"}, {{"CPU1", 4}, {"PPU1", 1}}},
      {&AtariSTMachine, {"STE-EMU", "STE-CPU", "STE-PPU"}, {{"CPU1", 4}, {"PPU1", 1}}},
      {&IBMFDDChip, {"IBM-FDD"}, {{"8272", 4}}},
      {&IBMColourChips[0], {"IBM-CGA"}, {{"CGA1", 4}}},
      {&IBMColourChips[1], {"IBM-EGA"}, {{"EGA1", 4}}},
      {&IBMColourChips[2], {"IBM-VGA"}, {{"VGA1", 4}}},
      {&IBMColourChips[3], {"IBM-MCGA"}, {{"MCGA", 4}}},
      {&IBMColourChips[4], {"IBM-XGA"}, {{"XGA1", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Attached[0]);
    GamePak_Dismantle();
    Chip_Attach(*c.Record);
    EXPECT_EQ(Modules(), c.Attached);
    EXPECT_EQ(Blocks(), c.Blocks);
  }
  GamePak_Dismantle();
}

// The processor placeholders set the debugger's read: the Amiga's through
// the handler entry of the address's bank, the Atari ST's gives nothing.
TEST(Placeholders, ProcessorDebugReads) {
  GamePak_Dismantle();
  AmigaState.CPUBlock[0] = 0x12;
  AMI_TraceHook = nullptr;
  Chip_Attach(AmigaMachine);
  EXPECT_EQ(AmigaState.CPUBlock[0], 0) << "cleared at attach";
  EXPECT_EQ(AMI_TraceHook, Dbg_NoTrace);
  const TBusHandler saved = ReadHandlers[0x12];
  static uint32_t seen;
  ReadHandlers[0x12] = [](uint32_t address) {
    seen = address;
    DataBus = 0x9C;
  };
  EXPECT_EQ(Bus_DebugRead(0x123456), 0x9C);
  EXPECT_EQ(seen, 0x3456u) << "the 16-bit address";
  ReadHandlers[0x12] = saved;
  GamePak_Dismantle();
  Chip_Attach(AtariSTMachine);
  EXPECT_EQ(Bus_DebugRead(0x123456), 0);
  EXPECT_EQ(STE_TraceHook, Dbg_NoTrace);
  GamePak_Dismantle();
}

TEST(Placeholders, NintendoDSLoadAttachesNothing) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadImage(temp, "game.nds", std::vector<uint8_t>(0x400, 0)));
  EXPECT_EQ(CurrentSystem, sysNDS);
  EXPECT_TRUE(Modules().empty());
}

}  // namespace
