// Super Brovel's state inspector without widgets: the SPC700 listing
// (BrovelSPC700Listing), the register pages' rows (BrovelInspectorPages)
// and the machine side of the listings and the Step button
// (BrovelInspectorStep), on a machine started as the program starts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brovel/core/apu.h"
#include "brovel/core/breakpoints.h"
#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/dma.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/io.h"
#include "brovel/core/pcb.h"
#include "brovel/core/ppu.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/sa1.h"
#include "brovel/core/wram.h"
#include "brovel/shell/inspector_pages.h"
#include "brovel/shell/inspector_peek.h"
#include "brovel/shell/inspector_state.h"
#include "brovel/shell/spc700_listing.h"
#include "debugger/disasm/disasm_spc700.h"
#include "sfc/sfc_smp_boot.h"
#include "tests/brovel/chip_fixture.h"

namespace brovel_test {
namespace {

using namespace brovel;

// ---- SPC700 listing ----

std::string SpcLine() {
  TShortStr text;
  SPC700_DisassembleLine(text);
  return text.Str();
}

TEST(BrovelSPC700Listing, BytesToText) {
  struct Case {
    uint16_t Pc;
    std::vector<uint8_t> Bytes;
    const char* Text;
    uint16_t Length;
  };
  const Case cases[] = {
      {0x0400, {0x00}, "0400 nop     ", 1},
      {0x0200, {0x8F, 0x12, 0x34}, "0200 mov     $34, #$12", 3},  // destination first
      {0x0300, {0xA3, 0x10, 0xFE}, "0300 bbs     $10.5, $0301", 3},
      {0x0300, {0xDE, 0x10, 0x05}, "0300 cbne    $10+x, $0308", 3},
      {0x0200, {0xAA, 0x23, 0x41}, "0200 mov1    c, $0123.2", 3},
      {0x0200, {0x6A, 0x23, 0x41}, "0200 and1    c, !$0123.2", 3},
      {0x0200, {0xD1}, "0200 tcall   13", 1},
      {0x0200, {0xBE}, "0200 das     a", 1},
      {0x0200, {0xDF}, "0200 daa     a", 1},
      {0x0200, {0xFE, 0xFD}, "0200 dbnz    y, $01ff", 2},
      {0xFFFF, {0x2F}, "ffff bra     $ffff", 2},  // the operand byte is at $0000
  };
  Apu.Io[1] = 0;
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.Bytes.size(); i++) Apu.Ram[static_cast<uint16_t>(c.Pc + i)] = c.Bytes[i];
    Apu.Ram[0x0000] = c.Pc == 0xFFFF ? 0xFE : Apu.Ram[0x0000];
    Apu.PC = c.Pc;
    SPC700_SnapshotRegisters(SpcDisasmRegs);
    EXPECT_EQ(SpcLine(), c.Text);
    EXPECT_EQ(static_cast<uint16_t>(SpcDisasmRegs.PC - c.Pc), c.Length) << c.Text;
  }
  // The shared disassembler's own form stays without the register.
  EXPECT_EQ(DisasmSPC700_DecimalAdjustA, 0);
}

TEST(BrovelSPC700Listing, BootProgramWhileItsBitIsSetAndRamBehindTheRegisters) {
  for (int i = 0; i < 64; i++) Apu.Ram[0xFFC0 + i] = 0x00;
  Apu.Ram[0x00F4] = 0x5D;
  Apu.Io[4] = 0x12;
  Apu.Io[1] = 0x80;
  EXPECT_EQ(SPC700_PeekByte(0xFFC0), SMPBootROM[0]);
  EXPECT_EQ(SPC700_PeekByte(0xFFFF), SMPBootROM[63]);
  EXPECT_EQ(SPC700_PeekByte(0xFFBF), Apu.Ram[0xFFBF]);
  Apu.Io[1] = 0x00;
  EXPECT_EQ(SPC700_PeekByte(0xFFC0), 0x00);
  EXPECT_EQ(SPC700_PeekByte(0x00F4), 0x5D);  // the RAM byte, not the port
}

TEST(BrovelSPC700Listing, SnapshotPacksTheRegisters) {
  Apu.A = 0x12;
  Apu.X = 0x34;
  Apu.Y = 0x56;
  Apu.SP = 0xEF;
  Apu.PC = 0x0400;
  APU_UnpackPSW(0x83);
  TSPC700Regs r{};
  SPC700_SnapshotRegisters(r);
  EXPECT_EQ(r.X, 0x0034);
  EXPECT_EQ(r.A, 0x12);
  EXPECT_EQ(r.Y, 0x56);
  EXPECT_EQ(r.SP, 0x01EF);
  EXPECT_EQ(r.PC, 0x0400);
  EXPECT_EQ(r.PSW, 0x0083);
  const TGridRows rows = Inspector_ApuRows(r);
  const TGridRows want = {{"A", "12"}, {"X", "34"}, {"Y", "56"}, {"SP", "01EF"}, {"PC", "0400"}, {"P", "83"}};
  EXPECT_EQ(rows, want);
}

// ---- register pages ----

TEST(BrovelInspectorPages, ProcessorRows) {
  TCPURegs r{};
  r.A = 0x1234;
  r.PB = 0x7E;
  r.PC = 0x8001;
  r.DB = 0x80;
  r.P = 0x34;
  r.E = 1;
  TGridRows rows = Inspector_CpuRows(r);
  EXPECT_EQ(rows[0], (TGridRow{"A", "1234"}));
  EXPECT_EQ(rows[5], (TGridRow{"PC", "7E8001"}));
  EXPECT_EQ(rows[6], (TGridRow{"DB", "80"}));
  EXPECT_EQ(rows[7], (TGridRow{"P", "34 E+"}));
  r.E = 0;
  r.P = 0x0F;
  EXPECT_EQ(Inspector_CpuRows(r)[7], (TGridRow{"P", "0F E-"}));
}

TEST(BrovelInspectorPages, PictureUnitDetail) {
  PPU.P1.BG12NBA = 0x21;
  PPU.P1.BGSC[0] = 0x50;
  PPU.P1.TM = 0x01;
  PPU.P1.TS = 0x02;
  PPU.P1.OBJSEL = 0x60;  // size 3
  TValueList list;
  Inspector_Ppu1Detail(list);
  EXPECT_EQ(ValueList_Get(list, "BG1 SC Base Address"), "$1000");
  EXPECT_EQ(ValueList_Get(list, "BG2 SC Base Address"), "$2000");
  EXPECT_EQ(ValueList_Get(list, "BG1 Name Address"), "$5000");
  EXPECT_EQ(ValueList_Get(list, "BG1 SC Size"), "32x32");
  EXPECT_EQ(ValueList_Get(list, "BG1 Screen Select"), "Main");
  EXPECT_EQ(ValueList_Get(list, "BG2 Screen Select"), "Sub");
  EXPECT_EQ(ValueList_Get(list, "BG3 Screen Select"), "None");
  EXPECT_EQ(ValueList_Get(list, "OBJ Size Select"), "16:32");
  EXPECT_EQ(list.front().first, "BG1 Tile Size");
  // Sizes 6 and 7 give no text: the key keeps the previous one.
  PPU.P1.OBJSEL = 0xC0;
  Inspector_Ppu1Detail(list);
  EXPECT_EQ(ValueList_Get(list, "OBJ Size Select"), "16:32");
  const size_t keys = list.size();
  Inspector_Ppu1Detail(list);
  EXPECT_EQ(list.size(), keys);
}

TEST(BrovelInspectorPages, SpritesDmaAndFixedTexts) {
  uint8_t* oam = PPU.P1.OAM;
  oam[4 * 5 + 0] = 0xF0;
  oam[4 * 6 + 0] = 0x12;
  oam[512 + 1] = 0x24;  // byte 1: sprite 5's X high bit (bit 2), sprite 6's size (bit 5)
  const TGridRows sprites = Inspector_OamRows();
  EXPECT_EQ(sprites[5][0], "05");
  EXPECT_EQ(sprites[5][1], "X:1F0");
  EXPECT_EQ(sprites[5][5], "S:0");
  EXPECT_EQ(sprites[6][1], "X:012");
  EXPECT_EQ(sprites[6][5], "S:1");

  DMA.DmaRegs[0x1B] = 0xAB;
  DMA.DmaRegs[0x1C] = 0xCD;
  const TGridRows dma = Inspector_DmaRows();
  EXPECT_EQ(dma[3][0], "4318");
  EXPECT_EQ(dma[3][4], "AB");
  EXPECT_EQ(dma[3][5], "XX");
  EXPECT_EQ(dma[3][8], "XX");

  const TGridRows sa1 = Inspector_Sa1ReadRows();
  EXPECT_EQ(sa1[10], (TGridRow{"230C VDP", "????"}));
  EXPECT_EQ(Inspector_Sa1WriteRows().size(), 53u);
  EXPECT_EQ(Inspector_Sa1WriteRows()[51][0], "2258 VBD");
  EXPECT_EQ(Inspector_Ppu1Rows().size(), 60u);
  EXPECT_EQ(Inspector_Ppu2Rows().size(), 30u);
  EXPECT_EQ(Inspector_Ppu2Rows()[29][0], "421F JOY4H");
}

// ---- a machine with a program ----

class BrovelInspectorStep : public ChipMachine {
 protected:
  TLineUnits savedUnits_ = LineUnits;
  void SetUp() override {
    ChipMachine::SetUp();
    Inspector_Init();
    BreakpointTable = TBreakpointTable{};
  }
  void TearDown() override {
    BreakpointTable = TBreakpointTable{};
    LineUnits = savedUnits_;
    ChipMachine::TearDown();
    Cart = TCartState{};
  }
  // A plain LoROM image whose reset runs the bytes from $00:8000.
  void LoadProgram(const std::vector<uint8_t>& code, uint32_t at = 0) {
    std::vector<uint8_t> image = ChipImage(0x20000, 0x20, 0x00);
    for (size_t i = 0; i < code.size(); i++) image[at + i] = code[i];
    LoadImage(image, kChipNone);
  }
  static std::string First(const TInspectorListing& l) { return l.Lines.empty() ? std::string() : l.Lines.front(); }
};

// Stepping inside the lines shown moves only the selection; a jump
// outside them starts the listing at the new instruction.
TEST_F(BrovelInspectorStep, ListingStaysWhileSteppingInsideIt) {
  // $8000 inx; inx; jmp $9000 ... $9000 bra $9000
  std::vector<uint8_t> code(0x1002, 0xEA);
  code[0] = 0xE8;
  code[1] = 0xE8;
  code[2] = 0x4C;
  code[3] = 0x00;
  code[4] = 0x90;
  code[0x1000] = 0x80;
  code[0x1001] = 0xFE;
  LoadProgram(code);
  Inspector_UpdateCpuPage();
  ASSERT_EQ(Inspector.Cpu.Lines.size(), 64u);
  EXPECT_EQ(First(Inspector.Cpu), "008000 inx     ");
  EXPECT_EQ(Inspector.Cpu.Addresses[2], 0x008002u);
  EXPECT_EQ(Inspector.Cpu.Selected, 0);
  const std::vector<std::string> lines = Inspector.Cpu.Lines;
  for (int selected : {1, 2}) {
    Inspector_Step();
    EXPECT_EQ(Inspector.Cpu.Lines, lines);
    EXPECT_EQ(Inspector.Cpu.Selected, selected);
  }
  Inspector_Step();  // the jump
  EXPECT_EQ(First(Inspector.Cpu), "009000 bra     $9000");
  EXPECT_EQ(Inspector.Cpu.Addresses[0], 0x009000u);
  EXPECT_EQ(Inspector.Cpu.Selected, 0);
  EXPECT_EQ(Inspector.Cpu.Lines.size(), 64u);
}

// A step that carries LineClock past 680 ends the line (VCounter + 1, the
// clock at the overshoot); one that ends exactly at 680 does not.
TEST_F(BrovelInspectorStep, StepPastTheLineEnd) {
  LoadProgram({0x80, 0xFE});
  Inspector_UpdateCpuPage();
  LineClock = 100;
  FrameLoop.ApuClock = 100;
  Inspector_Step();
  const uint16_t cost = static_cast<uint16_t>(LineClock - 100);
  ASSERT_GT(cost, 0);
  struct Case {
    uint16_t Start;
    uint16_t Line;
    uint16_t Clock;
  };
  for (const Case c : {Case{static_cast<uint16_t>(680 - cost), 20, 680}, Case{static_cast<uint16_t>(681 - cost), 21, 1}}) {
    Bus.VCounter = 20;
    LineClock = c.Start;
    FrameLoop.ApuClock = c.Start;
    Inspector_Step();
    EXPECT_EQ(Bus.VCounter, c.Line) << c.Start;
    EXPECT_EQ(LineClock, c.Clock) << c.Start;
  }
}

// The sound CPU's clock compares signed: a clock behind LineClock by a
// wrap (-16 against 10) catches up; unsigned it would count as far ahead.
TEST_F(BrovelInspectorStep, SoundCpuCatchUpComparesSigned) {
  LoadProgram({0x80, 0xFE});
  Inspector_UpdateCpuPage();
  uint32_t apuSteps = 0;
  static uint32_t* counter = nullptr;
  counter = &apuSteps;
  LineUnits.ApuStep = [] {
    (*counter)++;
    FrameLoop.ApuClock = static_cast<uint16_t>(FrameLoop.ApuClock + 8);
  };
  LineClock = 10;
  FrameLoop.ApuClock = 0xFFF0;
  Inspector_Step();
  EXPECT_GT(apuSteps, 0u);
  EXPECT_GE(static_cast<int16_t>(FrameLoop.ApuClock), static_cast<int16_t>(LineClock));
}

// While MDMAEN is set a step moves one unit of the general DMA and the
// processor stands.
TEST_F(BrovelInspectorStep, StepDuringGeneralDmaRunsOneUnit) {
  LoadProgram({0xE8, 0x80, 0xFD});
  Inspector_UpdateCpuPage();
  BUS_WriteByte(0, 0x4300, 0x00);  // A bus to B bus, one register
  BUS_WriteByte(0, 0x4301, 0x04);  // OAMDATA
  BUS_WriteByte(0, 0x4302, 0x00);
  BUS_WriteByte(0, 0x4303, 0x00);
  BUS_WriteByte(0, 0x4304, 0x7E);
  BUS_WriteByte(0, 0x4305, 0x10);
  BUS_WriteByte(0, 0x4306, 0x00);
  BUS_WriteByte(0, 0x420B, 0x01);
  const uint16_t pc = SCPU.PC;
  Inspector_Step();
  EXPECT_EQ(SCPU.PC, pc);
  EXPECT_EQ(DMA.DmaRegs[5] | (DMA.DmaRegs[6] << 8), 0x0F);
  EXPECT_EQ(IO.MDMAEN, 0x01);
  for (int i = 0; i < 15; i++) Inspector_Step();
  EXPECT_EQ(IO.MDMAEN, 0x00);
  Inspector_Step();
  EXPECT_EQ(SCPU.PC, pc + 1);  // the processor again
}

// The boxes: enabled entries checked, disabled ones grayed; a click on a
// grayed line removes its entry, on an empty one adds an enabled entry,
// nothing when the table is full.
TEST_F(BrovelInspectorStep, BreakpointBoxes) {
  LoadProgram({0xEA, 0xEA, 0xEA, 0xEA, 0x80, 0xFE});
  Debug_AddBreakpoint(0x008000);
  Debug_AddBreakpoint(0x008001 | kBreakpointDisabled);
  Inspector_UpdateCpuPage();
  EXPECT_EQ(Inspector.Cpu.Checks[0], kCheckOn);
  EXPECT_EQ(Inspector.Cpu.Checks[1], kCheckDisabled);
  EXPECT_EQ(Inspector.Cpu.Checks[2], kCheckNone);
  Inspector_ToggleBreakpoint(1);
  EXPECT_EQ(Inspector.Cpu.Checks[1], kCheckNone);
  EXPECT_EQ(Debug_FindBreakpoint(0x008001), -1);
  Inspector_ToggleBreakpoint(2);
  EXPECT_EQ(Inspector.Cpu.Checks[2], kCheckOn);
  EXPECT_EQ(Debug_FindBreakpoint(0x008002), 0);
  for (uint32_t i = BreakpointTable.Count; i < kBreakpointCapacity; i++) Debug_AddBreakpoint(0x100000 + i);
  Inspector_ToggleBreakpoint(3);
  EXPECT_EQ(Inspector.Cpu.Checks[3], kCheckNone);
  EXPECT_EQ(Debug_FindBreakpoint(0x008003), -1);
  // The table changed behind the listing: the boxes read it again.
  BreakpointTable.Entries[0] |= kBreakpointDisabled;
  Inspector_ReadBreakpointStates();
  EXPECT_EQ(Inspector.Cpu.Checks[0], kCheckDisabled);
}

// Pages by image kind.
TEST_F(BrovelInspectorStep, PagesShownByImageKind) {
  struct Case {
    uint8_t NesMode, Chip;
    std::vector<int> Shown;
  };
  const Case cases[] = {
      {0, kChipNone, {kPage65816, kPageSpc700, kPagePpu, kPageCpu, kPageBus}},
      {1, kChipNone, {kPage65816, kPageNes, kPageBus}},
      {0, kChipSa1, {kPage65816, kPageSpc700, kPageSa1, kPagePpu, kPageCpu, kPageBus}},
      {0, kChipSuperFx, {kPage65816, kPageSpc700, kPageSuperFx, kPagePpu, kPageCpu, kPageBus}},
  };
  for (const Case& c : cases) {
    Cart.NesMode = c.NesMode;
    Cart.CartChipType = c.Chip;
    std::vector<int> shown;
    for (int page = 0; page < kInspectorPageCount; page++)
      if (Inspector_PageVisible(page)) shown.push_back(page);
    EXPECT_EQ(shown, c.Shown) << int(c.NesMode) << " " << int(c.Chip);
  }
  Cart.NesMode = 0;
  Cart.CartChipType = kChipNone;
}

// The memory grid reads through the side-effect-free peek: the NMI flag of
// $4210, the work-RAM port's address, the video-memory port's address, the
// counter flip-flop and the open-bus byte stay; open bus shows empty cells.
TEST_F(BrovelInspectorStep, MemoryGridChangesNothing) {
  LoadProgram({0x80, 0xFE});
  IO.RDNMI |= 0x80;
  WRAM.WMADD = 0x00123;
  WorkRAM[0x123] = 0x9C;
  BUS_WriteByte(0, 0x2115, 0x80);
  BUS_WriteByte(0, 0x2116, 0x40);
  BUS_WriteByte(0, 0x2117, 0x00);
  Bus.OpenBusValue = 0x5A;
  const uint16_t vramAddress = PPU.P1.VRAMAddress;
  const uint16_t clock = LineClock;
  const TGridRows io = Inspector_MemoryRows(0x421, true);   // $4210-$430F
  const TGridRows ports = Inspector_MemoryRows(0x213, true);  // $2130-$222F
  EXPECT_EQ(io[0][0], "004210");
  EXPECT_EQ(io[0][1], Inspector_Hex(BUS_PeekByte(0, 0x4210), 2));
  EXPECT_GE(io[0][1], "80");
  EXPECT_EQ(IO.RDNMI & 0x80, 0x80);
  EXPECT_EQ(ports[5][1], "9C");  // $2180
  EXPECT_EQ(WRAM.WMADD, 0x00123u);
  EXPECT_EQ(PPU.P1.VRAMAddress, vramAddress);
  EXPECT_EQ(PPU2.FlipFlopH, 0);
  EXPECT_EQ(Bus.OpenBusValue, 0x5A);
  EXPECT_EQ(LineClock, clock);
  const TGridRows open = Inspector_MemoryRows(0x600, true);  // $6000: nothing there
  EXPECT_EQ(open[0][1], "");
  // Rows wrap at the end of the 24-bit space.
  EXPECT_EQ(Inspector_MemoryRows(0xFFFFF, true)[1][0], "000000");
}

// The SA-1 listing reads the SA-1's own view: its I-RAM at $0000, where
// the S-CPU sees work RAM. The memory grid over BW-RAM leaves a running
// character conversion where it stood.
TEST_F(BrovelInspectorStep, Sa1ListingReadsTheSa1sView) {
  LoadImage(ChipImage(0x80000, 0x23, 0x34), kChipSa1);
  SA1.IRAM[0] = 0xEA;  // nop
  WorkRAM[0] = 0xE8;   // inx
  SA1CPU.PB = 0;
  SA1CPU.PC = 0x0000;
  FrameLoop.Sa1Running = 1;
  Inspector_UpdateSa1Page();
  ASSERT_EQ(Inspector.Sa1.Lines.size(), 64u);
  EXPECT_EQ(First(Inspector.Sa1), "000000 nop     ");
  EXPECT_EQ(Inspector_PeekCpu(0, 0), 0xE8);
  FrameLoop.Sa1Running = 0;

  SA1.ConversionActive = 1;
  SA1.TileBytes = 24;  // 256 reads are not a whole number of tiles
  SA1.ByteIndex = 5;
  Inspector_MemoryRows(0x40000, true);  // $40:0000
  EXPECT_EQ(SA1.ByteIndex, 5);
  SA1.ConversionActive = 0;
}

}  // namespace
}  // namespace brovel_test
