/*
 * Tests the text console: a grid of cells, each holding a character in its low byte and a colour
 * in its high byte, with one cursor index that moves on line feed and carriage return, wraps and
 * scrolls. They also cover the redraw into a 640-pixel-wide bitmap, gated by a dirty flag, the
 * echo of log lines, font files that change the glyph height and the row count, and the shapes of
 * the built-in font. The console is global state, so each test starts from and ends with a fresh
 * Console_Init.
 */
#include "frame/console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frame/log.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Console_Init(); }
  void TearDown() override { Console_Init(); }

  // Takes the low byte of each of the row's 80 cells and trims only trailing zero bytes, so an
  // empty row gives "" while inner zeros stay, as in "X\0\0de".
  static std::string RowText(int row) {
    std::string s;
    for (int c = 0; c < kConsoleColumns; c++) s.push_back(static_cast<char>(ConsoleCells[row * 80 + c] & 0xFF));
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
  }
  static uint8_t RowColour(int row, int column = 0) { return ConsoleCells[row * 80 + column] >> 8; }
  // The cursor is one cell index, so index 163 is row 2, column 3.
  static int CursorRow() { return ConsoleCursor / 80; }
  static int CursorColumn() { return ConsoleCursor % 80; }
  // Always reads the built-in font, not a loaded one: 16 bytes per character, one byte per pixel
  // row, with the leftmost pixel in bit 7.
  static std::vector<uint8_t> Glyph(uint8_t c) {
    return std::vector<uint8_t>(ConsoleBuiltinFont.begin() + c * 16, ConsoleBuiltinFont.begin() + c * 16 + 16);
  }
};

}  // namespace

TEST_F(ConsoleTest, StartsWithTwentyFiveRowsInLightGrey) {
  EXPECT_EQ(ConsoleGlyphHeight, 16);
  // 25 rows of 80 cells: 400 pixel rows divided by glyphs 16 high.
  EXPECT_EQ(ConsoleCapacity, 2000);
  EXPECT_EQ(ConsoleCursor, 0);
  EXPECT_EQ(ConsoleRowEnd, 79);
  EXPECT_EQ(ConsoleColour, 7);
  EXPECT_EQ(ConsoleFont, ConsoleBuiltinFont);
}

TEST_F(ConsoleTest, LineFeedCarriageReturnAndWrap) {
  Console_Write("abc");
  Console_WriteChar(10);  // down a row, same column
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 3);
  Console_Write("de");
  Console_WriteChar(13);  // back to the row start
  EXPECT_EQ(CursorColumn(), 0);
  Console_Write("X");
  EXPECT_EQ(RowText(0), "abc");
  EXPECT_EQ(RowText(1), std::string("X\0\0de", 5));

  // 80 characters then CR LF leave one empty row.
  Console_Init();
  // The 80 characters fill row 0 and the cursor wraps to row 1, column 0. The CR keeps it there
  // and the LF moves it to row 2, so row 1 stays empty.
  Console_WriteLn(TShortStr(std::string(80, '=')));
  EXPECT_EQ(RowText(0), std::string(80, '='));
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 0);

  // Tabs, backspaces and 0 bytes are stored like any character.
  Console_Init();
  Console_Write(TShortStr(std::string("\t\b\0z", 4)));
  EXPECT_EQ(ConsoleCells[0] & 0xFF, 9);
  EXPECT_EQ(ConsoleCells[1] & 0xFF, 8);
  EXPECT_EQ(ConsoleCells[2] & 0xFF, 0);
  EXPECT_EQ(ConsoleCells[3] & 0xFF, 'z');
  EXPECT_EQ(CursorColumn(), 4);
}

TEST_F(ConsoleTest, ScrollsOneRowAndBlanksTheLastInTheCurrentColour) {
  for (int i = 0; i < 25; i++) {
    ConsoleColour = static_cast<uint8_t>(i % 16);
    Console_WriteLn(TShortStr("line " + std::to_string(i)));
  }
  // The 25th line's line feed scrolled once.
  EXPECT_EQ(RowText(0), "line 1");
  EXPECT_EQ(RowColour(0), 1);
  EXPECT_EQ(RowText(23), "line 24");
  EXPECT_EQ(RowColour(23), 24 % 16);
  EXPECT_EQ(RowText(24), "");
  // Each blank cell is character 0 with the colour of the last line, 24 % 16 = 8, in the high
  // byte: 0x0800.
  for (int c = 0; c < 80; c++) ASSERT_EQ(ConsoleCells[24 * 80 + c], (24 % 16) << 8);
  EXPECT_EQ(CursorRow(), 24);
  // Wrapping past the last column of the last row scrolls as well.
  ConsoleColour = 0x1E;
  // From row 24, column 0, the 80th character wraps past the last row and scrolls, so those 80 end
  // on row 23. The 81st lands on row 24, whose fresh blanks take colour 0x1E.
  Console_Write(TShortStr(std::string(81, '#')));
  EXPECT_EQ(RowText(22), "line 24");
  EXPECT_EQ(RowText(23), std::string(80, '#'));
  EXPECT_EQ(RowText(24), "#");
  EXPECT_EQ(RowColour(24, 1), 0x1E);
  EXPECT_EQ(ConsoleCells[2000], 0) << "nothing written past the screen";
}

TEST_F(ConsoleTest, RedrawPaintsCellsInTheirColoursOnlyWhenDirty) {
  ConsoleColour = 12;
  Console_Write("A");
  ConsoleColour = 0x1F;  // white on blue
  Console_Write(" ");
  ASSERT_TRUE(Console_Redraw());
  EXPECT_EQ(ConsoleDirty, 0);
  EXPECT_FALSE(Console_Redraw());

  std::vector<uint8_t> a = Glyph('A');
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 8; x++) {
      // The low nibble of the colour is the foreground and the high nibble the background: colour
      // 12 draws 0xFF5555 on black, and 0x1F's background 1 gives 0x0000AA.
      uint32_t expected = (a[y] & (0x80 >> x)) ? 0xFF5555u : 0x000000u;
      ASSERT_EQ(ConsoleBitmap[y * 640 + x], expected) << x << "," << y;
      ASSERT_EQ(ConsoleBitmap[y * 640 + 8 + x], 0x0000AAu);  // the blank on blue
    }
  // The bottom-right pixel of the 640 x 400 bitmap belongs to an untouched cell, so it stays
  // black.
  EXPECT_EQ(ConsoleBitmap[399 * 640 + 639], 0u);
  Console_WriteChar('b');
  EXPECT_EQ(ConsoleDirty, 1);
}

TEST_F(ConsoleTest, LogLinesAreEchoedInTheWritersColour) {
  Log_ColourLine(12, "file not found: x.rom");
  Log_Line("next");
  EXPECT_EQ(RowText(0), "file not found: x.rom");
  EXPECT_EQ(RowColour(0), 12);
  EXPECT_EQ(RowText(1), "next");
  EXPECT_EQ(RowColour(1), 12);  // keeps the colour until someone changes it
  // The sink that tests record the log with still sees every line.
  LogCapture capture;
  ConsoleColour = 11;
  Log_Line("State loaded.");
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].first, 11);
  EXPECT_EQ(capture.Lines()[0].second, "State loaded.");
  EXPECT_EQ(RowText(2), "State loaded.");
}

TEST_F(ConsoleTest, FontFilesSetTheGlyphHeight) {
  TempFolders folders;
  std::vector<uint8_t> font8(2048);
  for (size_t i = 0; i < font8.size(); i++) font8[i] = static_cast<uint8_t>(i * 7);
  WriteFile(folders.Path("8x8.fon"), font8);
  // 30 lines put the cursor on row 25 or beyond, which the 50 rows of an 8-pixel font can still
  // hold.
  for (int i = 0; i < 30; i++) Console_WriteLn("x");
  ASSERT_TRUE(Console_LoadFont(folders.Path("8x8.fon")));
  EXPECT_EQ(ConsoleGlyphHeight, 8);
  EXPECT_EQ(ConsoleCapacity, 4000);
  EXPECT_EQ(ConsoleFont[2047], font8[2047]);
  Console_Redraw();

  struct Case {
    const char* Name;
    size_t Size;
    bool Taken;
    int Height;
  } cases[] = {
      {"missing.fon", 0, false, 8},   {"short.fon", 1023, false, 8}, {"tiny.fon", 100, false, 8},
      {"4rows.fon", 1024, true, 4},   {"big.fon", 5000, true, 16},
  };
  // Each font that is taken has a height of its size divided by 256, at most 16: 1024 gives 4,
  // 2048 gives 8, 5000 gives 16. Missing files and files under 1024 bytes are refused and keep the
  // height before.
  for (const Case& c : cases) {
    if (c.Size) WriteFile(folders.Path(c.Name), std::vector<uint8_t>(c.Size, 0x55));
    EXPECT_EQ(Console_LoadFont(folders.Path(c.Name)), c.Taken) << c.Name;
    EXPECT_EQ(ConsoleGlyphHeight, c.Height) << c.Name;
    EXPECT_EQ(ConsoleCapacity, (400 / c.Height) * 80) << c.Name;
    EXPECT_LT(ConsoleCursor, ConsoleCapacity) << c.Name;
    Console_Redraw();  // every height draws inside the bitmap
    // After 40 more lines the next, smaller capacity checks that the cursor is pulled back inside
    // it, for example from 8000 cells down to 2000.
    for (int i = 0; i < 40; i++) Console_WriteLn("y");  // push the cursor down for the next font
  }
}

TEST_F(ConsoleTest, BuiltInFontHasDistinctPrintableGlyphsAndJoinedLines) {
  EXPECT_EQ(Glyph(' '), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(Glyph(0), std::vector<uint8_t>(16, 0));
  std::set<std::string> seen;
  for (int c = 33; c < 127; c++) {
    std::vector<uint8_t> g = Glyph(static_cast<uint8_t>(c));
    EXPECT_NE(g, std::vector<uint8_t>(16, 0)) << "empty glyph " << c;
    EXPECT_TRUE(seen.insert(std::string(g.begin(), g.end())).second) << "duplicate glyph " << c;
  }
  for (int c = 128; c < 255; c++) EXPECT_NE(Glyph(static_cast<uint8_t>(c)), std::vector<uint8_t>(16, 0)) << c;
  // Line-drawing characters reach the cell edges so they join up.
  std::vector<uint8_t> horizontal = Glyph(196), vertical = Glyph(179), cross = Glyph(206);
  int full = 0;
  for (uint8_t row : horizontal) full += row == 0xFF;
  // The horizontal line is a doubled row of 0xFF, so exactly two rows are full.
  EXPECT_EQ(full, 2);  // one doubled row
  for (uint8_t row : vertical) EXPECT_NE(row, 0);
  // Equal, non-empty top and bottom rows let the cross join the glyphs above and below it.
  EXPECT_EQ(cross[0], cross[15]);
  EXPECT_NE(cross[0], 0);
  EXPECT_EQ(Glyph(219), std::vector<uint8_t>(16, 0xFF));
  // Accented letters keep their base letter's body.
  std::vector<uint8_t> e = Glyph('e'), eAcute = Glyph(130);
  // Rows 4 to 15 match the plain 'e'. The accent sits in rows 0 to 3.
  EXPECT_EQ(std::vector<uint8_t>(e.begin() + 4, e.end()), std::vector<uint8_t>(eAcute.begin() + 4, eAcute.end()));
  EXPECT_NE(eAcute[0], 0);
}
