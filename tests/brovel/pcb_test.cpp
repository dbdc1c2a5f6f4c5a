// Super Brovel's board table: each board map probed at a few entries of the
// cartridge view, the RAM each board sets, and the names.
#include "tests/brovel/cart_fixture.h"

#include "brovel/core/dsp_if.h"

#include <sstream>

namespace brovel_cart_test {
namespace {

using BrovelBoards = CartTest;

// Maps a read handler back to the short name used in the probe strings; any handler not listed
// gives "?", so a probe that expects a named handler fails and shows what was found instead.
std::string ReadName(TBusReadHandler h) {
  if (h == &Cart_ReadROM) return "rom";
  if (h == &OpenBusRead) return "open";
  if (h == &Cart_ReadSramLo) return "sramlo";
  if (h == &Cart_ReadSramHi) return "sramhi";
  if (h == &SFX_ReadRAMBank) return "sfxbank";
  if (h == &Cart_ChipWindowRead) return "win";
  if (h == &DSP_ReadPort) return "dsp";
  return "?";
}
// The write-side names: there is no "rom" or "sramhi" here, so a board that puts either in
// CartBankWrite shows "?" in the probe output.
std::string WriteName(TBusWriteHandler h) {
  if (h == &OpenBusWrite) return "open";
  if (h == &Cart_WriteSramLo) return "sramlo";
  if (h == &SFX_WriteRAMBank) return "sfxbank";
  if (h == &Cart_ChipWindowWrite) return "win";
  if (h == &DSP_WritePort) return "dsp";
  return "?";
}

// Probes "R070=..." (CartBankRead entry, hex), "W070=" (CartBankWrite),
// "P60=" (CartPageRead), "C2=" (ChipWindowRead): returns them as found.
std::string Probe(const std::string& probes) {
  // Each item is a kind letter, a hex index and '='; the item is rebuilt with the name actually
  // found, so the caller can compare the whole string with its input.
  std::istringstream in(probes);
  std::string item, out;
  while (in >> item) {
    const char kind = item[0];
    const size_t eq = item.find('=');
    // For "R070=sramlo", eq is 4 and substr(1, 3) is "070", so index 0x70 and
    // Bus.CartBankRead[0x70] is looked up; an unknown kind letter leaves found empty.
    const uint32_t index = static_cast<uint32_t>(std::stoul(item.substr(1, eq - 1), nullptr, 16));
    std::string found;
    if (kind == 'R') found = ReadName(Bus.CartBankRead[index]);
    if (kind == 'W') found = WriteName(Bus.CartBankWrite[index]);
    if (kind == 'P') found = ReadName(Bus.CartPageRead[index]);
    if (kind == 'C') found = ReadName(Bus.ChipWindowRead[index]);
    // Items are joined by single spaces, so an expected string with doubled spaces can never
    // match.
    if (!out.empty()) out += ' ';
    out += item.substr(0, eq) + "=" + found;
  }
  return out;
}

// Each row installs one board and checks its probes, then its SRAM size and battery flag against
// sentinels set just before the install.
TEST_F(BrovelBoards, MapsAndRam) {
  struct TRow {
    uint8_t Board;
    uint8_t RomSize;
    const char* Probes;
    uint32_t SramSize;  // 12345: unchanged
    uint8_t Battery;    // 7: unchanged
  };
  // Board, ROM-size header byte, probes, and the expected SramSize and CartBattery; 12345 and 7
  // mean the board left the sentinel alone.
  const TRow rows[] = {
      {1, 10, "R000=rom R1FF=rom W000=open W1FF=open P00=open P60=open", 12345, 0},
      {2, 11, "R000=rom R03F=rom R040=open R070=sramlo W070=sramlo R170=sramlo R1C0=open P60=open W000=open", 2048, 1},
      {4, 10, "R01F=rom R020=open R07F=sramlo R0F0=sramlo", 8192, 1},
      {9, 10, "R000=open R100=rom R13F=rom R140=open R180=rom R1C0=open R070=sramlo R0F0=sramlo R170=open P10=open",
       8192, 1},
      {3, 10, "R000=open R0EF=open R100=rom R1FF=rom R070=sramlo R0F0=sramlo W100=open P60=open", 2048, 1},
      {7, 10, "R070=sramlo", 32768, 1},
      // The DSP boards place the chip table's port pair.
      {13, 10, "R000=rom R01F=rom R020=open R02F=open R030=dsp R03F=dsp W030=dsp R070=open W070=open", 12345, 0},
      {15, 10, "R01F=rom R020=dsp R03F=dsp W020=dsp R040=open R070=sramlo", 32768, 1},
      {16, 10, "R000=rom R01F=rom R020=open R060=sfxbank R07F=sfxbank W060=sfxbank R160=sfxbank P60=open", 32768, 0},
      {17, 10, "R05F=rom R060=open R070=sfxbank R071=sfxbank R072=open R1F0=sfxbank W071=sfxbank", 32768, 0},
      {19, 10, "R070=sfxbank", 65536, 0},
      {20, 10, "R05F=rom R070=sfxbank R080=open R0C0=open R170=sfxbank R180=open", 65536, 0},
      {22, 10, "R070=sfxbank", 65536, 1},
      {27, 10, "R000=rom R1FF=rom W000=open P00=open P5F=open P60=win C2=sramhi C3=sramhi C0=open C4=open C6=sramhi CF=sramhi",
       2048, 1},
      {33, 10, "C1=sramhi C3=sramhi C2=open CF=sramhi C0=open", 8192, 1},
      {38, 10, "C2=sramhi", 12345, 0},
      {40, 10, "R000=rom R01F=rom R020=open R03F=open R040=rom R060=open R1FF=open R1C0=rom P60=win C2=sramhi", 2048, 1},
      {18, 10, "R000=rom P60=win", 65536, 0},
      {44, 10, "R000=rom", 262144, 1},
      {6, 10, "R000=rom R070=rom", 12345, 7},
      {12, 10, "R000=rom", 12345, 7},
      {200, 10, "R000=rom", 12345, 7},
  };
  for (const TRow& row : rows) {
    // The view is reset for every row so entries placed by the previous board cannot pass the next
    // row's probes.
    Cart_ResetView();
    Cart.CartHeader[kHdrRomSize] = row.RomSize;
    // Sentinels that no board sets, so an unchanged value shows the board did not touch the field.
    Cart.SramSize = 12345;
    Cart.CartBattery = 7;
    PCB_InstallBoardMap(row.Board);
    std::string want = row.Probes;
    EXPECT_EQ(Probe(want), want) << "board " << int(row.Board);
    EXPECT_EQ(Cart.SramSize, row.SramSize) << "board " << int(row.Board);
    EXPECT_EQ(Cart.CartBattery, row.Battery) << "board " << int(row.Board);
  }
  // The last rows leave the sentinel 7 in CartBattery; it is set back to 0 here.
  Cart.CartBattery = 0;
}

TEST_F(BrovelBoards, Names) {
  struct TRow {
    uint8_t Board;
    const char* Name;  // "kept": the text is left as it was
  };
  for (const TRow& row : {TRow{1, "SHVC-1A0N"}, TRow{6, "SHVC-1A5B"}, TRow{17, "SHVC-1CA0N5S"}, TRow{44, "SHVC-1L8B"},
                          TRow{128, "SHVC-4PV5B"}, TRow{129, "SHVC-8PV5B"}, TRow{12, "kept"}, TRow{18, "kept"},
                          TRow{37, "kept"}, TRow{130, "kept"}, TRow{255, "kept"}}) {
    // The text starts as "kept", so boards with no name must leave it untouched, while named
    // boards overwrite it.
    TShortStr text("kept");
    PCB_GetBoardName(row.Board, text);
    EXPECT_EQ(text.Str(), row.Name) << int(row.Board);
  }
}

}  // namespace
}  // namespace brovel_cart_test
