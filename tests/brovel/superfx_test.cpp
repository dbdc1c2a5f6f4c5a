// The Super FX of Super Brovel (BrovelSuperFX): the instruction set, the
// run loop and the pixel plotting as rows on the shared single-step runner
// (a tiny program at $0100 of the chip's ROM, the registers and RAM before
// it, what changes after a number of dispatched instructions), then the
// host interface, the bounded reads, the screen wrap, the state chunk and
// the public GSU test programs through the runner's Brovel mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "brovel/core/coproc.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/pcb.h"
#include "brovel/core/superfx.h"
#include "tests/support/singlestep.h"
#include "tests/support/singlestep_rows.h"

namespace {

using namespace brovel;
using singlestep::Bus;

// The ROM's offset in the runner's flat memory. Load copies the 64 KB below it into BatteryRAM and
// the 128 KB from it into RomImage, so a row's program at kROM + kStart is ROM address $0100.
constexpr uint32_t kROM = 0x10000;
// R15 starts one past this address ($0101) because Load puts the byte at R15 - 1 into the
// pipeline, so the row's first byte is the first to run.
constexpr uint32_t kStart = 0x0100;

// Names and starting values of every field, in the order Registers reports them. Registers reads
// the first 16 names by index for R0-R15, and CaseOfRow falls back on these values for anything a
// row leaves out. GO starts at 1 so that the burst in Run executes.
const std::pair<const char*, int64_t> kRegisters[] = {
    {"r0", 0},   {"r1", 0},    {"r2", 0},    {"r3", 0},   {"r4", 0},    {"r5", 0},       {"r6", 0},
    {"r7", 0},   {"r8", 0},    {"r9", 0},    {"r10", 0},  {"r11", 0},   {"r12", 0},      {"r13", 0},
    {"r14", 0},  {"r15", kStart + 1},        {"z", 0},    {"cy", 0},    {"s", 0},        {"ov", 0},
    {"go", 1},   {"alt", 0},   {"b", 0},     {"from", 0}, {"to", 0},    {"irq", 0},      {"line", 0},
    {"pbr", 0},  {"rombr", 0}, {"rambr", 0}, {"cbr", 0},  {"colr", 0},  {"por", 0},      {"ramaddr", 0},
    {"rombuf", 0}, {"cfgr", 0}, {"scmr", 0}, {"scbr", 0},
};

// The value the case gives the named field before the run.
int64_t Field(const singlestep::TCaseView& c, const char* name) { return c.InitialField(name); }

// Builds the chip's whole state from one case. Both globals are reset first so that nothing from
// the previous row leaks in. The host register writes come after that reset, so the values derived
// from SCMR, SCBR and RAMBR come from this case's fields. The pipeline is filled last, from the
// finished R15.
void Load(const singlestep::TCaseView& c) {
  Cart.CartChipType = kChipSuperFx;
  // The case's first 64 KB become the chip's RAM bank 0. The second 64 KB is zeroed, so bank 1
  // starts empty for every row.
  std::memcpy(BatteryRAM, Bus.Mem.data(), 0x10000);
  std::memset(BatteryRAM + 0x10000, 0, 0x10000);
  // Copies 128 KB, both halves that the bank loop below alternates between.
  std::memcpy(RomImage, Bus.Mem.data() + kROM, 0x20000);
  // Even banks show the case's first 64 KB of ROM, odd banks its second.
  for (uint32_t i = 0; i < 512; i++)
    brovel::Bus.RomBankBase[i] = reinterpret_cast<uintptr_t>(RomImage) + (i & 1) * 0x10000u;
  // A fresh S-CPU clears its IrqSources, so the "line" field reports only a request raised by this
  // row.
  SCPU = CPU_SCPUInstance();
  GSU = TGSUState{};
  // Fields "r0" to "r15", built by name.
  for (int n = 0; n < 16; n++) GSU.R[n] = static_cast<uint16_t>(Field(c, ('r' + std::to_string(n)).c_str()));
  // Each flag goes to its SFR bit, the same bits Registers decodes, so a row's flags round-trip.
  // For example alt = 1 gives $0100, and go = 1 gives $0020.
  GSU.SFR = static_cast<uint16_t>((Field(c, "z") << 1) | (Field(c, "cy") << 2) | (Field(c, "s") << 3) |
                                  (Field(c, "ov") << 4) | (Field(c, "go") << 5) | (Field(c, "alt") << 8) |
                                  (Field(c, "b") << 12) | (Field(c, "irq") << 15));
  GSU.From = static_cast<uint8_t>(Field(c, "from"));
  GSU.To = static_cast<uint8_t>(Field(c, "to"));
  GSU.PBR = static_cast<uint8_t>(Field(c, "pbr"));
  GSU.ROMBR = static_cast<uint8_t>(Field(c, "rombr"));
  GSU.CBR = static_cast<uint16_t>(Field(c, "cbr"));
  GSU.COLR = static_cast<uint8_t>(Field(c, "colr"));
  GSU.POR = static_cast<uint8_t>(Field(c, "por"));
  GSU.LastRamAddress = static_cast<uint32_t>(Field(c, "ramaddr"));
  GSU.RomBuffer = static_cast<uint8_t>(Field(c, "rombuf"));
  GSU.CFGR = static_cast<uint8_t>(Field(c, "cfgr"));
  // The host's SCMR, SCBR and RAMBR writes with their derived values.
  SFX_WriteRegister(0, 0x303A, static_cast<uint8_t>(Field(c, "scmr")));
  SFX_WriteRegister(0, 0x3038, static_cast<uint8_t>(Field(c, "scbr")));
  SFX_WriteRegister(0, 0x303C, static_cast<uint8_t>(Field(c, "rambr")));
  // Both bases point at the image start, so a code read at R15 - 1 indexes RomImage directly.
  GSU.CodeBase = GSU.RomBase = reinterpret_cast<uintptr_t>(RomImage);
  // The cast keeps the index within 16 bits. With the default R15 = $0101 this loads the byte at
  // $0100, the row's first opcode.
  GSU.Pipe = RomImage[static_cast<uint16_t>(GSU.R[15] - 1)];
}

// One call to GSU_RunLine spends the whole budget. The budget is the row's instruction count, so a
// row's count is the number of dispatched instructions. A STOP can end the burst earlier, but Run
// reports limit and ended = true either way.
int32_t Run(int32_t limit, bool& ended) {
  GSU.Budget = static_cast<uint16_t>(limit);
  GSU_RunLine();
  // Copies back into the runner's memory only the RAM bytes that changed, and only bank 0, the
  // range the case's RAM occupies. This lets the runner's final-memory check see the chip's
  // stores.
  for (uint32_t a = 0; a < 0x10000; a++)
    if (BatteryRAM[a] != Bus.Mem[a]) Bus.Write(a, BatteryRAM[a]);
  ended = true;
  return limit;
}

// Reports every field in kRegisters' order. The flags are split out of SFR with the same shifts
// Load uses. rambr, scmr and scbr are read back from the GSU after Load's host writes, not from
// the case.
void Registers(std::vector<singlestep::TRegister>& out) {
  for (int n = 0; n < 16; n++) out.push_back({kRegisters[n].first, GSU.R[n]});
  const uint16_t sfr = GSU.SFR;
  out.push_back({"z", (sfr >> 1) & 1});
  out.push_back({"cy", (sfr >> 2) & 1});
  out.push_back({"s", (sfr >> 3) & 1});
  out.push_back({"ov", (sfr >> 4) & 1});
  out.push_back({"go", (sfr >> 5) & 1});
  // ALT1 and ALT2 are bits 8 and 9, so alt reads 0 to 3.
  out.push_back({"alt", (sfr >> 8) & 3});
  out.push_back({"b", (sfr >> 12) & 1});
  out.push_back({"from", GSU.From});
  out.push_back({"to", GSU.To});
  // SFR is 16 bits, so bit 15 shifted down is already 0 or 1.
  out.push_back({"irq", sfr >> 15});
  // Bit 1 of IrqSources is the chip's request line to the S-CPU. The STOP row expects it set
  // together with SFR bit 15.
  out.push_back({"line", (SCPU.IrqSources >> 1) & 1});
  out.push_back({"pbr", GSU.PBR});
  out.push_back({"rombr", GSU.ROMBR});
  out.push_back({"rambr", GSU.RAMBR});
  out.push_back({"cbr", GSU.CBR});
  out.push_back({"colr", GSU.COLR});
  out.push_back({"por", GSU.POR});
  out.push_back({"ramaddr", GSU.LastRamAddress});
  out.push_back({"rombuf", GSU.RomBuffer});
  out.push_back({"cfgr", GSU.CFGR});
  out.push_back({"scmr", GSU.SCMR});
  out.push_back({"scbr", GSU.SCBR});
}

// The runner's description of the chip. Its 256 KB of memory covers bank 0 of RAM and the 128 KB
// of ROM above kROM. A row lists only the fields it expects to change, and no bus activity is
// compared.
const singlestep::TProcessor kGSU = {
    .Name = "Brovel Super FX",
    .Folder = "",
    .MemorySize = 0x40000,
    .FinalListsChangesOnly = true,
    .Load = Load,
    .Run = Run,
    .Registers = Registers,
    .ExpectedBus = singlestep::RowSteps,
    .BusCompare = singlestep::BUS_NOT_COMPARED,
};

using singlestep::TRow;
using TGroup = singlestep::TRowGroup;
// Turns a row into a runner case. The row's bytes go at ROM $0100, and the defaults come from
// kRegisters.
jsonlite::Value CaseOf(const TRow& row) { return singlestep::CaseOfRow(row, kRegisters, kROM + kStart); }

// clang-format off
const TGroup kGroups[] = {
  {"Prefixes", {
    {"ALT2 then ALT1 then $50 is ADC #0", {0x3E, 0x3D, 0x50}, 3, {{"r0", 5}, {"cy", 1}}, {{"r0", 6}, {"cy", 0}, {"r15", 0x104}}},
    {"WITH R3; TO R5 moves without flags", {0x23, 0x15}, 2, {{"r3", 0x8000}}, {{"r5", 0x8000}, {"r15", 0x103}}},
    {"WITH R3; FROM R5: flags and OV from bit 7", {0x23, 0xB5}, 2, {{"r5", 0x0080}}, {{"r3", 0x80}, {"ov", 1}, {"r15", 0x103}}},
    {"a prefix at the end of a burst stays", {0x3D}, 1, {}, {{"alt", 1}, {"r15", 0x102}}},
    {"TO R2, FROM R3, ADD R4", {0x12, 0xB3, 0x54}, 3, {{"r3", 10}, {"r4", 20}}, {{"r2", 30}, {"r15", 0x104}}},
  }},
  {"Arithmetic", {
    {"ADD R15 adds the address after the ADD", {0x5F}, 1, {}, {{"r0", 0x101}, {"r15", 0x102}}},
    {"ADD overflows", {0x51}, 1, {{"r0", 0x7FFF}, {"r1", 1}}, {{"r0", 0x8000}, {"ov", 1}, {"s", 1}, {"r15", 0x102}}},
    {"SBC with CY clear takes one more", {0x3D, 0x62}, 2, {{"r0", 10}, {"r2", 3}}, {{"r0", 6}, {"cy", 1}, {"r15", 0x103}}},
    {"CMP changes no register", {0x3F, 0x62}, 2, {{"r0", 3}, {"r2", 10}}, {{"s", 1}, {"r15", 0x103}}},
    {"DIV2 of $FFFF gives 0", {0x3D, 0x96}, 2, {{"r0", 0xFFFF}}, {{"r0", 0}, {"cy", 1}, {"z", 1}, {"r15", 0x103}}},
    {"ASR of $FFFF keeps $FFFF", {0x96}, 1, {{"r0", 0xFFFF}}, {{"cy", 1}, {"s", 1}, {"r15", 0x102}}},
    {"MERGE", {0x70}, 1, {{"r7", 0x1000}}, {{"r0", 0x1000}, {"z", 1}, {"r15", 0x102}}},
    {"FMULT $4000 x $4000", {0x9F}, 1, {{"r0", 0x4000}, {"r6", 0x4000}}, {{"r0", 0x1000}, {"r15", 0x102}}},
    {"LMULT writes R4 first", {0x3D, 0x9F}, 2, {{"r0", 0xFFFF}, {"r6", 0x0003}}, {{"r0", 0xFFFF}, {"r4", 0xFFFD}, {"s", 1}, {"cy", 1}, {"r15", 0x103}}},
    {"UMULT #15", {0x3F, 0x8F}, 2, {{"r0", 0x00FF}}, {{"r0", 0x0EF1}, {"r15", 0x103}}},
    {"HIB: S from bit 7 of the byte", {0xC0}, 1, {{"r0", 0x8000}}, {{"r0", 0x80}, {"s", 1}, {"r15", 0x102}}},
    {"INC R14 reloads the ROM buffer", {0xDE}, 1, {{"r14", 0x01FF}}, {{"r14", 0x200}, {"rombuf", 0x77}, {"r15", 0x102}}, {{kROM + 0x200, 0x77}}},
  }},
  {"Memory", {
    {"LMS R1, ($10) reads offset $20", {0x3D, 0xA1, 0x10}, 2, {}, {{"r1", 0x1234}, {"ramaddr", 0x20}, {"r15", 0x104}}, {{0x20, 0x34}, {0x21, 0x12}}},
    {"a word at an odd address: high byte below", {0x31}, 1, {{"r0", 0xABCD}, {"r1", 0x1235}}, {{"ramaddr", 0x1235}, {"r15", 0x102}}, {},
     {{0x1235, 0xCD}, {0x1234, 0xAB}}},
    {"SBK after RAMB writes the last bank", {0x31, 0x3E, 0xDF, 0xA0, 0x55, 0x90}, 5, {{"r0", 1}, {"r1", 0x10}},
     {{"r0", 0x55}, {"rambr", 1}, {"ramaddr", 0x10}, {"r15", 0x107}}, {}, {{0x10, 0x55}}},
    {"SM stores R15 as it stands", {0x3E, 0xFF, 0x00, 0x05}, 2, {}, {{"ramaddr", 0x500}, {"r15", 0x105}}, {}, {{0x500, 0x03}, {0x501, 0x01}}},
    {"TO R14; GETB reloads at once", {0x1E, 0xEF}, 2, {{"rombuf", 0x85}}, {{"r14", 0x85}, {"rombuf", 0xAB}, {"r15", 0x103}}, {{kROM + 0x85, 0xAB}}},
  }},
  {"Control", {
    {"IWT R15 runs the next byte, then the target", {0xFF, 0x00, 0x80, 0xD1}, 2, {}, {{"r1", 1}, {"r15", 0x8001}}},
    {"BRA runs the byte after it", {0x05, 0x03, 0xD1, 0xD2, 0xD3, 0xD4}, 3, {}, {{"r1", 1}, {"r4", 1}, {"r15", 0x107}}},
    {"BNE not taken keeps ALT1", {0x3D, 0x08, 0x05, 0x52}, 3, {{"z", 1}, {"cy", 1}, {"r0", 1}, {"r2", 2}},
     {{"r0", 4}, {"z", 0}, {"cy", 0}, {"r15", 0x105}}},
    {"LOOP with R12 = 1 ends", {0x3C}, 1, {{"r12", 1}, {"r13", 0x180}}, {{"r12", 0}, {"z", 1}, {"r15", 0x102}}},
    {"LOOP with R12 = 0 jumps", {0x3C}, 1, {{"r12", 0}, {"r13", 0x180}}, {{"r12", 0xFFFF}, {"s", 1}, {"r15", 0x180}}},
    {"LJMP: bank from Rn, address from the source", {0x3D, 0x99}, 2, {{"r9", 0x0105}, {"r0", 0x300}}, {{"pbr", 5}, {"r15", 0x300}}},
    {"LJMP runs on in the new bank", {0x3D, 0x99, 0x01}, 4, {{"r9", 0x0105}, {"r0", 0x300}},
     {{"pbr", 5}, {"r1", 1}, {"r15", 0x302}}, {{kROM + 0x10300, 0xD1}}},
    {"STOP ends the burst and raises the IRQ", {0x00, 0xD1, 0xD2}, 3, {{"por", 0x1F}, {"cbr", 0x1230}},
     {{"go", 0}, {"irq", 1}, {"line", 1}, {"por", 0}, {"cbr", 0}, {"r15", 0x102}}},
    {"STOP with CFGR bit 7: no IRQ", {0x00}, 1, {{"cfgr", 0x80}}, {{"go", 0}, {"r15", 0x102}}},
    {"LINK #4", {0x94}, 1, {}, {{"r11", 0x105}, {"r15", 0x102}}},
  }},
  {"Plot", {
    {"2 bits, 128 lines: (8, 0) at offset 256", {0x4C}, 1, {{"r1", 8}, {"colr", 3}}, {{"r1", 9}, {"r15", 0x102}}, {},
     {{256, 0x80}, {257, 0x80}}},
    {"2 bits, 128 lines: (0, 8) at offset 16", {0x4C}, 1, {{"r2", 8}, {"colr", 1}}, {{"r1", 1}, {"r15", 0x102}}, {}, {{16, 0x80}}},
    {"4 bits, 160 lines: (8, 0) at offset 640", {0x4C}, 1, {{"r1", 8}, {"colr", 8}, {"scmr", 0x05}}, {{"r1", 9}, {"r15", 0x102}}, {},
     {{640 + 17, 0x80}}},
    {"8 bits, 192 lines: (8, 0) at offset 1536", {0x4C}, 1, {{"r1", 8}, {"colr", 0x80}, {"scmr", 0x23}}, {{"r1", 9}, {"r15", 0x102}}, {},
     {{1536 + 49, 0x80}}},
    {"OBJ layout: (128, 0) at 4096", {0x4C}, 1, {{"r1", 128}, {"colr", 1}, {"por", 0x10}}, {{"r1", 129}, {"r15", 0x102}}, {}, {{4096, 0x80}}},
    {"OBJ layout: (0, 128) at 8192", {0x4C}, 1, {{"r2", 128}, {"colr", 1}, {"por", 0x10}}, {{"r1", 1}, {"r15", 0x102}}, {}, {{8192, 0x80}}},
    {"dither draws 5, then $A", {0x4C, 0x4C}, 2, {{"colr", 0xA5}, {"por", 0x02}, {"scmr", 0x01}}, {{"r1", 2}, {"r15", 0x103}}, {},
     {{0, 0x80}, {1, 0x40}, {16, 0x80}, {17, 0x40}}},
    {"8 bits with POR bit 3: $30 is transparent", {0x4C}, 1, {{"colr", 0x30}, {"por", 0x08}, {"scmr", 0x03}}, {{"r1", 1}, {"r15", 0x102}}},
    {"8 bits: $30 draws", {0x4C}, 1, {{"colr", 0x30}, {"scmr", 0x03}}, {{"r1", 1}, {"r15", 0x102}}, {}, {{32, 0x80}, {33, 0x80}}},
    {"2 bits: $04 draws colour 0", {0x4C}, 1, {{"colr", 0x04}}, {{"r1", 1}, {"r15", 0x102}}, {{0, 0xFF}, {1, 0xFF}}, {{0, 0x7F}, {1, 0x7F}}},
    {"POR bit 0: colour 0 clears", {0x4C}, 1, {{"por", 0x01}, {"scmr", 0x01}}, {{"r1", 1}, {"r15", 0x102}}, {{0, 0xFF}, {17, 0xFF}},
     {{0, 0x7F}, {17, 0x7F}}},
    {"RPIX reads back, masked to the planes", {0x3D, 0x4C}, 2, {{"r1", 1}}, {{"r0", 3}, {"r15", 0x103}}, {{0, 0x40}, {1, 0x40}}},
    {"mode 2 plots as mode 0", {0x4C}, 1, {{"colr", 0xFF}, {"scmr", 0x02}}, {{"r1", 1}, {"r15", 0x102}}, {}, {{0, 0x80}, {1, 0x80}}},
    {"COLOR with POR bit 2", {0x4E}, 1, {{"r0", 0x9C}, {"por", 0x04}}, {{"colr", 0x99}, {"r15", 0x102}}},
    {"COLOR with POR bits 2 and 3", {0x4E}, 1, {{"r0", 0x9C}, {"por", 0x0C}, {"colr", 0x40}}, {{"colr", 0x49}, {"r15", 0x102}}},
  }},
};
// clang-format on

class BrovelSuperFXCore : public testing::TestWithParam<TGroup> {};

// RunCase returns an empty string when every expected field and RAM byte matches. The row name
// labels any failure. CartChipType is cleared afterwards so that tests later in the process see no
// Super FX cartridge.
TEST_P(BrovelSuperFXCore, RowsMatch) {
  for (const TRow& row : GetParam().Rows) {
    const std::string e = singlestep::RunCase(kGSU, CaseOf(row), GetParam().Name);
    EXPECT_EQ(e, "") << row.Name;
  }
  Cart.CartChipType = kChipNone;
}

// Each instance is named after its group, so a failure reads as
// Groups/BrovelSuperFXCore.RowsMatch/Plot.
INSTANTIATE_TEST_SUITE_P(Groups, BrovelSuperFXCore, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<TGroup>& info) { return std::string(info.param.Name); });

}  // namespace

// ---- the host side, on a loaded Super FX cartridge ----

#include "brovel/core/frameloop.h"
#include "brovel/core/state_file.h"
#include "tests/brovel/chip_fixture.h"
#include "tests/brovel/state_chunks.h"

namespace brovel_test {
namespace {

// A Super FX image (map $20, type $13); the chip's program at $00:9000
// (file $1000).
std::vector<uint8_t> SfxImage(const std::vector<uint8_t>& code) {
  // A 512 KB image with map byte $20 and chip type $13.
  std::vector<uint8_t> rom = ChipImage(0x80000, 0x20, 0x13);
  std::copy(code.begin(), code.end(), rom.begin() + 0x1000);
  return rom;
}

// Writes chip register $3000 + reg from the host side, in bank 0.
void H(uint8_t reg, uint8_t value) { BUS_WriteByte(0, static_cast<uint16_t>(0x3000 + reg), value); }
// Low byte first, then high byte. The tests below rely on the high-byte write completing R15,
// loading the pipeline with a NOP and setting GO.
void Start(uint16_t pc) {
  H(0x1E, static_cast<uint8_t>(pc));
  H(0x1F, static_cast<uint8_t>(pc >> 8));
}

// Each test gets a machine with the image loaded as a Super FX cartridge.
class BrovelSuperFX : public ChipMachine {
 protected:
  void Load(const std::vector<uint8_t>& code) { LoadImage(SfxImage(code), kChipSuperFx); }
};

TEST_F(BrovelSuperFX, HostRegistersAndWindows) {
  Load({0x00});
  // $3002/$3003 are R1, low then high, and the high-byte write completes the register.
  H(0x02, 0x34);
  H(0x03, 0x12);
  EXPECT_EQ(GSU.R[1], 0x1234);
  H(0x05, 0x56);  // pairs with the latched low byte
  EXPECT_EQ(GSU.R[2], 0x5634);
  EXPECT_EQ(BUS_ReadByte(0, 0x3002), 0x34);
  // The same register answers 4 at each of these addresses.
  for (uint16_t at : {0x302B, 0x303B, 0x333B, 0x343B}) EXPECT_EQ(BUS_ReadByte(0, at), 4) << at;
  // Only some bits of the written value are kept: $3E reads back as $30.
  H(0x3E, 0x3E);
  EXPECT_EQ(BUS_ReadByte(0, 0x303E), 0x30);
  // PBR reads back as written.
  H(0x34, 0x05);
  EXPECT_EQ(BUS_ReadByte(0, 0x3034), 0x05);
  EXPECT_EQ(BUS_ReadByte(0, 0x3036), 0x00);  // ROMBR cannot be read back
  // $3100-$32FF is the 512-byte cache window: its first and last bytes map to Cache[0] and
  // Cache[511].
  BUS_WriteByte(0, 0x3100, 0x11);
  BUS_WriteByte(0, 0x32FF, 0x22);
  EXPECT_EQ(GSU.Cache[0], 0x11);
  EXPECT_EQ(GSU.Cache[511], 0x22);
  // Offset 0 of bank $70 is the same RAM byte the host sees at $00:6000.
  BUS_WriteByte(0x70, 0x0000, 0x5A);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x6000), 0x5A);
}

// GO through SFR before the chip ever ran executes the pipeline byte 0: a
// STOP. Its IRQ is acknowledged by reading SFR's high byte.
TEST_F(BrovelSuperFX, StopRaisesTheChipIrqUntilSFRHighIsRead) {
  Load({0x00});
  // $303A bit 4 lets the chip run. The burst test below stops when it is cleared.
  H(0x3A, 0x10);
  // Sets GO in SFR's low byte without touching R15, so the chip executes whatever the pipeline
  // holds.
  H(0x30, 0x20);
  LineUnits.ChipLineEnd();
  EXPECT_EQ(GSU.SFR & 0x20, 0);
  EXPECT_EQ(SCPU.IrqSources & 2, 2);
  EXPECT_EQ(BUS_PeekByte(0, 0x3031) & 0x80, 0x80);  // the debugger's read acknowledges nothing
  EXPECT_EQ(SCPU.IrqSources & 2, 2);
  // A bus read of $3031 returns bit 7 set and drops the request in the same access, so the second
  // read finds it clear.
  EXPECT_EQ(BUS_ReadByte(0, 0x3031) & 0x80, 0x80);
  EXPECT_EQ(SCPU.IrqSources & 2, 0);
  EXPECT_EQ(BUS_ReadByte(0, 0x3031) & 0x80, 0x00);
}

// The first burst runs the NOP the R15 write put into the pipeline, then
// INC R1 for the rest of its budget: 300, or 600 with CLSR bit 0; none
// while RON is clear.
TEST_F(BrovelSuperFX, BurstsFollowTheBudgetAndRON) {
  // 2000 bytes of INC R1, more than two bursts of 300 and 600 instructions can reach.
  Load(std::vector<uint8_t>(2000, 0xD1));
  H(0x3A, 0x10);
  Start(0x9000);
  LineUnits.ChipLineEnd();
  // 300 instructions: the pipeline NOP, then 299 INC R1. Each one fetched a byte, so R15 advanced
  // from $9000 by 300.
  EXPECT_EQ(GSU.R[1], 299);
  EXPECT_EQ(GSU.R[15], 0x9000 + 300);
  // With $3039 bit 0 the next burst is 600 instructions, so R1 = 299 + 600 = 899.
  H(0x39, 0x01);
  LineUnits.ChipLineEnd();
  EXPECT_EQ(GSU.R[1], 899);
  // With RON clear the line end runs nothing, and GO stays set.
  H(0x3A, 0x00);
  LineUnits.ChipLineEnd();
  EXPECT_EQ(GSU.R[1], 899);
  // The host reaches RAM and registers while GO is set.
  EXPECT_EQ(GSU.SFR & 0x20, 0x20);
  BUS_WriteByte(0x70, 0x0010, 0x77);
  EXPECT_EQ(BatteryRAM[0x10], 0x77);
}

TEST_F(BrovelSuperFX, StopThenGoResumesAfterIt) {
  // STOP, INC R1, STOP.
  Load({0x00, 0xD1, 0x00});
  H(0x3A, 0x10);
  Start(0x9000);
  LineUnits.ChipLineEnd();
  // The pipeline NOP fetches the STOP at $9000. The STOP runs and fetches $9001 into the pipeline,
  // leaving R15 at $9002.
  EXPECT_EQ(GSU.R[15], 0x9002);
  EXPECT_EQ(GSU.Pipe, 0xD1);
  H(0x30, 0x20);
  LineUnits.ChipLineEnd();
  // GO resumes with the INC R1 still in the pipeline. The STOP at $9002 then runs and fetches once
  // more, so R15 ends at $9004.
  EXPECT_EQ(GSU.R[1], 1);
  EXPECT_EQ(GSU.R[15], 0x9004);
}

// SCBR $FF with the 8-bit OBJ layout: the pixel (255, 255) lies 65,486
// bytes past the screen base, beyond the end of BatteryRAM: it wraps.
TEST_F(BrovelSuperFX, ScreenBasePlusOffsetWrapsInBatteryRAM) {
  // IBT R0,#$10; CMODE; IBT R0,#$FF; COLOR; PLOT; STOP
  Load({0xA0, 0x10, 0x3D, 0x4E, 0xA0, 0xFF, 0x4E, 0x4C, 0x00, 0x01});
  // R1 = $00FF and R2 = $00FF give the pixel (255, 255) that PLOT draws.
  H(0x02, 0xFF);
  H(0x03, 0x00);
  H(0x04, 0xFF);
  H(0x05, 0x00);
  // SCBR $FF puts the screen base 255 KB into the RAM.
  H(0x38, 0xFF);
  // $13: RON plus the 8-bit mode. The program's CMODE with R0 = $10 sets POR bit 4, which picks
  // the OBJ layout.
  H(0x3A, 0x13);
  Start(0x9000);
  LineUnits.ChipLineEnd();
  EXPECT_EQ(GSU.SFR & 0x20, 0);
  // The mask assumes kBatteryRAMSize is a power of two, so the address past the end lands that far
  // from RAM's start.
  const uint32_t at = (0xFF * 1024 + 65486) & (kBatteryRAMSize - 1);
  // x = 255 is bit 0 of each byte. Colour $FF sets all eight planes, at offsets 0, 1, 16, 17, 32,
  // 33, 48 and 49 from the row.
  for (uint32_t plane : {0u, 1u, 16u, 17u, 32u, 33u, 48u, 49u}) EXPECT_EQ(BatteryRAM[at + plane], 0x01) << plane;
}

// Code and ROM-buffer bytes come through the bounded read: PBR $70 names
// the RAM banks, which the chip reads as the ROM's view of that bank, and
// a bank whose 64 KB run past the image reads 0 there (a STOP).
TEST_F(BrovelSuperFX, CodeReadsStayInsideTheImage) {
  Load({0x00});
  H(0x3A, 0x10);
  // A D1 in RAM at the same address. If the chip read RAM the pipeline would hold it, so the check
  // below proves it reads the ROM view.
  BatteryRAM[0x9000] = 0xD1;
  H(0x34, 0x70);
  Start(0x9000);
  // One instruction: the pipeline NOP, whose fetch from $70:9000 is what the check reads.
  GSU.Budget = 1;
  LineUnits.ChipLineEnd();
  EXPECT_EQ(GSU.Pipe, Coproc_RomRead(0x70, 0x9000));
  // Bank $7F starts 32 KB before the image end, so its offset $9000 lies past the image and reads
  // 0.
  brovel::Bus.RomBankBase[0x7F] = reinterpret_cast<uintptr_t>(RomImage) + kRomImageSize - 0x8000;
  H(0x34, 0x7F);
  // Back to the 300-instruction budget.
  H(0x39, 0x00);
  Start(0x9000);
  LineUnits.ChipLineEnd();
  EXPECT_EQ(GSU.SFR & 0x20, 0);
  // The NOP fetched 0 from $9000, a STOP. Running it fetched $9001, leaving R15 at $9002 and GO
  // clear.
  EXPECT_EQ(GSU.R[15], 0x9002);
}

// A program running across frames: a state restores it ("SGSU"), and the
// Reset command gives the reset values.
TEST_F(BrovelSuperFX, StateAndResetOfARunningProgram) {
  // loop: INC R1; STW (R2) ... IBT R0,#... : R1 counts, RAM[0] follows it.
  // $9000 INC R1; $9001 FROM R1; $9002 STW (R3); $9003 BRA loop; $9005 NOP
  Load({0xD1, 0xB1, 0x33, 0x05, 0xFB, 0x01});
  H(0x3A, 0x10);
  // R3 = 0, so STW (R3) stores R1 into RAM bytes 0 and 1.
  H(0x06, 0x00);
  H(0x07, 0x00);
  Start(0x9000);
  for (int i = 0; i < 3; i++) ASSERT_TRUE(FrameLoop_RunFrame());
  const std::string state = Path("gsu.S00");
  ASSERT_TRUE(StateFile_Write(state));
  for (int i = 0; i < 2; i++) ASSERT_TRUE(FrameLoop_RunFrame());
  // The reference: the state and RAM two frames after the save.
  const TGSUState after = GSU;
  const uint16_t ram = static_cast<uint16_t>(BatteryRAM[0] | BatteryRAM[1] << 8);
  ASSERT_NE(ram, 0);
  // Three more frames move the program past the reference. The load then has to bring it back for
  // the same two frames to match.
  for (int i = 0; i < 3; i++) ASSERT_TRUE(FrameLoop_RunFrame());
  ASSERT_TRUE(StateFile_Read(state));
  for (int i = 0; i < 2; i++) ASSERT_TRUE(FrameLoop_RunFrame());
  EXPECT_EQ(0, std::memcmp(GSU.R, after.R, sizeof(GSU.R)));
  EXPECT_EQ(GSU.SFR, after.SFR);
  EXPECT_EQ(GSU.Pipe, after.Pipe);
  EXPECT_EQ(BatteryRAM[0] | BatteryRAM[1] << 8, ram);
  // Reset gives R0 = $FFFF, every other register shown 0, SFR 0, and a budget of 300.
  Brovel_Reset();
  EXPECT_EQ(GSU.R[0], 0xFFFF);
  EXPECT_EQ(GSU.R[1], 0);
  EXPECT_EQ(GSU.R[15], 0);
  EXPECT_EQ(GSU.SFR, 0);
  EXPECT_EQ(GSU.Budget, 300);
}

// The chunk restores SFR bit 15 and with it the S-CPU's chip request; a
// file with values the core cannot take is refused whole.
TEST_F(BrovelSuperFX, ABadChunkIsRefused) {
  Load({0x00});
  GSU.R[3] = 0x1234;
  // Only SFR bit 15. Coproc_UpdateChipIrq turns it into bit 1 of IrqSources before the save.
  GSU.SFR = 0x8000;
  Coproc_UpdateChipIrq();
  const std::string state = Path("gsu.S00");
  ASSERT_TRUE(StateFile_Write(state));
  // Both cleared, so the request can only come back through the chunk's SFR.
  SCPU.IrqSources = 0;
  GSU.SFR = 0;
  ASSERT_TRUE(StateFile_Read(state));
  EXPECT_EQ(SCPU.IrqSources & 2, 2);
  EXPECT_EQ(GSU.R[3], 0x1234);
  const std::vector<uint8_t> good = testing_support::ReadFile(state);
  // Offset of the SGSU chunk's body in the file. The offsets below count from it.
  const size_t body = StateChunkBody(good, "SGSU");
  struct TBad {
    size_t At;
    uint8_t Value;
  };
  // One byte at a time is changed to a value the reader refuses.
  const TBad bads[] = {{49, 16}, {50, 16}, {51, 4}, {52, 33}, {52, 128}, {56, 0x01}, {60, 0x01}};
  // A value different from the file's $1234. If a refused read applied any part of its chunk, R3
  // would change.
  GSU.R[3] = 0x5678;
  for (const TBad& bad : bads) {
    SCOPED_TRACE(bad.At);
    std::vector<uint8_t> file = good;
    file[body + bad.At] = bad.Value;
    testing_support::WriteFile(state, file);
    EXPECT_FALSE(StateFile_Read(state));
    EXPECT_EQ(GSU.R[3], 0x5678);
  }
}

}  // namespace
}  // namespace brovel_test
