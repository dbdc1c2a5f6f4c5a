// Super Brovel's picture register block and "SPPU" chunk (BrovelPPU), the
// second chip's palette, colour math and counters (BrovelPPU2), sprite
// memory and evaluation (BrovelOAM), the sprite line and frame buffer
// (BrovelOBJ), one table of edge cases each.
#include <functional>
#include <vector>

#include "brovel/core/oam.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/vram.h"
#include "brovel/core/window.h"
#include "sfc/sfc_ppu_render.h"
#include "tests/brovel/picture_fixture.h"

namespace brovel_test {
namespace {

// Sprite n at (x, y) with the attributes; x bit 8 and the size bit.
void Place(int n, int x, uint8_t y, uint8_t tile = 0, uint8_t attr = 0x30, bool big = false) {
  // The low table holds four bytes a sprite, so sprite n starts at byte 4n; sprite 5 starts at
  // byte 20.
  uint8_t* e = PPU.P1.OAM + 4 * n;
  e[0] = static_cast<uint8_t>(x);
  e[1] = y;
  e[2] = tile;
  e[3] = attr;
  // The high table starts at byte 512 and packs two bits a sprite, four sprites a byte. Bit 0 of
  // the pair is X bit 8 and bit 1 the size bit, so sprite 5 uses bits 2-3 of byte 513.
  uint8_t& h = PPU.P1.OAM[512 + n / 4];
  const int shift = 2 * (n % 4);
  // Only this sprite's two bits are cleared before the new pair is ORed in, so the other three
  // sprites sharing the byte keep theirs.
  h = static_cast<uint8_t>((h & ~(3 << shift)) | ((((x >> 8) & 1) | (big ? 2 : 0)) << shift));
  // The bytes were stored directly, so OamDirty is raised by hand, as a $2104 write that changes a
  // word would raise it (see the same-word case below).
  OAM.OamDirty = 1;
}

// Every sprite off every line (X 256).
void HideAll() {
  // X 256 stores a low byte of 0 with X bit 8 set, the position the first OAM case shows on no
  // visible line.
  for (int n = 0; n < 128; n++) Place(n, 256, 0);
}

// The sprites evaluated for line v, then line v's sprite line drawn.
void SpriteLine(int v) {
  Bus.VCounter = static_cast<uint16_t>(v - 1);
  OAM_EvaluateLine();
  Bus.VCounter = static_cast<uint16_t>(v);
  OBJ_RenderLine();
}

// Tile t (4 bits a pixel) all of colour c.
void SolidTile(uint32_t t, uint8_t c) {
  // A 4-bit tile is 16 words: words 0-7 hold bit planes 0 and 1 of rows 0-7 (plane 0 in the low
  // byte), and words 8-15 hold planes 2 and 3. A plane byte of $FF puts that bit in all eight
  // pixels, so c = 5 gives $00FF in both halves.
  for (int r = 0; r < 8; r++) {
    SetVRAMWord(t * 16 + r, static_cast<uint16_t>(((c & 1) ? 0xFF : 0) | ((c & 2) ? 0xFF00 : 0)));
    SetVRAMWord(t * 16 + 8 + r, static_cast<uint16_t>(((c & 4) ? 0xFF : 0) | ((c & 8) ? 0xFF00 : 0)));
  }
  // Runs after the words are written and before any line is drawn from them.
  VRAM_InvalidateTiles();
}

// ---- the register block ----

const std::vector<Case> kPPUCases = {
    {"$2100 $0F after $80: the line entry with row 15; $00: blank lines and the OAM reload",
     [] {
       // $0F is brightness 15 with forced blank clear, so lines go through the full renderer at
       // brightness row 15.
       W(0x00, 0x0F);
       EXPECT_EQ(FrameLoop.LineRenderer, PPU_RenderLine);
       EXPECT_EQ(PPUReg.BrightnessRow, BrightnessLevels[15]);
       // OAMADDL 4 then 0 sets up the reload: with OAMADDH 0 it yields (0 x 256 + 4) x 2 = 8, as
       // the $04 case in the OAM table spells out.
       W(0x02, 0x04);
       W(0x02, 0x00);
       // The reload is forced pending, so the write of $00 must both switch to blank lines and
       // perform the reload, clearing the flag.
       OAM.OamReloadPending = 1;
       W(0x00, 0x00);
       EXPECT_EQ(FrameLoop.LineRenderer, GFX_BlankLine);
       EXPECT_EQ(OAM.OamAddress, 8);
       EXPECT_EQ(OAM.OamReloadPending, 0);
     }},
    {"$2100 with its value does nothing (no reload)",
     [] {
       W(0x02, 0x04);
       W(0x02, 0x00);
       // Same setup as above, so a reload would give 8; $33 shows whether it ran.
       OAM.OamAddress = 0x33;
       OAM.OamReloadPending = 1;
       // $80 repeats the register's current value, so the OAM address does not change; $8F
       // differs, and the reload to 8 runs.
       W(0x00, 0x80);
       EXPECT_EQ(OAM.OamAddress, 0x33);
       W(0x00, 0x8F);
       EXPECT_EQ(OAM.OamAddress, 8);
     }},
    {"brightness 0 without forced blank: the line entry (only the whole byte 0 blanks)",
     [] {
       // Brightness 1 with forced blank clear keeps the line renderer; only the whole byte $00
       // selects blank lines.
       W(0x00, 0x00);
       W(0x00, 0x01);
       EXPECT_EQ(FrameLoop.LineRenderer, PPU_RenderLine);
       W(0x00, 0x00);
       EXPECT_EQ(FrameLoop.LineRenderer, GFX_BlankLine);
     }},
    {"$2104 reads what $2138 read last; $2100 the CPU's open bus",
     [] {
       // OAM byte 0 is read through $2138 at address 0, which leaves $6B as the chip's last read
       // value.
       PPU.P1.OAM[0] = 0x6B;
       W(0x02, 0);
       W(0x03, 0);
       EXPECT_EQ(R(0x38), 0x6B);
       // The CPU open bus is set to $21, so the $2104 read can show two things: it returns the
       // chip's $6B instead, and that value then lands on the CPU open bus.
       Bus.OpenBusValue = 0x21;
       EXPECT_EQ(R(0x04), 0x6B);
       EXPECT_EQ(Bus.OpenBusValue, 0x6B);
       Bus.OpenBusValue = 0x21;
       // $2100 is not read from the chip; it returns the CPU open bus unchanged.
       EXPECT_EQ(R(0x00), 0x21);
       EXPECT_EQ(R(0x3E), 0x01);  // STAT77
       // $2105 likewise returns the chip's last read, now STAT77's $01.
       EXPECT_EQ(R(0x05), 0x01);
     }},
    {"the SPPU chunk's offsets",
     [] {
       // Each write gets a distinct value so its place can be found. The chunk is an 8-byte header
       // ("SPPU", then the little-endian payload size 1128) followed by the payload p.
       W(0x00, 0x0F);
       W(0x01, 0xA3);
       W(0x02, 0x44);
       W(0x03, 0x01);
       PPU.P1.OAM[543] = 0x9C;
       W(0x05, 0x15);
       W(0x0B, 0x21);
       W(0x0C, 0x43);
       W16(0x14, 0xBEEF);  // BG4VOFS
       W(0x15, 0x8C);
       VMADD(0x7ACE);
       W(0x1A, 0xC1);
       W16(0x20, 0x1357);  // M7Y
       W(0x21, 0x10);
       PPU.P2.CGRAM[255] = 0x7FFE;
       W(0x23, 0x11);
       W(0x2F, 0x1F);      // TSW
       W(0x30, 0x32);
       W(0x31, 0x9F);
       W(0x32, 0x3F);      // red 31
       W(0x33, 0x04);
       PPU.P1.MPYL = 1;
       PPU.P1.MPYM = 2;
       PPU.P1.MPYH = 3;
       PPU.P2.OPHCT = 0x1AB;
       PPU.P2.OPVCT = 0x0CD;
       std::vector<uint8_t> c(kSPPUChunkSize);
       PPU_SaveState(c.data());
       const uint8_t* p = c.data() + 8;
       EXPECT_EQ(std::string(c.begin(), c.begin() + 4), "SPPU");
       EXPECT_EQ(Common_GetLE32(&c[4]), 1128u);
       // Layout traced from the expectations: $2100-$2103 at 0-3, 544 OAM bytes at 4-547, and
       // $2105-$210C at 548-555. Eight 16-bit scroll registers sit at 556-571 (BG4VOFS, the
       // eighth, at 570), then $2115 at 572, VMADD at 573 and $211A at 575. Six 16-bit mode 7
       // registers follow at 576-587 (M7Y at 586), then $2121 at 588 and 512 CGRAM bytes at
       // 589-1100.
       EXPECT_EQ(p[0], 0x0F);
       EXPECT_EQ(p[1], 0xA3);
       EXPECT_EQ(p[2], 0x44);
       EXPECT_EQ(p[3], 0x01);
       EXPECT_EQ(p[4 + 543], 0x9C);
       EXPECT_EQ(p[548], 0x15);
       EXPECT_EQ(p[554], 0x21);
       EXPECT_EQ(p[555], 0x43);
       EXPECT_EQ(Common_GetLE16(p + 570), 0xBEEF);
       EXPECT_EQ(p[572], 0x8C);
       EXPECT_EQ(Common_GetLE16(p + 573), 0x7ACE);
       EXPECT_EQ(p[575], 0xC1);
       EXPECT_EQ(Common_GetLE16(p + 586), 0x1357);
       EXPECT_EQ(p[588], 0x10);
       EXPECT_EQ(Common_GetLE16(p + 589 + 510), 0x7FFE);
       // Next come $2123-$212F at 1101-1113, $2130-$2131 at 1114-1115, the fixed colour word at
       // 1116 and $2133 at 1118. MPYL/M/H sit at 1119-1121, OPHCT and OPVCT as words at 1122 and
       // 1124, then STAT77 at 1126 and STAT78 at 1127, the last of 1128 bytes.
       EXPECT_EQ(p[1101], 0x11);
       EXPECT_EQ(p[1113], 0x1F);
       EXPECT_EQ(p[1114], 0x32);
       EXPECT_EQ(p[1115], 0x9F);
       // $3F is the red select bit $20 with intensity 31, so the stored word is $001F.
       EXPECT_EQ(Common_GetLE16(p + 1116), 0x001F);
       EXPECT_EQ(p[1118], 0x04);
       EXPECT_EQ(p[1119], 1);
       EXPECT_EQ(p[1121], 3);
       EXPECT_EQ(Common_GetLE16(p + 1122), 0x1AB);
       EXPECT_EQ(Common_GetLE16(p + 1124), 0x0CD);
       EXPECT_EQ(p[1126], 0x01);
       EXPECT_EQ(p[1127], PPU.P2.STAT78);
     }},
    {"a PAL state loaded on an NTSC machine: the field, latch and sprite flags as saved, the NTSC region kept; "
     "the restores rebuild",
     [] {
       PPU.P2.STAT78 = 0xF3;  // PAL, field 1, counters latched
       PPU.P1.STAT77 = 0x41;  // range over
       // $41 selects half-add math, $07 selects mode 7, and SETINI gets $44; the load must rebuild
       // the derived fields checked at the end from these saved registers.
       W(0x31, 0x41);
       W(0x05, 0x07);
       W(0x33, 0x44);  // SETINI: 239 lines, EXTBG
       std::vector<uint8_t> c(kSPPUChunkSize);
       PPU_SaveState(c.data());
       // Power-up and fresh NTSC status values make every expected value differ from what power-up
       // alone leaves.
       PowerUpPicture();
       PPU.P2.STAT78 = 0x23;
       PPU.P1.STAT77 = 0x81;
       // 224 here proves that the 239 below comes from the restored SETINI.
       ASSERT_EQ(FrameLoop.LastVisibleLine, 224);
       PPU_LoadState(c.data() + 8);
       // Bit 4 follows the running machine's $23 (clear), while bits 7-5 come from the chunk: $F3
       // with bit 4 cleared is $E3.
       EXPECT_EQ(PPU.P2.STAT78, 0xE3);
       EXPECT_EQ(PPU.P1.STAT77, 0x41);
       EXPECT_EQ(PPU.P2.SETINI, 0x44);
       EXPECT_EQ(FrameLoop.LastVisibleLine, 239);
       EXPECT_NE(PPU.ExtBGSelect, 0);
       // $2131 $41 rebuilds the add-half routine and BGMODE 7 the mode line routine 7; every mask
       // entry is marked dirty.
       EXPECT_EQ(PPU.MathProc, SFC_PPU_MathAddHalf);
       EXPECT_EQ(PPU.ModeLineProc, SFCModeLineTable[7]);
       for (uint8_t f : PPU.MaskDirty) EXPECT_EQ(f, 1);
     }},
};

TEST(BrovelPPU, EdgeCases) { RunCases(kPPUCases); }

// ---- palette, colour math, counters ----

const std::vector<Case> kPPU2Cases = {
    {"the same byte twice to $2122: the address moves by 2, the colour stays",
     [] {
       // CgramAddress counts bytes, so colour 5 starts at byte 10, and two data writes leave it at
       // 12 whether or not the colour changed.
       W(0x21, 5);
       W(0x22, 0x1F);
       W(0x22, 0x00);
       const uint32_t before = PPU.Palette[5];
       // Palette entries hold 5-bit channels unscaled, with red in the low byte, so red 31 is $1F.
       EXPECT_EQ(before, 0x00001Fu);
       W(0x21, 5);
       W(0x22, 0x1F);
       W(0x22, 0x00);
       EXPECT_EQ(PPU2.CgramAddress, 12);
       EXPECT_EQ(PPU.Palette[5], before);
     }},
    {"each byte takes effect at once; $FF then three bytes wraps to colour 0",
     [] {
       // Colour 255 starts at byte 510. $E0 alone sets green's low three bits, giving green 7 in
       // bits 8-15 at once.
       W(0x21, 0xFF);
       W(0x22, 0xE0);
       EXPECT_EQ(PPU.Palette[255], 0x000700u);  // green 7 from the low byte alone
       W(0x22, 0x7F);
       EXPECT_EQ(PPU.P2.CGRAM[255], 0x7FE0);
       // The third byte goes to byte 512, which wraps to 0, so it lands as colour 0's low byte.
       W(0x22, 0x03);
       EXPECT_EQ(PPU.P2.CGRAM[0], 0x0003);
     }},
    {"$213B: a high byte's bit 7 from the chip's open bus",
     [] {
       // $213B reads the low byte, then the high byte. The high byte's seven bits come from CGRAM
       // and bit 7 from the chip open bus, which the previous read set to $FF.
       PPU.P2.CGRAM[1] = 0x7FFF;
       W(0x21, 1);
       EXPECT_EQ(R(0x3B), 0xFF);
       EXPECT_EQ(R(0x3B), 0xFF);  // bit 7 from the previous read
       // Here the open bus is cleared after the low read too, so bit 7 of the high read is 0,
       // leaving $7FFF's high byte, $7F.
       PPU.P2.PPU2OpenBus = 0;
       W(0x21, 1);
       R(0x3B);
       PPU.P2.PPU2OpenBus = 0;
       EXPECT_EQ(R(0x3B), 0x7F);
     }},
    {"$213C twice: low byte, then bit 8 over the open bus; $213F with WRIO bit 7 starts again",
     [] {
       // The first $213C read gives OPHCT's low byte $A5. The second puts bit 8 in bit 0 and takes
       // bits 7-1 from the chip open bus, here the $A5 just read.
       PPU.P2.OPHCT = 0x1A5;
       PPU.P2.PPU2OpenBus = 0;
       EXPECT_EQ(R(0x3C), 0xA5);
       EXPECT_EQ(R(0x3C), (0xA5 & 0xFE) | 1);
       // The third read flips back. Reading $213F with WRIO bit 7 set resets the sequence, so the
       // next read is the low byte again.
       R(0x3C);
       IO.WRIO = 0xFF;
       R(0x3F);
       EXPECT_EQ(R(0x3C), 0xA5);
     }},
    {"latch at 275: OPHCT 145; at 700 on line 261: OPHCT 10, OPVCT 0",
     [] {
       // With WRIO bit 7 set, a $2137 read latches the counters from LineClock and VCounter and
       // sets STAT78 bit 6.
       IO.WRIO = 0xFF;
       LineClock = 275;
       Bus.VCounter = 20;
       R(0x37);
       EXPECT_EQ(PPU.P2.OPHCT, 145);
       EXPECT_EQ(PPU.P2.OPVCT, 20);
       EXPECT_EQ(PPU.P2.STAT78 & 0x40, 0x40);
       LineClock = 700;
       Bus.VCounter = 261;
       R(0x37);
       EXPECT_EQ(PPU.P2.OPHCT, 10);
       EXPECT_EQ(PPU.P2.OPVCT, 0);
       // WRIO bit 7 clear: $2137 latches nothing; the fall of bit 7 does.
       IO.WRIO = 0x7F;
       LineClock = 100;
       R(0x37);
       EXPECT_EQ(PPU.P2.OPHCT, 10);
       IO.WRIO = 0x80;
       // Writing 0 to $4201 drops WRIO bit 7 from 1 to 0, which latches at LineClock 100, giving
       // OPHCT 50.
       BUS_WriteByte(0, 0x4201, 0x00);
       EXPECT_EQ(PPU.P2.OPHCT, 50);
     }},
    {"SETINI $04: 239 lines; again $04 changes nothing",
     [] {
       // SETINI bit 2 raises the last visible line to 239. The same value again is ignored, shown
       // by the poked 1 surviving. $40 clears bit 2 (back to 224) and sets EXTBG.
       W(0x33, 0x04);
       EXPECT_EQ(FrameLoop.LastVisibleLine, 239);
       FrameLoop.LastVisibleLine = 1;
       W(0x33, 0x04);
       EXPECT_EQ(FrameLoop.LastVisibleLine, 1);
       W(0x33, 0x40);
       EXPECT_EQ(FrameLoop.LastVisibleLine, 224);
       EXPECT_NE(PPU.ExtBGSelect, 0);
     }},
    {"colour math: CGWSEL and CGADSUB decode, COLDATA by channel",
     [] {
       // CGWSEL $D1: bits 7-6 = 3 give the clip field, bits 5-4 = 1 the prevent field, and bit 0
       // direct colour.
       W(0x30, 0xD1);
       EXPECT_EQ(PPU.ClipField, 3);
       EXPECT_EQ(PPU.PreventField, 1);
       EXPECT_EQ(PPU.DirectColour, 1);
       // CGADSUB $E5: bit 7 (subtract) and bit 6 (half) pick the subtract-half routine, and bits
       // 5-0 = 100101 enable math on layers 0, 2 and 5.
       W(0x31, 0xE5);
       EXPECT_EQ(PPU.MathProc, SFC_PPU_MathSubHalf);
       const uint8_t on[6] = {1, 0, 1, 0, 0, 1};
       for (int i = 0; i < 6; i++) EXPECT_EQ(PPU.LayerMath[i], on[i]) << i;
       // COLDATA bit 7 sets blue and bit 6 sets green to the low five bits, and each channel keeps
       // its own value. The word holds blue 9 at bit 10 and green 3 at bit 5; FixedColour holds
       // them as bytes, with blue in bits 16-23.
       W(0x32, 0x80 | 9);
       W(0x32, 0x40 | 3);
       EXPECT_EQ(PPU.P2.FixedColourWord, (9 << 10) | (3 << 5));
       EXPECT_EQ(PPU.FixedColour, 0x090300u);
     }},
};

TEST(BrovelPPU2, EdgeCases) { RunCases(kPPU2Cases); }

// ---- sprite memory and evaluation ----

const std::vector<Case> kOAMCases = {
    {"after reset every sprite is at X 256, Y 224: none on any visible line",
     [] {
       OAM_DecodeAll();
       EXPECT_EQ(OAM.SpriteRecords[0].X, 256);
       EXPECT_EQ(OAM.SpriteRecords[127].Y, 0xE0);
       for (int v = 0; v < 224; v++) {
         Bus.VCounter = static_cast<uint16_t>(v);
         OAM_EvaluateLine();
         ASSERT_EQ(OAM.LineSpriteCount, 0) << v;
       }
     }},
    {"40 sprites on a line: 32 listed from the start record, range over",
     [] {
       // Forty 8-pixel sprites share Y 50. Listing stops at 32, in OAM order from sprite 0, and
       // STAT77 bit 6 marks range over.
       HideAll();
       for (int n = 0; n < 40; n++) Place(n, n * 6, 50);
       Bus.VCounter = 50;
       OAM_EvaluateLine();
       EXPECT_EQ(OAM.LineSpriteCount, 32);
       EXPECT_EQ(OAM.LineSprites[31], 31);
       EXPECT_EQ(PPU.P1.STAT77 & 0x40, 0x40);
     }},
    {"OAMADDH $80, then OAMADDL $0A: evaluation starts at sprite 5 and ends with 4",
     [] {
       HideAll();
       for (int n = 0; n < 128; n++) Place(n, 10, 50);
       // OAMADDH bit 7 with OAMADDL $0A starts evaluation at sprite 5, whose first word is word 10
       // (two words a sprite); the first pass lists 5-36.
       W(0x03, 0x80);
       W(0x02, 0x0A);
       Bus.VCounter = 50;
       OAM_EvaluateLine();
       EXPECT_EQ(OAM.LineSprites[0], 5);
       EXPECT_EQ(OAM.LineSpriteCount, 32);
       // STAT77 is reset to clear the range-over flag from the first pass.
       PPU.P1.STAT77 = 1;
       for (int n = 32; n < 128; n++) Place(n, 256, 0);  // 32 left: 5..31 then 0..4
       OAM_EvaluateLine();
       // With only sprites 0-31 on the line, evaluation wraps: 5-31 fill slots 0-26, and 0-4 fill
       // slots 27-31.
       EXPECT_EQ(OAM.LineSprites[31], 4);
     }},
    {"the same word twice leaves OamDirty as it was",
     [] {
       // Word 0 gets $12 and $34. OAM_DecodeAll leaves OamDirty clear, as the 0 expected after the
       // repeat shows.
       W(0x02, 0);
       W(0x03, 0);
       W(0x04, 0x12);
       W(0x04, 0x34);
       OAM_DecodeAll();
       // OAMADDL alone resets the byte address to 0. The same word again moves it to 2 but raises
       // no flag; a changed high byte ($35) raises it.
       W(0x02, 0);
       W(0x04, 0x12);
       W(0x04, 0x34);
       EXPECT_EQ(OAM.OamDirty, 0);
       EXPECT_EQ(OAM.OamAddress, 2);
       W(0x04, 0x12);
       W(0x04, 0x35);
       EXPECT_EQ(OAM.OamDirty, 1);
     }},
    {"X $1F8: -8, listed at size 16, skipped at size 8",
     [] {
       HideAll();
       // X $1F8 is 504 with bit 8 set, read as 9-bit signed: 504 - 512 = -8.
       W(0x01, 0x60);  // 16 / 32
       Place(0, 0x1F8, 50);
       Bus.VCounter = 50;
       OAM_EvaluateLine();
       // At size 16 the sprite covers -8 to 7 and reaches the screen; at size 8 (after $00) it
       // ends at -1 and is dropped.
       EXPECT_EQ(OAM.SpriteRecords[0].X, -8);
       EXPECT_EQ(OAM.LineSpriteCount, 1);
       W(0x01, 0x00);
       OAM_EvaluateLine();
       EXPECT_EQ(OAM.LineSpriteCount, 0);
     }},
    {"with sprite interlace a 16-pixel sprite is listed on 8 lines",
     [] {
       HideAll();
       W(0x01, 0x60);
       // SETINI bit 1 turns on sprite interlace. The 16-tall sprite then counts on only 8 of the
       // 40 lines scanned, summing LineSpriteCount over each.
       W(0x33, 0x02);
       Place(0, 10, 100);
       int lines = 0;
       for (int v = 90; v < 130; v++) {
         Bus.VCounter = static_cast<uint16_t>(v);
         OAM_EvaluateLine();
         lines += OAM.LineSpriteCount;
       }
       EXPECT_EQ(lines, 8);
     }},
    {"OAMADDL 0 after $04: at V-blank after a drawn line the address is (OAMADDH x 256 + 4) x 2",
     [] {
       // OAMADDH 1 with OAMADDL 4 then 0 gives the byte address (256 + 4) x 2 = 520. The reload
       // changes nothing until a line has been drawn with the display on.
       W(0x03, 0x01);
       W(0x02, 0x04);
       W(0x02, 0x00);
       OAM.OamAddress = 0;
       PPU_ReloadOAMAddress();
       EXPECT_EQ(OAM.OamAddress, 0);  // no line drawn yet
       W(0x00, 0x0F);
       Bus.VCounter = 1;
       PPU_RenderLine();
       PPU_ReloadOAMAddress();
       EXPECT_EQ(OAM.OamAddress, (0x100 + 4) * 2);
     }},
    {"decoding: tile address, palette base, flips; square sizes 6 and 7",
     [] {
       // Attribute $FB: both flips, priority 3, palette 5, table 1. X 300 has bit 8 set, so it
       // reads as 300 - 512 = -212.
       W(0x01, 0xEB);  // sizes 7, gap 1, name base 3
       Place(1, 300, 7, 0x2A, 0xFB, true);
       OAM_DecodeAll();
       const TSpriteRecord& r = OAM.SpriteRecords[1];
       EXPECT_EQ(r.X, 300 - 512);
       // Counted in 16-word tiles, base 3 gives 6 tables of 256 tiles, and table 1 with gap 1 adds
       // 2 more. So (8 x 256 + $2A) x 16 = $82A0, masked to $02A0.
       EXPECT_EQ(r.TileAddress, ((6 + 2) * 256 + 0x2A) * 16 & 0x7FFF);
       // Sprite palettes start at $80, 16 colours each, so palette 5 starts at 208. Both flip bits
       // set give FlipCode 12.
       EXPECT_EQ(r.PaletteBase, 0x80 + 16 * 5);
       EXPECT_EQ(r.Priority, 3);
       EXPECT_EQ(r.FlipCode, 12);
       EXPECT_EQ(r.Size, 32);
       // $C0 selects size pair 6, whose large size is 16.
       W(0x01, 0xC0);
       OAM_DecodeAll();
       EXPECT_EQ(OAM.SpriteRecords[1].Size, 16);
     }},
    {"byte writes into the high table, masked to $200-$21F",
     [] {
       // OAMADDL $10 with OAMADDH 1 is word $110, byte $220. Bytes from 512 up go to the high
       // table, masked into $200-$21F, so byte 512 is written; the address itself moves on to $221
       // unmasked.
       W(0x02, 0x10);
       W(0x03, 0x01);  // address $220 masks to $200
       W(0x04, 0xEE);
       EXPECT_EQ(PPU.P1.OAM[512], 0xEE);
       EXPECT_EQ(OAM.OamAddress, 0x221);
     }},
};

TEST(BrovelOAM, EdgeCases) { RunCases(kOAMCases); }

// ---- the sprite line and the frame buffer ----

const std::vector<Case> kOBJCases = {
    {"10 sprites of 32 x 32: the 34 columns go to the sprites listed last, then time over",
     [] {
       HideAll();
       // Ten 32-wide sprites at 24-pixel steps need four 8-pixel columns each, 40 in all. That is
       // past the 34-column budget, so STAT77 bit 7 (time over) is set.
       W(0x01, 0xA0);  // 32 / 64
       for (int t = 0; t < 4; t++) SolidTile(t, 1);
       for (int n = 0; n < 10; n++) Place(n, n * 24, 50);
       SpriteLine(51);
       EXPECT_EQ(PPU.P1.STAT77 & 0x80, 0x80);
       // Sprites 9 .. 2 take 32 columns, sprite 1 (24-55) two more, sprite 0 none.
       EXPECT_EQ(PPU.OBJPriorityLine[0], 0x80);
       // OBJPriorityLine holds $80 where no sprite pixel was drawn and the priority (3, from
       // attribute $30) where one was. 40-47 lies between sprite 1's two drawn columns and sprite
       // 2 at 48.
       EXPECT_EQ(PPU.OBJPriorityLine[23], 0x80);
       EXPECT_EQ(PPU.OBJPriorityLine[24], 3);
       EXPECT_EQ(PPU.OBJPriorityLine[39], 3);
       EXPECT_EQ(PPU.OBJPriorityLine[40], 0x80);
       EXPECT_EQ(PPU.OBJPriorityLine[48], 3);  // sprite 2
     }},
    {"x 500, 16 wide: the first column is skipped without cost, the second wraps to 0-3",
     [] {
       HideAll();
       W(0x01, 0x60);
       SolidTile(0, 2);
       SolidTile(1, 2);
       // Size 16 at X 500 spans 500-515. The column at 500-507 is skipped; the one at 508 writes
       // the 512-entry line at 508-511 and wraps to 0-3.
       Place(0, 500, 50);
       SpriteLine(51);
       // $82 is palette 0's base $80 plus colour 2.
       for (int x : {508, 511, 0, 3}) EXPECT_EQ(PPU.OBJLine[x], 0x82) << x;
       EXPECT_EQ(PPU.OBJPriorityLine[4], 0x80);
       EXPECT_EQ(PPU.OBJPriorityLine[500], 0x80);
       EXPECT_EQ(PPU.OBJLineShown, 1);
       // 33 more columns fit: the skipped one cost nothing.
       for (int n = 1; n <= 33; n++) Place(n, 0, 50);
       // Sprites 1-33 at size 8 cost one column each. Sprite 0, made large, costs only its
       // wrapping column, so time over stays clear.
       W(0x01, 0x00);
       Place(0, 500, 50, 0, 0x30, true);
       SpriteLine(51);
       EXPECT_EQ(PPU.P1.STAT77 & 0x80, 0);
     }},
    {"16 x 16 at y 99 on line 100 draws row 0; flipped, row 15",
     [] {
       HideAll();
       W(0x01, 0x60);
       // Plane 0's bit 7 is pixel 0 and its bit 0 is pixel 7. A 16 x 16 sprite uses tiles 0 and 1
       // on top and 16 and 17 below, so tile 17 row 7 is sprite row 15, pixels 8-15.
       SetVRAMWord(0, 0x0080);  // tile 0 row 0: pixel 0 colour 1
       SetVRAMWord(0x100 + 7 + 16, 0x0001);  // tile 17 row 7: pixel 7 colour 1
       VRAM_InvalidateTiles();
       Place(0, 40, 99);
       SpriteLine(100);
       EXPECT_EQ(PPU.OBJLine[40], 0x81);
       EXPECT_EQ(PPU.OBJPriorityLine[41], 0x80);
       // Flipped vertically, row 15 is drawn, and tile 17's pixel 7 lands at 40 + 8 + 7 = 55.
       Place(0, 40, 99, 0, 0xB0);  // vertical flip
       SpriteLine(100);
       EXPECT_EQ(PPU.OBJPriorityLine[40], 0x80);
       EXPECT_EQ(PPU.OBJLine[40 + 15], 0x81);
     }},
    {"tile address $7FF0, 16 wide: the second column reads from $0000",
     [] {
       HideAll();
       W(0x01, 0x67);  // name base 7 x 2: tables $7000
       // Word $7FF0 is tile $7FF, made colour 3; tile 0 at word 0 is colour 5.
       SolidTile(0x7FF0 / 16, 3);
       SolidTile(0, 5);
       Place(0, 40, 50, 0xFF, 0x31);  // table 1 (gap 0): $7000 + ($100 + $FF) x 16
       OAM_DecodeAll();
       // Base 7 gives 14 tables, and table 1 adds 1: (15 x 256 + $FF) x 16 = $FFF0, masked to
       // $7FF0.
       ASSERT_EQ(OAM.SpriteRecords[0].TileAddress, 0x7FF0);
       // The second column's tile is 16 words on, at $8000, which wraps to $0000 and draws colour
       // 5 at 48.
       SpriteLine(51);
       EXPECT_EQ(PPU.OBJLine[40], 0x83);
       EXPECT_EQ(PPU.OBJLine[48], 0x85);
     }},
    {"mode 5 with the field set writes only the odd row of each pair",
     [] {
       // Mode 5 with the display on, and colour 0 made white ($7FFF) through two $2122 writes.
       W(0x05, 0x05);
       W(0x00, 0x0F);
       GFX_ClearFrameBuffer();
       Common_FillBytes(GFX.FrameRows[20], 0x5A, kFrameRowBytes);
       W(0x21, 0);
       W16(0x22, 0x7FFF);
       // FieldRow 1 writes only the second row of the pair, 21. Row 20 keeps its $5A fill, and
       // FrameRow still advances by two.
       GFX.FrameRow = 20;
       GFX.FieldRow = 1;
       Bus.VCounter = 11;
       PPU_RenderLine();
       EXPECT_EQ(GFX.FrameRows[20][0], 0x5A);
       EXPECT_EQ(GFX.FrameRows[21][0], 248);
       EXPECT_EQ(GFX.FrameRow, 22);
     }},
    {"after 224 drawn lines the fill blanks rows 448-477 at the black level",
     [] {
       Display_SetBrightness(100);
       Common_FillBytes(GFX.FrameBitmap, 0x11, sizeof(GFX.FrameBitmap));
       // 448 is 224 lines at two rows each. At brightness 100 the fill writes 128 from row 448
       // through 477 and leaves FrameRow unchanged.
       GFX.FrameRow = 448;
       GFX_FillBlankLines();
       EXPECT_EQ(GFX.FrameRows[447][0], 0x11);
       EXPECT_EQ(GFX.FrameRows[448][0], 128);
       EXPECT_EQ(GFX.FrameRows[477][kFrameRowBytes - 1], 128);
       EXPECT_EQ(GFX.FrameRow, 448);
     }},
    {"line output stops at row 477",
     [] {
       // At 478, none of the plain, blank or interlaced outputs moves FrameRow. From 476 with
       // FieldRow 1, the interlaced output moves it to 478.
       GFX.FrameRow = 478;
       GFX_OutputLine();
       GFX_BlankLine();
       GFX_OutputLineInterlaced();
       GFX.FrameRow = 476;
       GFX.FieldRow = 1;
       GFX_OutputLineInterlaced();
       EXPECT_EQ(GFX.FrameRow, 478);
     }},
    {"thumbnail: white gives $FF, ones give 1; the last row averages 476, 477, 477, 477",
     [] {
       std::vector<uint8_t> c(kSBMPChunkSize);
       Common_FillBytes(GFX.FrameBitmap, 0xFF, sizeof(GFX.FrameBitmap));
       GFX_SaveThumbnail(c.data());
       EXPECT_EQ(std::string(c.begin(), c.begin() + 4), "SBMP");
       // The payload size 46088 is 8 + 128 x 120 x 3: width and height words, then 120 rows of 384
       // bytes from byte 16.
       EXPECT_EQ(Common_GetLE32(&c[4]), 46088u);
       EXPECT_EQ(Common_GetLE32(&c[8]), 128u);
       EXPECT_EQ(Common_GetLE32(&c[12]), 120u);
       // Each byte is 16 samples summed and shifted right by 4: 16 x 255 >> 4 = 255 and 16 x 1 >>
       // 4 = 1.
       for (size_t i = 16; i < c.size(); i++) ASSERT_EQ(c[i], 0xFF) << i;
       Common_FillBytes(GFX.FrameBitmap, 1, sizeof(GFX.FrameBitmap));
       // The last thumbnail row samples frame rows 476, 477, 477 and 477. Pixel 0's blue gives 3 x
       // $41 + $11 = 212, the other 12 samples add 12, and 224 >> 4 = 14.
       GFX.FrameRows[477][0] = 0x41;  // blue of pixel 0: counted three times
       GFX.FrameRows[476][0] = 0x11;
       GFX_SaveThumbnail(c.data());
       EXPECT_EQ(c[16 + 1], 1);
       EXPECT_EQ(c[16 + 119 * 384], (0x41 * 3 + 0x11 + 12) >> 4);
     }},
};

TEST(BrovelOBJ, EdgeCases) { RunCases(kOBJCases); }

}  // namespace
}  // namespace brovel_test
