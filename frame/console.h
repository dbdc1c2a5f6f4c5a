// The terminal's text screen: 80 columns of character cells that every log
// line is echoed to, drawn from a bitmap font into a 640 x 400 bitmap. The
// writers only store cells and flag the screen dirty; drawing happens at most
// once per pass of the main window's idle handler (Console_Redraw), so trace
// output costs no drawing per line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/common.h"

constexpr int kConsoleColumns = 80;
constexpr int kConsoleCellCount = 8192;
constexpr int kConsoleFontBytes = 4096;
constexpr int kConsoleWidth = 640;
constexpr int kConsoleHeight = 400;

// A cell: character in bits 7-0, attribute in bits 15-8 (foreground colour
// index in bits 11-8, background in bits 15-12). Row after row, 80 a row.
extern uint16_t ConsoleCells[kConsoleCellCount];
// Glyphs of the 256 character codes one after another, ConsoleGlyphHeight
// bytes each; one byte per pixel row, bit 7 leftmost.
extern std::array<uint8_t, kConsoleFontBytes> ConsoleFont;
extern int32_t ConsoleGlyphHeight;  // 16 with the built-in font
extern int32_t ConsoleCapacity;     // cells on the screen: (400 div height) x 80
extern int32_t ConsoleCursor;       // next cell to write
extern int32_t ConsoleRowStart, ConsoleRowEnd;  // first and last cell of the cursor's row
// Attribute of the next terminal text: low nibble foreground, high nibble
// background colour index. Keeps its value until a writer sets another.
extern uint8_t ConsoleColour;
extern uint8_t ConsoleDirty;  // set by every write, cleared by a redraw
// 640 x 400 pixels, 0x00RRGGBB (the frame bitmap's order).
extern uint32_t ConsoleBitmap[kConsoleWidth * kConsoleHeight];
// The 16 colours of the attribute nibbles, 0xRRGGBB.
extern const uint32_t ConsolePalette[16];
// The built-in 8 x 16 font (the PC's code page 437 character set).
extern const std::array<uint8_t, kConsoleFontBytes> ConsoleBuiltinFont;

// Clears every cell, restores the built-in font, puts the cursor at the
// top-left corner and sets ConsoleColour to 7. The unit starts in this state.
void Console_Init();
// Reads at most 4096 bytes of a font file; the glyph height becomes bytes
// div 256. A file that cannot be opened, or one shorter than 1024 bytes
// (fewer than 4 pixel rows a glyph, more rows than the cells hold), changes
// nothing; the result tells whether the font was taken.
bool Console_LoadFont(const std::string& fileName);
// Moves the cursor when the column is below 80.
void Console_GotoXY(int32_t column, int32_t row);
// LF moves down a row, CR to the row start; every other byte is stored.
// Wraps at column 79 and scrolls by one row past the last row.
void Console_WriteChar(uint8_t c);
void Console_Write(const TShortStr& text);
// Console_Write, then CR and LF.
void Console_WriteLn(const TShortStr& text);
// When the screen is dirty, draws every cell into ConsoleBitmap and clears
// the flag; true when it drew.
bool Console_Redraw();

// Receives every piece of text with the colour it was written in; newline is
// true for Console_WriteLn. Tests record the log through it.
using TConsoleSink = void (*)(const TShortStr& text, bool newline, uint8_t colour);
// Installs a sink (nullptr: none). Returns the previous one.
TConsoleSink Console_SetSink(TConsoleSink sink);
