// The inspector's page texts, built without a window, on small states of
// the NES and Super Famicom demos: register rows, listings with their boxes,
// the picture-unit, I/O and DMA lines and the memory rows, and that looking
// changes nothing in the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/breakpoints.h"
#include "debugger/pages.h"
#include "debugger/symbols.h"
#include "frame/bus.h"
#include "loader/gamepak.h"
#include "nes/nes_apu.h"
#include "nes/nes_cpu.h"
#include "nes/nes_ppu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// Joins name and value with "=" so a whole page can be compared against one vector of strings.
std::vector<std::string> Rows(const std::vector<TPageValue>& values) {
  std::vector<std::string> rows;
  for (const auto& v : values) rows.push_back(v.first + "=" + v.second);
  return rows;
}

// An ASSERT inside a void helper returns only from the helper, so the calling test carries on even
// if the load fails.
void LoadNES() { ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes")); }
void LoadSFC() { ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc")); }

TEST(InspectorPages, RegisterRowsPerProcessor) {
  TCPURegisters r{};
  // Fields in the order A, X, Y, S, PC, P; the 2A03 prints P in upper case and the plain 6502
  // prints it in lower case.
  r.R6502 = T6502Registers{0x12, 0x34, 0x56, 0xFD, 0xC0A5, 0xA4};
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_2A03, r)),
            (std::vector<std::string>{"A=12", "X=34", "Y=56", "S=fd", "PC=c0a5", "P=A4"}));
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_6502, r)).back(), "P=a4");

  r = TCPURegisters{};
  // Fields in the order A, X, Y, D, S, PC, then program bank, DB, P and E; the rows list S before
  // D, and join bank 0x80 with PC 0x8000 into 808000.
  r.R65816 = T65816Registers{0x1234, 0xABCD, 0x0001, 0x2100, 0x01FF, 0x8000, 0x80, 0x7E, 0x3C, 1};
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_65816, r)),
            (std::vector<std::string>{"A=1234", "X=abcd", "Y=0001", "S=01ff", "D=2100", "PC=808000", "DB=7e",
                                      "P=3C E+"}));
  r.R65816.E = 0;
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_65816, r)).back(), "P=3C E-");
  EXPECT_EQ(Page_ProgramAddress(PROCESSOR_65816, r), 0x808000u);
  // The 24-bit address is split back into bank 7e and PC 1234, which row 5 shows again.
  Page_SetProgramAddress(PROCESSOR_65816, r, 0x7E1234);
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_65816, r))[5], "PC=7e1234");

  r = TCPURegisters{};
  // The second field shows as Y and the third as X, and the 8-bit SP is shown in page 1 as 01ef.
  r.RSPC700 = TSPC700Registers{0x0A, 0x0B, 0x0C, 0xEF, 0xFFC0, 0x02};
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_SPC700, r)),
            (std::vector<std::string>{"A=0a", "X=0c", "Y=0b", "SP=01ef", "PC=ffc0", "P=02"}));

  r = TCPURegisters{};
  r.RSM83 = TSM83Registers{0x01B0, 0x0013, 0x00D8, 0x014D, 0xFFFE, 0x0100, 0, 0, 0, 1};
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_SM83, r)),
            (std::vector<std::string>{"af=01b0", "bc=0013", "de=00d8", "hl=014d", "sp=fffe", "pc=0100", "ie=1"}));

  // A cleared snapshot: the rows a page starts with.
  r = TCPURegisters{};
  // For a cleared snapshot, only the row counts and the first row are checked; a processor with no
  // kind gives no rows.
  EXPECT_EQ(Page_RegisterRows(PROCESSOR_68000, r).size(), 18u);
  EXPECT_EQ(Rows(Page_RegisterRows(PROCESSOR_X86, r)).front(), "ax=0000");
  EXPECT_EQ(Page_RegisterRows(PROCESSOR_ARM7, r).size(), 18u);
  EXPECT_TRUE(Page_RegisterRows(PROCESSOR_NONE, r).empty());
}

// Stepping inside the listing selects the line; leaving it rebuilds it.
// Boxes follow the breakpoint table: checked, grayed, clear.
TEST(NESInspectorPages, ListingSelectsRebuildsAndShowsBoxes) {
  LoadNES();
  Brk_Clear();
  const TMachineProcessor& p = CurrentMachine->Processors[0];
  const uint32_t pc = Page_ProgramAddress(p.Kind, Page_Registers(p));
  TPageListing l;
  // The first build returns true, with the program counter's line at index 0.
  EXPECT_TRUE(Page_UpdateListing(p, pc, kListingLines, l));
  ASSERT_EQ(l.Lines.size(), 41u);
  EXPECT_EQ(l.Selected, 0);
  EXPECT_EQ(l.Addresses[0], pc);
  // Page_Identifier gives eight hex digits, and a listing line starts with the low four of them.
  EXPECT_EQ(l.Lines[0].substr(0, 4), Page_Identifier(pc).substr(4, 4));
  // An address already in the listing only moves the selection and returns false.
  EXPECT_FALSE(Page_UpdateListing(p, l.Addresses[5], kListingLines, l));
  EXPECT_EQ(l.Selected, 5);
  // An address 0x100 past the last line lies outside the listing, so it is rebuilt starting there.
  EXPECT_TRUE(Page_UpdateListing(p, l.Addresses[40] + 0x100, kListingLines, l));
  EXPECT_EQ(l.Selected, 0);

  const uint32_t a = l.Addresses[2];
  // -1 means there is no breakpoint; the toggle then adds one and returns 0, which is used as the
  // index to disable it.
  EXPECT_EQ(Page_BoxState(a), -1);
  EXPECT_EQ(Page_ToggleBreakpoint(a), 0);
  Brk_SetEnabled(0, false);
  EXPECT_EQ(Page_BoxState(a), 1);
  // A disabled breakpoint shows as 1, and toggling it again removes it and returns -1.
  EXPECT_EQ(Page_ToggleBreakpoint(a), -1);
  EXPECT_EQ(BreakpointCount, 0);
}

// Step completes exactly one instruction; a refresh at an instruction start
// changes nothing.
TEST(InspectorPages, StepRunsExactlyOneInstruction) {
  for (const char* demo : {"/demo/nes/nes-demo.nes", "/demo/sfc/sfc-demo.sfc"}) {
    SCOPED_TRACE(demo);
    ASSERT_TRUE(GamePak_Load(SourceFolder() + demo));
    const TMachineProcessor& p = CurrentMachine->Processors[0];
    ASSERT_NE(p.Step, nullptr);
    ASSERT_NE(p.Sync, nullptr);
    p.Sync();
    const uint32_t pc = Page_ProgramAddress(p.Kind, Page_Registers(p));
    TPageListing l;
    Page_UpdateListing(p, pc, kListingLines, l);
    // Building the listing and syncing again leaves the program counter where it was.
    p.Sync();
    EXPECT_EQ(Page_ProgramAddress(p.Kind, Page_Registers(p)), pc);
    for (int i = 1; i <= 3; i++) {
      p.Step();
      // Addresses[i] is the i-th line after pc, so this holds only while the demos' first three
      // instructions run straight on.
      EXPECT_EQ(Page_ProgramAddress(p.Kind, Page_Registers(p)), l.Addresses[i]) << "step " << i;
    }
  }
}

TEST(SFCInspectorPages, PictureUnitLines) {
  LoadSFC();
  Sym_Clear();
  // Symbols with the full mask and key 0 become visible only after Sym_Activate(0); the register
  // list shows one line for each, so there are two lines here.
  Sym_Add(0x2105, 0xFFFFFF, 0, TShortStr("BGMODE"));
  Sym_Add(0x2107, 0xFFFFFF, 0, TShortStr("BG1SC"));
  Sym_Activate(0);
  SFCPPU.P1.BGMODE = 0x13;
  SFCPPU.P1.BGSC[0] = 0x7D;
  SFCPPU.P1.BG12NBA = 0x42;
  SFCPPU.P1.BGOFS[0] = 300;
  SFCPPU.P1.BGOFS[1] = 7;
  SFCPPU.P1.OAM[0x208] = 0xAB;
  EXPECT_EQ(Page_SPPURegisters(), (std::vector<std::string>{"2105 13 BGMODE", "2107 7d BG1SC"}));
  // BGSC 0x7D has size bits 0x7D & 3 = 1, giving 32x64, and BGMODE 0x13 has bit 4 set, giving BG1
  // 16x16 characters.
  EXPECT_EQ(Rows(Page_SPPUValues()),
            (std::vector<std::string>{"BG1 Horizontal Offset=300", "BG1 Vertical Offset=7",
                                      "BG1 Name Base Address=$4200", "BG1 SC Base Address=$7D00",
                                      "BG1 SC Size=1 - 32x64", "BG1 Character Size=1 - 16x16"}));
  const std::vector<std::string> oam = Page_SPPUSprites();
  // The 0x220 OAM bytes at 8 a line make 68 lines, and 0x208 / 8 = 65 is the line holding the high
  // table byte.
  ASSERT_EQ(oam.size(), 68u);
  EXPECT_EQ(oam[65].substr(0, 8), "0208 ab ");
  Sym_Clear();
}

TEST(SFCInspectorPages, CPURegistersAndDMALines) {
  LoadSFC();
  Sym_Clear();
  Sym_Add(0x4200, 0xFFFFFF, 0, TShortStr("NMITIMEN"));
  Sym_Add(0x420D, 0xFFFFFF, 0, TShortStr("MEMSEL"));
  Sym_Add(0x4220, 0xFFFFFF, 0, TShortStr("PAST"));
  Sym_Activate(0);
  NMITIMEN = 0xB1;
  MEMSEL = 0x01;
  WRIO = 0x7F;
  // A register with no readable value shows "..".
  EXPECT_EQ(Page_5A22Registers(), (std::vector<std::string>{"4200 b1 NMITIMEN", "420d 01 MEMSEL", "4220 .. PAST"}));
  // NMITIMEN 0xB1 sets NMI (0x80), both IRQ bits (0x30) and auto-joy (0x01); MEMSEL bit 0 selects
  // 3.58MHz, and WRIO with bit 7 clear leaves latching off.
  EXPECT_EQ(Rows(Page_5A22Values()),
            (std::vector<std::string>{"IRQ=H/V", "Non-Maskable IRQ=Enabled", "Auto-Joy Reading=Enabled",
                                      "Memory Speed Select=3.58MHz", "Counter Latching=Disabled"}));
  NMITIMEN = 0x10;
  MEMSEL = 0;
  Page_5A22Registers();
  EXPECT_EQ(Page_5A22Values()[0].second, "Horizontal");
  EXPECT_EQ(Page_5A22Values()[3].second, "2.68MHz");
  // Channel 2 set up as a program does, through the bus.
  const uint8_t kChannel[12] = {0x41, 0x26, 0x00, 0x90, 0x7E, 0x34, 0x12, 0x7F, 0x56, 0x78, 0x9A, 0xBC};
  for (uint16_t i = 0; i < 12; i++) SFC_BusWrite(0x00, static_cast<uint16_t>(0x4320 + i), kChannel[i]);
  const std::vector<std::string> dma = Page_DMARegisters();
  ASSERT_EQ(dma.size(), 16u);
  for (const std::string& line : dma) EXPECT_EQ(line.size(), 4u + 8 * 3) << line;
  EXPECT_EQ(dma[0].substr(0, 4), "4300");
  EXPECT_EQ(dma[15].substr(0, 4), "4378");
  // $43x0-$43xB answer ($43xF is $43xB again); $43xC-$43xE do not.
  EXPECT_EQ(dma[4], "4320 41 26 00 90 7e 34 12 7f");
  EXPECT_EQ(dma[5], "4328 56 78 9a bc .. .. .. bc");
  Sym_Clear();
}

TEST(NESInspectorPages, PictureUnitLinesAndSprites) {
  LoadNES();
  // PPUCTRL 0x98 sets both pattern bases to $1000 with 8x8 sprites; PPUMASK 0x1A turns off
  // background clipping, leaves sprite clipping on and makes both visible.
  NESPPUCtrl = 0x98;
  NESPPUMask = 0x1A;
  NESPPUStatus = 0x80;
  NESOAMAddr = 0x04;
  NESOAM[0] = 0x3F;
  NESOAM[2] = 0xFF;
  EXPECT_EQ(Page_NESRegisters()[0], "2000 98 PPUCTRL");
  EXPECT_EQ(Page_NESRegisters()[1], "2001 1A PPUMASK");
  EXPECT_EQ(Page_NESRegisters()[2], "2002 80 PPUSTAT");
  EXPECT_EQ(Page_NESRegisters()[4], "2004 3F SPRDATA");
  EXPECT_EQ(Page_NESRegisters()[7], "2007 .. PPUDATA");
  EXPECT_EQ(Rows(Page_NESValues()),
            (std::vector<std::string>{"SCR Base Address=1000", "SCR Clipping=Disabled", "SCR Visible=True",
                                      "SPR Character Size=8x8", "SPR Base Address=1000", "SPR Clipping=Enabled",
                                      "SPR Visible=True"}));
  const std::vector<std::string> spr = Page_NESSprites();
  // 256 OAM bytes at 8 a line make 32 lines.
  ASSERT_EQ(spr.size(), 32u);
  // The attribute byte $ff shows as e3.
  EXPECT_EQ(spr[0].substr(0, 13), "0000 3f " + spr[0].substr(8, 2) + " e3");
}

// The memory rows: bytes and characters, open bus as empty cells; the
// picture unit's and sound unit's registers are peeked, the pads not read.
TEST(NESInspectorPages, BusRowsPeekWithoutChangingTheMachine) {
  LoadNES();
  for (int i = 0; i < 16; i++) WorkRAM[0x10 + i] = static_cast<uint8_t>(i == 0 ? 'H' : i == 1 ? 'i' : i);
  TBusRow row = Page_BusRow(0x10);
  EXPECT_EQ(row.Address, "00000010");
  EXPECT_EQ(row.Cells[0], "48");
  EXPECT_EQ(row.Cells[2], "02");
  // Bytes that cannot be printed show as '.'.
  EXPECT_EQ(row.Text.substr(0, 3), "Hi.");

  // A normal read of $2002 would clear bit 7, and a read of $2007 would move the address; reading
  // the row twice and then checking both shows they are only peeked.
  NESPPUStatus = 0x80;
  NESPPUReadBuffer = 0x5A;
  NESPPUAddr = 0x2345;
  // Setting bit 6 of the IRQ line and comparing it after the $4010 row shows that showing $4015
  // does not clear it.
  NESIRQLine |= 0x40;
  const uint8_t irq = NESIRQLine;
  for (int pass = 0; pass < 2; pass++) {
    row = Page_BusRow(0x2000);
    EXPECT_EQ(row.Cells[2].substr(0, 1), "8");
    EXPECT_EQ(row.Cells[7], "5a");
  }
  EXPECT_EQ(NESPPUStatus & 0x80, 0x80);
  EXPECT_EQ(NESPPUAddr, 0x2345);
  row = Page_BusRow(0x4010);
  EXPECT_EQ(row.Cells[5].size(), 2u);  // $4015
  EXPECT_EQ(NESIRQLine, irq);
  // The pad ports are not read, so their cells are empty and the text has a NUL at their place.
  EXPECT_EQ(row.Cells[6], "");  // $4016
  EXPECT_EQ(row.Cells[7], "");  // $4017
  EXPECT_EQ(row.Text[6], '\0');
  EXPECT_EQ(Page_Identifier(0x7E0010), "007e0010");
}

}  // namespace
