// The board table and the memory map each board's set-up builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "sfc/pcb.h"
#include "sfc/sfc_bus.h"

namespace {

// Copies the name into a zero-filled 16-byte buffer and cuts it at 16 characters, so PCB_Find
// always gets a fixed-width name whose unused tail is zeros. For example, "1A3B" becomes its four
// letters followed by twelve zero bytes.
bool Find(const char* name, uint8_t prefix, TBoardRecord& out) {
  char name16[16] = {};
  std::memcpy(name16, name, std::min<size_t>(std::strlen(name), 16));
  return PCB_Find(name16, prefix, out);
}

// Checks the row count and the rows at both ends of the table, then reads one record's fields back
// through a lookup.
TEST(BoardTable, Contents) {
  EXPECT_EQ(PCBCount, 179);
  EXPECT_EQ(std::string(PCBTable[0].Name), "RROM");
  EXPECT_EQ(PCBTable[0].Prefix, PCB_PREFIX_HVC);
  EXPECT_EQ(std::string(PCBTable[79].Name), "1A0N");  // the first Super Famicom row
  EXPECT_EQ(std::string(PCBTable[178].Name), "K-PE1-945");

  TBoardRecord r{};
  ASSERT_TRUE(Find("1A3B", PCB_PREFIX_SHVC, r));
  EXPECT_EQ(r.Code, 7);
  EXPECT_EQ(r.Year, 1990);
  EXPECT_EQ(r.Number, 22538);
  EXPECT_EQ(r.WindowMask, 0x0002);
  // Only the first four bytes are given and the rest start at zero, so comparing all 14 bytes also
  // checks that the last ten parts of 1A3B are zero.
  const uint8_t parts[14] = {6, 7, 17, 1};
  EXPECT_EQ(std::memcmp(r.Parts, parts, 14), 0);

  ASSERT_TRUE(Find("SNROM", PCB_PREFIX_NES, r));
  EXPECT_EQ(r.Code, 156);
  EXPECT_EQ(r.WindowMask, 0x0010);
  // This board has a nonzero value in the last part slot (index 13), so this checks that the
  // record's parts array is read to its end.
  ASSERT_TRUE(Find("8PV5B", PCB_PREFIX_SHVC, r));
  EXPECT_EQ(r.Parts[13], 1);
  EXPECT_EQ(r.WindowMask, 0x0100);
}

// One name can be found under several prefixes (1A3B under SHVC, MAXI, EA and WEI) and still be
// missing under another (BSC). K-PE1-945 is found only with PCB_PREFIX_NONE. A shortened name
// ("1A3") and the empty string are never found.
TEST(BoardTable, Lookups) {
  struct Case {
    const char* Name;
    uint8_t Prefix;
    bool Found;
    uint8_t Code;
  } cases[] = {
      {"1A3B", PCB_PREFIX_SHVC, true, 7},  {"1A3B", PCB_PREFIX_MAXI, true, 7},
      {"1A3B", PCB_PREFIX_EA, true, 7},    {"1A3B", PCB_PREFIX_WEI, true, 7},
      {"1A3B", PCB_PREFIX_BSC, false, 0},  {"1C0N5S", PCB_PREFIX_SNSP, true, 32},
      {"1C0N5S", PCB_PREFIX_SHVC, true, 32}, {"K-PE1-945", PCB_PREFIX_NONE, true, 117},
      {"K-PE1-945", PCB_PREFIX_SHVC, false, 0}, {"N", PCB_PREFIX_SGB, true, 101},
      {"NROM-256K", PCB_PREFIX_HVC, true, 127}, {"1A3", PCB_PREFIX_SHVC, false, 0},
      {"", PCB_PREFIX_SHVC, false, 0},
  };
  for (const Case& c : cases) {
    TBoardRecord r;
    // Filling the record with 0xCC before each lookup makes an untouched output visible: after a
    // failed lookup, Code must still read 0xCC.
    std::memset(&r, 0xCC, sizeof(r));
    EXPECT_EQ(Find(c.Name, c.Prefix, r), c.Found) << c.Name << " " << int(c.Prefix);
    if (c.Found)
      EXPECT_EQ(r.Code, c.Code) << c.Name;
    else
      EXPECT_EQ(r.Code, 0xCC) << c.Name;  // the output is left alone
  }
  // Trailing bytes count: a name padded with other than zeros is another name.
  char padded[16] = {'1', 'A', '3', 'B', ' '};
  TBoardRecord r;
  EXPECT_FALSE(PCB_Find(padded, PCB_PREFIX_SHVC, r));
}

// Prefix codes 0 to 12 map to fixed texts. Codes 0 and 12 and the out-of-range 255 all give the
// empty string.
TEST(BoardTable, PrefixTextsAndTheFullTable) {
  const char* texts[] = {"", "HVC", "NES", "SHVC", "SNSP", "BSC", "SA1", "SGB", "EA", "MAXI", "MJSC", "WEI", ""};
  for (int i = 0; i < 13; i++) EXPECT_STREQ(PCB_PrefixText(static_cast<uint8_t>(i)), texts[i]);
  EXPECT_STREQ(PCB_PrefixText(255), "");
  // Attribute 4 gives 0x0010, the same window-mask bit that the SNROM record carries.
  EXPECT_EQ(PCB_AttrValue(4), 0x0010);

  // Appends rows from 179 up to 254, one at a time; each call returns the index the new row took.
  for (int i = PCBCount; i < 255; i++) EXPECT_EQ(PCB_Add(1, "X", 3, 0), i);
  EXPECT_EQ(PCBCount, 255);
  // The table is full at 255 rows: a further add returns 255 and the count does not grow.
  EXPECT_EQ(PCB_Add(1, "Y", 3, 0), 255);
  EXPECT_EQ(PCBCount, 255);
  // Rebuilding the table brings back the 179 stock rows, so tests that run later see the normal
  // table.
  PCB_BuildTable();
  EXPECT_EQ(PCBCount, 179);
}

// The access class that a probed bus read must report. ROM and NONE also check the byte that comes
// back.
enum ProbeKind { ROM, SRAM, NONE, PORT };
struct Probe {
  uint32_t Address;
  ProbeKind Kind;
  // The expected byte for a ROM probe: SetUp makes each ROM byte equal to its 32 KiB page number.
  uint8_t Page = 0;
};
struct BoardCase {
  uint8_t Code;
  uint8_t Revision;
  int32_t SRAMBytes;  // 1: none set
  std::vector<Probe> Probes;
  // Chip names that must be in the active chip list after the board is set up.
  std::vector<const char*> Modules;
};

// Walks the linked list of active chips and compares at most 16 characters of each name.
bool IsAttached(const char* name) {
  for (TChipRecord* c = Chip_ActiveList(); c; c = c->Next)
    if (std::strncmp(c->Name, name, 16) == 0) return true;
  return false;
}

class BoardSetup : public ::testing::TestWithParam<BoardCase> {
 protected:
  void SetUp() override {
    // Each byte of the 8 MiB image holds its offset shifted right by 15, so a ROM read shows which
    // 32 KiB page the board mapped there. For example, offset 0x010000 reads 2, and the last
    // offset 0x7FFFFF reads 255.
    for (uint32_t i = 0; i < 0x800000; i++) RomArena[i] = static_cast<uint8_t>(i >> 15);
    CartImage.Data = RomArena;
    CartImage.Size = 0x800000;
    CartImage.Mask = 0x7FFFFF;
    // Removes the previous cart, bus handlers and SRAM, and switches the RAM file off. This way
    // each case starts from an empty map, and the RAMFile check only sees what PCB_Setup turned
    // on.
    GamePak_Dismantle();
    Bus_ResetHandlers();
    SRAM_Reset();
    RAMFile.Enabled = false;
  }
  // Detaching the chips stops a later case's module check from passing because of chips left over
  // from an earlier case.
  void TearDown() override { Chip_DetachAll(); }
};

TEST_P(BoardSetup, MapsAsTheBoard) {
  const BoardCase& c = GetParam();
  PCB_Setup(c.Code, c.Revision);
  EXPECT_EQ(SRAMSize, c.SRAMBytes);
  // The RAM file is turned on exactly when the board has SRAM and its code is not 32, 33 or 34.
  EXPECT_EQ(RAMFile.Enabled, c.SRAMBytes > 1 && c.Code != 32 && c.Code != 33 && c.Code != 34);
  for (const Probe& p : c.Probes) {
    // Splits the address into the bank (bits 16-23) and a 16-bit offset; for example, 0x708000
    // becomes bank 0x70, offset 0x8000. The open-bus value 0xEE passes through unchanged when no
    // handler answers, which is what a NONE probe checks.
    uint8_t v = SFC_BusReadUntimed(static_cast<uint8_t>(p.Address >> 16), static_cast<uint16_t>(p.Address), 0xEE);
    switch (p.Kind) {
      case ROM:
        EXPECT_EQ(AccessClass, SFC_CLASS_ROM) << std::hex << p.Address;
        EXPECT_EQ(v, p.Page) << std::hex << p.Address;
        break;
      case SRAM: EXPECT_EQ(AccessClass, SFC_CLASS_SRAM) << std::hex << p.Address; break;
      case PORT: EXPECT_EQ(AccessClass, SFC_CLASS_PORT) << std::hex << p.Address; break;
      case NONE:
        EXPECT_EQ(AccessClass, SFC_CLASS_NONE) << std::hex << p.Address;
        EXPECT_EQ(v, 0xEE) << std::hex << p.Address;
        break;
    }
  }
  for (const char* m : c.Modules) EXPECT_TRUE(IsAttached(m)) << m;
}

// One row per board code and revision. Code 7 is mapped differently for revision 0x10, which has
// SRAM at 0x708000, and revision 0x20, which puts ROM page 112 there.
const BoardCase kBoards[] = {
    {1, 0, 1, {{0x008000, ROM, 0}, {0x400000, ROM, 64}, {0xC10000, ROM, 65}, {0x000000, NONE}}, {}},
    {5, 0, 2048, {{0x008000, ROM, 0}, {0x208000, NONE}, {0x700000, SRAM}, {0x708000, SRAM}}, {}},
    {7, 0x10, 8192, {{0x1F8000, ROM, 31}, {0x208000, NONE}, {0x708000, SRAM}, {0xF00000, SRAM}}, {}},
    {7, 0x20, 8192, {{0x208000, ROM, 32}, {0x708000, ROM, 112}, {0x700000, SRAM}}, {}},
    {8, 0, 8192, {{0x208000, ROM, 32}, {0x408000, NONE}, {0x700000, SRAM}, {0xF00000, SRAM}}, {}},
    {9, 0, 32768, {{0x708000, SRAM}}, {}},
    {14, 0, 8192, {{0x508000, ROM, 80}, {0x700000, SRAM}, {0x708000, ROM, 112}}, {}},
    {20, 0, 131072, {{0x700000, SRAM}}, {}},
    {25, 0, 1, {{0x108000, ROM, 16}, {0x208000, NONE}, {0x30C000, PORT}, {0xB08000, PORT}}, {"UPD77C25"}},
    {28, 0, 8192, {{0x20C000, PORT}, {0x700000, SRAM}, {0x008000, ROM, 0}}, {"UPD77C25"}},
    {29, 0, 8192, {{0x604000, PORT}, {0xE00000, PORT}, {0x700000, SRAM}}, {"UPD77C25"}},
    {32, 0, 32768, {{0x008000, ROM, 0}, {0x608000, SRAM}, {0x700000, SRAM}, {0x208000, NONE}}, {"MARIO"}},
    {33, 0, 32768, {{0x400000, ROM, 0}, {0x408000, ROM, 1}, {0x006000, SRAM}, {0x708000, SRAM}}, {"GSU1"}},
    {42, 0, 32768, {{0x808000, NONE}, {0x006000, SRAM}}, {"GSU2"}},
    {47, 0, 8192, {{0x600000, SRAM}, {0x608000, SRAM}, {0x400000, ROM, 64}, {0x208000, NONE}}, {}},
    {50, 0, 4096, {{0x008000, ROM, 0}, {0x400000, NONE}}, {"SETA-DSP"}},
    {51, 0, 8192, {{0x3F8000, ROM, 63}, {0x408000, NONE}}, {"OBC1"}},
    {52, 0, 1, {{0xC00000, ROM, 0}, {0x008000, ROM, 1}, {0x006000, NONE}}, {}},
    {59, 0, 8192, {{0x206000, SRAM}, {0xA06000, SRAM}, {0x106000, NONE}, {0x305000, NONE}}, {}},
    {63, 0, 2048, {{0x3F7FFF, SRAM}}, {}},
    {69, 0, 8192, {{0x106000, SRAM}, {0x206000, NONE}, {0xB06000, SRAM}}, {}},
    {72, 0, 8192, {{0x806000, SRAM}, {0x006000, NONE}, {0x008000, ROM, 129}}, {}},
    {78, 0, 8192, {{0xBF6000, SRAM}, {0xC00000, ROM, 0}}, {"S-RTC"}},
    {79, 0, 1, {{0x006000, PORT}, {0x807000, PORT}, {0x205000, NONE}, {0x206000, NONE}}, {"UPD77C25"}},
    {80, 0, 1, {{0x106000, NONE}, {0x207000, PORT}, {0xA06000, PORT}}, {"UPD77C25"}},
    {84, 0, 2048, {{0x208000, NONE}, {0x400000, ROM, 0}, {0x006000, PORT}, {0x206000, SRAM}}, {"UPD77C25"}},
    {85, 0, 2048, {{0x106000, SRAM}, {0x006000, PORT}}, {"UPD77C25"}},
    {92, 0, 8192, {{0x008000, NONE}}, {}},
    {101, 0, 1, {}, {"SFC-SGB"}},
    {104, 0, 8192, {{0x700000, SRAM}, {0x708000, SRAM}, {0x600000, NONE}, {0x608000, NONE}, {0x400000, ROM, 64}}, {}},
    {106, 0, 32768, {{0x20C000, PORT}, {0x30C000, PORT}, {0x308000, PORT}, {0x700000, SRAM}}, {"UPD77C25"}},
    {117, 0, 8192, {{0x400000, ROM, 64}, {0x708000, ROM, 112}}, {}},
    {119, 0, 32768, {}, {"BSC-MCC"}},
    {121, 0, 1, {{0x808000, ROM, 64}, {0xA08000, ROM, 32}, {0x700000, SRAM}}, {}},
    {124, 0, 8192, {{0x206000, SRAM}}, {}},
    {2, 0, 1, {{0x7F8000, ROM, 127}}, {}},
    {12, 0, 2048, {{0x700000, SRAM}, {0xF08000, ROM, 112}}, {}},
    {17, 0, 32768, {{0xFF0000, SRAM}}, {}},
    {30, 0, 32768, {{0x3FC000, PORT}, {0x700000, SRAM}, {0x108000, ROM, 16}, {0x408000, NONE}}, {"UPD77C25"}},
    {34, 0, 65536, {{0x006000, SRAM}}, {"GSU1"}},
    {37, 0, 65536, {{0xBF7000, SRAM}}, {"GSU1"}},
    {44, 0, 1, {{0x408000, ROM, 1}}, {"GSU2"}},
    {53, 0, 1, {{0xFF8000, ROM, 127}}, {}},
    {66, 0, 2048, {{0xA06000, SRAM}, {0x806000, NONE}}, {}},
    {76, 0, 32768, {{0x206000, SRAM}}, {}},
    {81, 0, 2048, {{0x006000, PORT}, {0x206000, SRAM}}, {"UPD77C25"}},
    {87, 0, 8192, {{0x306000, SRAM}, {0x206000, PORT}}, {"UPD77C25"}},
    {93, 0, 32768, {}, {}},
    {102, 0, 1, {}, {"SFC-SGB"}},
    {122, 0, 1, {{0x908000, ROM, 80}}, {}},
    {3, 0, 1, {{0x008000, NONE}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Boards, BoardSetup, ::testing::ValuesIn(kBoards));

// For board 117, a write to bank 0x83, offset 0x9234 lands in the board memory at 3 * 32768 +
// 0x1234. That is the bank's low bits times 32 KiB, plus the offset less 0x8000.
TEST(BoardDRAM, WritesLandInTheBoardMemory) {
  GamePak_Dismantle();
  SRAM_Reset();
  PCB_Setup(117, 0);
  SFC_BusWriteUntimed(0x83, 0x9234, 0x3C);
  EXPECT_EQ(SFCDRAM[3 * 32768 + 0x1234], 0x3C);
  EXPECT_EQ(SFC_BusReadUntimed(0x83, 0x9234, 0), 0x3C);
  SFC_BusWriteUntimed(0x97, 0xA005, 0x4D);
  EXPECT_EQ(SRAMBuffer[0x0005], 0x4D);  // the board's own window, without the battery mask
  bool registered = false;
  // Walks the state block list looking for a block tagged "DRAM" with the full board-memory size,
  // which means the memory is saved with the machine state.
  for (TStateBlock* b = State_BlockList(); b; b = b->Next)
    if (std::memcmp(b->Tag, "DRAM", 4) == 0 && b->Size == kSFCDRAMSize) registered = true;
  EXPECT_TRUE(registered);
}

}  // namespace
