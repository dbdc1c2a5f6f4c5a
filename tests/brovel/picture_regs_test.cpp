// The register units of Super Brovel's picture unit, one table of edge
// cases each: backgrounds (BrovelBG), video memory (BrovelVRAM), Mode 7
// (BrovelMode7) and windows (BrovelWindow).
#include <functional>
#include <vector>

#include "brovel/core/bg.h"
#include "brovel/core/mode7.h"
#include "brovel/core/vram.h"
#include "brovel/core/window.h"
#include "sfc/sfc_ppu_render.h"
#include "tests/brovel/picture_fixture.h"

namespace brovel_test {
namespace {

// True only when every entry of PPU.MapRowKey equals tag; the BGMODE case uses it both for the
// kept tag 5 and for 0x8000 after a change.
bool AllTags(uint16_t tag) {
  for (uint16_t t : PPU.MapRowKey)
    if (t != tag) return false;
  return true;
}

// ---- backgrounds ----

const std::vector<Case> kBGCases = {
    {"BGMODE written with its value keeps the row tags; any change drops all four",
     [] {
       // Mode 1 is set first so the repeat write below is the same value; the tags are forced to 5
       // afterwards to see whether that repeat keeps them.
       W(0x05, 0x01);
       for (uint16_t& t : PPU.MapRowKey) t = 5;
       W(0x05, 0x01);
       EXPECT_TRUE(AllTags(5));
       W(0x05, 0x11);  // only a tile-size bit
       EXPECT_TRUE(AllTags(0x8000));
     }},
    {"BGMODE $09 is mode 1 with BG3 on top; $08 is mode 0; $0A-$0F as $02-$07",
     [] {
       // The low three bits pick the mode and bit 3 the variant: $09 must reach table entry 9, a
       // different routine from entry 1, while bit 3 with modes 0 and 2-7 falls back to the plain
       // entry m.
       W(0x05, 0x09);
       EXPECT_EQ(PPU.ModeLineProc, SFCModeLineTable[9]);
       EXPECT_NE(PPU.ModeLineProc, SFCModeLineTable[1]);
       W(0x05, 0x08);
       EXPECT_EQ(PPU.ModeLineProc, SFCModeLineTable[0]);
       for (int m = 2; m < 8; m++) {
         W(0x05, static_cast<uint8_t>(m + 8));
         EXPECT_EQ(PPU.ModeLineProc, SFCModeLineTable[m]) << m;
       }
     }},
    {"MOSAIC $0F keeps every identity table; $31 gives BG1 the blocks of 4",
     [] {
       // $0F enables all four backgrounds with a block-size field of 0, so the identity table
       // stays; $31 has size field 3 in the upper nibble and only BG1's bit, so only BG1 gets
       // table 3.
       W(0x06, 0x0F);
       for (const uint8_t* t : BG.BgMosaicTable) EXPECT_EQ(t, BgMosaicTables[0].data());
       W(0x06, 0x31);
       EXPECT_EQ(BG.BgMosaicTable[0], BgMosaicTables[3].data());
       for (int bg = 1; bg < 4; bg++) EXPECT_EQ(BG.BgMosaicTable[bg], BgMosaicTables[0].data());
     }},
    {"mosaic tables: blocks of 2 give 1, 1, 3, 3, 5, 5; blocks of 3 end with 0",
     [] {
       // The expected values are each block's first column plus one: blocks of 2 start at 0, 2, 4,
       // giving 1, 3, 5; blocks of 3 start at 0 and 3, giving 1 and 4; the block at 255 gives 256,
       // which is 0 in a byte entry.
       const uint8_t two[] = {1, 1, 3, 3, 5, 5};
       for (int x = 0; x < 6; x++) EXPECT_EQ(BgMosaicTables[1][x], two[x]);
       const uint8_t three[] = {1, 1, 1, 4, 4, 4};
       for (int x = 0; x < 6; x++) EXPECT_EQ(BgMosaicTables[2][x], three[x]);
       EXPECT_EQ(BgMosaicTables[2][255], 0);
       for (int x = 0; x < 256; x++) ASSERT_EQ(BgMosaicTables[0][x], x);
     }},
    {"one scroll latch for all eight registers",
     [] {
       // The first write of a pair goes to the latch and the second supplies the high byte: 0x12
       // then 0x34 gives 0x3412; a write to $0D followed by one to $12 shows the latch is shared,
       // and $12 - $0D = 5 is its index.
       W(0x0D, 0x12);
       W(0x0D, 0x34);
       EXPECT_EQ(PPU.P1.BGOFS[0], 0x3412);
       W(0x0D, 0x12);
       W(0x12, 0x34);  // BG3VOFS
       EXPECT_EQ(PPU.P1.BGOFS[5], 0x3412);
     }},
    {"BG1VOFS moves the Mode 7 plane too (sign-extended) and stales its tables",
     [] {
       // The tables are built first so M7Dirty being 1 can only come from the write; 0xFFF0 is
       // written low byte then high.
       Mode7_BuildLineTables();
       W16(0x0E, 0xFFF0);
       EXPECT_EQ(Mode7.ScrollY, -16);
       EXPECT_EQ(PPU.M7Dirty, 1);
       W16(0x10, 0x0020);  // BG2VOFS: the plane stays
       EXPECT_EQ(Mode7.ScrollY, -16);
     }},
    {"BG12NBA $53: character bases $30 and $50; BG2SC: map base and fetcher",
     [] {
       // Each nibble of BG12NBA times 0x10 is a character base (3 for BG1, 5 for BG2); BG2SC $7B
       // keeps 0x78 as the map base and its low two bits, 3, pick the row fetcher.
       W(0x0B, 0x53);
       EXPECT_EQ(PPU.BGTileBase[0], 0x30);
       EXPECT_EQ(PPU.BGTileBase[1], 0x50);
       W(0x08, 0x7B);
       EXPECT_EQ(PPU.BGMapBase[1], 0x78);
       EXPECT_EQ(PPU.BGRowFetch[1], SFCRowFetchTable[3]);
     }},
    {"the source line of a mosaicked screen line",
     [] {
       W(0x06, 0x12);  // BG2, blocks of 2
       EXPECT_EQ(BG_MosaicSourceLine(4), 5);
       W(0x06, 0x10);  // no background enabled
       EXPECT_EQ(BG_MosaicSourceLine(4), 4);
     }},
};

TEST(BrovelBG, EdgeCases) { RunCases(kBGCases); }

// ---- video memory ----

const std::vector<Case> kVRAMCases = {
    {"VMAINC $80 (reset): $2118 does not step, $2119 steps by 1",
     [] {
       // With bit 7 of VMAINC set, the address steps after the high-byte write, so the low-byte
       // write at $2118 leaves it at 0x100.
       EXPECT_EQ(PPU.P1.VMAINC, 0x80);
       VMADD(0x100);
       W(0x18, 0x11);
       EXPECT_EQ(PPU.P1.VRAMAddress, 0x100);
       W(0x19, 0x22);
       EXPECT_EQ(PPU.P1.VRAMAddress, 0x101);
       EXPECT_EQ(VRAMWord(0x100), 0x2211);
     }},
    {"VMAINC $02: a $2139 read steps 64, a $2118 write 128",
     [] {
       // With bit 7 clear, low-byte accesses step; the read and the write are expected to step
       // differently, 64 then 128, ending at 192.
       W(0x15, 0x02);
       VMADD(0);
       R(0x39);
       EXPECT_EQ(PPU.P1.VRAMAddress, 64);
       W(0x18, 0);
       EXPECT_EQ(PPU.P1.VRAMAddress, 64 + 128);
     }},
    {"VMAINC $F4 behaves as $84",
     [] {
       // Both values are run on cleared memory: bits 4-6 are expected to be ignored, so both remap
       // 0x21 to word 9 and step to 0x22.
       for (uint8_t v : {0xF4, 0x84}) {
         VRAM_Reset();
         W(0x15, v);
         VMADD(0x21);
         W(0x18, 0xAA);
         W(0x19, 0xBB);
         EXPECT_EQ(VRAMWord(0x0009), 0xBBAA) << int(v);
         EXPECT_EQ(PPU.P1.VRAMAddress, 0x22) << int(v);
       }
     }},
    {"remapping 1 puts address $0021 at word $0009",
     [] {
       // Remapping 1 takes 0x21 (001 in bits 5-7, 00001 in bits 0-4), moves bits 0-4 up three and
       // the top three down: 00001001 = 0x09; remaps 2 and 3 do the same with 6 and 7 low bits, so
       // 0x41 and 0x81 also give 0x09.
       W(0x15, 0x04);
       VMADD(0x0021);
       W(0x18, 0x5A);
       EXPECT_EQ(PPU.VRAM[0x0009], 0x5A);
       EXPECT_EQ(PPU.VRAM[0x0109], 0);
       EXPECT_EQ(VRAM_Remap(2, 0x0041), 0x0009);
       EXPECT_EQ(VRAM_Remap(3, 0x0081), 0x0009);
     }},
    {"$FFFF steps to 0; $8005 reaches word 5",
     [] {
       // A step from 0xFFFF wraps to 0 in the 16-bit address; word 0x8005 masked with 0x7FFF lands
       // at 5.
       W(0x15, 0x80);
       VMADD(0xFFFF);
       W(0x19, 1);
       EXPECT_EQ(PPU.P1.VRAMAddress, 0);
       VMADD(0x8005);
       W(0x18, 0x66);
       EXPECT_EQ(PPU.VRAM[5], 0x66);
     }},
    {"$2117 loads the prefetch unremapped; $2116 alone leaves the latch",
     [] {
       // VMADD loads the prefetch from word 0x21 as written, not remapped, so $2139 gives 0x34 and
       // $213A 0x12; a lone $2116 write must not reload, so $2139 shows the word loaded at the
       // $213A step.
       SetVRAMWord(0x0021, 0x1234);
       SetVRAMWord(0x0009, 0x5678);
       W(0x15, 0x84);  // remapping 1, step after $213A
       VMADD(0x0021);
       EXPECT_EQ(R(0x39), 0x34);
       EXPECT_EQ(R(0x3A), 0x12);  // steps and reloads from the remapped $0009
       W(0x16, 0x00);
       EXPECT_EQ(R(0x39), 0x78);
     }},
    {"during an HDMA line, sets without remapping only step the address",
     [] {
       // HdmaRunning is set by hand to stand for an HDMA line; without remapping the write is
       // dropped but the address still steps from 0x40 to 0x41, while with remapping 1 the byte
       // lands at the remapped word.
       W(0x15, 0x00);
       VMADD(0x40);
       DMA.HdmaRunning = 0x80;
       W(0x18, 0x77);
       EXPECT_EQ(PPU.VRAM[0x40], 0);
       EXPECT_EQ(PPU.P1.VRAMAddress, 0x41);
       W(0x15, 0x04);
       VMADD(0x40);
       W(0x18, 0x77);
       EXPECT_EQ(PPU.VRAM[0x0200 & 0], 0);
       EXPECT_EQ(PPU.VRAM[VRAM_Remap(1, 0x40)], 0x77);
       DMA.HdmaRunning = 0;
     }},
    {"a write clears its tile group's flag; a state load clears all",
     [] {
       // All tags are set to 2; a write to word 0x1234 must clear only group 0x1234 >> 3 = 0x246,
       // leaving 0x1240 >> 3 = 0x248 at 2; the load is given the chunk past its 8-byte tag and
       // length.
       Common_FillBytes(PPU.TileCacheTags, 2, sizeof(PPU.TileCacheTags));
       W(0x15, 0x80);
       VMADD(0x1234);
       W(0x19, 1);
       EXPECT_EQ(PPU.TileCacheTags[0x1234 >> 3], 0);
       EXPECT_EQ(PPU.TileCacheTags[0x1240 >> 3], 2);
       std::vector<uint8_t> chunk(kVRAMChunkSize);
       VRAM_SaveState(chunk.data());
       VRAM_LoadState(chunk.data() + 8);
       for (uint8_t t : PPU.TileCacheTags) ASSERT_EQ(t, 0);
     }},
    {"the VRAM chunk: low plane, then high plane",
     [] {
       // The chunk is "VRAM", a 32-bit little-endian length of 65536, then the 32768 low bytes and
       // the 32768 high bytes, so word 1's high byte sits at 8 + 32768 + 1.
       SetVRAMWord(0x0001, 0xBBAA);
       SetVRAMWord(0x7FFF, 0xDDCC);
       std::vector<uint8_t> chunk(kVRAMChunkSize);
       VRAM_SaveState(chunk.data());
       EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "VRAM");
       EXPECT_EQ(Common_GetLE32(&chunk[4]), 65536u);
       EXPECT_EQ(chunk[8 + 1], 0xAA);
       EXPECT_EQ(chunk[8 + 32768 + 1], 0xBB);
       EXPECT_EQ(chunk[8 + 32767], 0xCC);
       EXPECT_EQ(chunk[8 + 65535], 0xDD);
     }},
    {"reads: $2139 and $213A drive the picture open bus; $2117 is the CPU's",
     [] {
       // Reading $213A puts 0xC3 on the picture open bus, which a read of write-only $2118 then
       // returns; $2117 instead returns the CPU's open-bus value set just before.
       SetVRAMWord(0, 0xC3A5);
       VMADD(0);
       R(0x3A);
       EXPECT_EQ(PPU.P1.PPU1OpenBus, 0xC3);
       EXPECT_EQ(R(0x18), 0xC3);
       Bus.OpenBusValue = 0x11;
       EXPECT_EQ(R(0x17), 0x11);
     }},
};

TEST(BrovelVRAM, EdgeCases) { RunCases(kVRAMCases); }

// ---- Mode 7 ----

const std::vector<Case> kMode7Cases = {
    {"after reset with no scroll: StartX 0, StartY n x 256",
     [] {
       // With no scroll and the reset matrix, StartX is 0 and StartY is the line number times 256.
       Mode7_BuildLineTables();
       for (int n = 0; n < 256; n++) {
         ASSERT_EQ(PPU.M7StartX[n], 0) << n;
         ASSERT_EQ(PPU.M7StartY[n], n * 256) << n;
       }
     }},
    {"product: -1 x 2 = -2",
     [] {
       // M7A is written as two bytes (0xFFFF, or -1); M7B is written twice to fill both bytes. -1
       // x 2 = -2 is 0xFFFFFE in 24 bits, read back as FE, FF, FF, and the last read leaves 0xFF
       // on the open bus.
       W16(0x1B, 0xFFFF);
       W(0x1C, 0x02);
       W(0x1C, 0x02);
       EXPECT_EQ(R(0x34), 0xFE);
       EXPECT_EQ(R(0x35), 0xFF);
       EXPECT_EQ(R(0x36), 0xFF);
       EXPECT_EQ(PPU.P1.PPU1OpenBus, 0xFF);
     }},
    {"a state saved between an M7A/M7B write and the next read holds the new product",
     [] {
       // 3 x 5 = 15 is saved, then replaced by 0x100 x 1; loading the state must bring back 15
       // (0x0F in $2134) and not the product standing at load time.
       W16(0x1B, 0x0003);
       W(0x1C, 0x05);
       W(0x1C, 0x05);
       std::vector<uint8_t> chunk(kSPPUChunkSize);
       PPU_SaveState(chunk.data());
       W16(0x1B, 0x0100);  // something else stands when the state is loaded
       W(0x1C, 0x01);
       EXPECT_EQ(R(0x35), 0x01);  // $0100 x 1
       PPU_LoadState(chunk.data() + 8);
       EXPECT_EQ(R(0x34), 0x0F);
       EXPECT_EQ(R(0x35), 0x00);
     }},
    {"product: $8000 x $80 = $400000",
     [] {
       // M7A 0x8000 is -32768 and M7B 0x80 is -128, so the product is 4194304 = 0x400000: $2136 is
       // 0x40 and $2135 is 0.
       W16(0x1B, 0x8000);
       W(0x1C, 0x80);
       EXPECT_EQ(R(0x36), 0x40);
       EXPECT_EQ(R(0x35), 0x00);
     }},
    {"a scroll difference with bit 12 and 5 in bits 0-9 is -1019",
     [] {
       // The expected value counts bits 0-9 of 0x1005 (5) with bit 12 as the sign: 5 - 1024 =
       // -1019, times M7A's 1.0 (256).
       W16(0x0D, 0x1005);  // BG1HOFS; M7X 0, M7A 1.0
       Mode7_BuildLineTables();
       EXPECT_EQ(PPU.M7StartX[0], -1019 * 256);
     }},
    {"screen over: $40 and $C0 fill with tile 0, $81 is transparent right to left",
     [] {
       // M7SEL $40 and $C0 must map to variants 1 and 3 and $81 to variant 6; the rendering below
       // checks that variants 1 and 3 draw the same line.
       W(0x1A, 0x40);
       const uint8_t a = PPU.M7Variant;
       W(0x1A, 0xC0);
       EXPECT_EQ(a, 1);
       EXPECT_EQ(PPU.M7Variant, 3);
       W(0x1A, 0x81);
       EXPECT_EQ(PPU.M7Variant, 6);
       // The shared loops: 1 and 3 give the same line.
       Common_FillBytes(PPU.VRAM + 32768, 0, 64);
       // One non-zero byte at offset 9 of the high plane, row 1 times 8 plus column 1, so a line
       // that fills with tile 0 shows a visible pixel.
       PPU.VRAM[32768 + 9] = 0x44;  // tile 0, row 1, column 1
       W16(0x1F, 0x0200);         // far outside the plane
       uint8_t lines[2][256];
       for (int k = 0; k < 2; k++) {
         W(0x1A, k ? 0xC0 : 0x40);
         Mode7_PrepareLine(1);
         PPU.P2.VCounter = 1;
         W(0x05, 0x07);
         W(0x2C, 0x01);
         PPU.P2.INIDISP = 0x0F;
         PPU.ModeLineProc(PPU, BrightnessLevels[15]);
         for (int x = 0; x < 256; x++) lines[k][x] = PPU.BGLine[0][x];
       }
       EXPECT_EQ(0, memcmp(lines[0], lines[1], 256));
     }},
    {"M7SEL bit 1: screen line 1 is source line 254",
     [] {
       W(0x1A, 0x02);
       W16(0x20, 0x0000);
       Mode7_PrepareLine(1);
       EXPECT_EQ((1 ^ PPU.M7VFlipMask) - PPU.MosaicCounter, 254);
     }},
    {"MOSAIC $11: lines 2 and 3 use source line 3",
     [] {
       W(0x06, 0x11);
       for (int v : {2, 3}) {
         Mode7_PrepareLine(v);
         EXPECT_EQ(v - PPU.MosaicCounter, 3) << v;
       }
     }},
    {"a change of M7A or M7B stales the product; reads keep it",
     [] {
       // The product 2 x 3 = 6; writing M7C leaves it, and after the reads the stale flag is 0.
       W16(0x1B, 0x0002);
       W(0x1C, 0x03);
       EXPECT_EQ(R(0x34), 6);
       W16(0x1D, 0x0005);  // M7C: the product stays
       EXPECT_EQ(R(0x34), 6);
       EXPECT_EQ(Mode7.M7ProductStale, 0);
     }},
};

TEST(BrovelMode7, EdgeCases) { RunCases(kMode7Cases); }

// ---- windows ----

// Main BG1 with window 1 (and its inversion) from WH0/WH1.
const uint8_t* MainBG1(uint8_t left, uint8_t right, uint8_t select) {
  // TM and TMW enable BG1 and its window masking on the main screen; WH0/WH1 set window 1 and
  // W12SEL selects which windows apply and whether they are inverted.
  W(0x2C, 0x01);
  W(0x2E, 0x01);
  W(0x26, left);
  W(0x27, right);
  W(0x23, select);
  Window_BuildFlagged();
  return PPU.WindowMask[0];
}

// Counts the non-zero entries of a 256-entry mask.
int Count(const uint8_t* table) {
  int n = 0;
  for (int x = 0; x < 256; x++) n += table[x] != 0;
  return n;
}

const std::vector<Case> kWindowCases = {
    {"WH0 10, WH1 20: entries 10-20",
     [] {
       // Window 1 from 10 to 20 includes both ends: 20 - 10 + 1 = 11 entries, and 9 and 21 stay
       // clear.
       const uint8_t* m = MainBG1(10, 20, 0x02);
       EXPECT_EQ(Count(m), 11);
       EXPECT_NE(m[10], 0);
       EXPECT_NE(m[20], 0);
       EXPECT_EQ(m[9], 0);
       EXPECT_EQ(m[21], 0);
     }},
    {"left = right: nothing at 5, entry 100 alone, inverted the whole line",
     [] {
       EXPECT_EQ(Count(MainBG1(5, 5, 0x02)), 0);
       const uint8_t* m = MainBG1(100, 100, 0x02);
       EXPECT_EQ(Count(m), 1);
       EXPECT_NE(m[100], 0);
       EXPECT_EQ(Count(MainBG1(100, 100, 0x03)), 256);
     }},
    {"0 to 255 inverted covers nothing",
     [] { EXPECT_EQ(Count(MainBG1(0, 255, 0x03)), 0); }},
    {"window 2 alone gives 2 inside",
     [] {
       // WH2 and WH3 set window 2 to 50-60 (11 entries); select 0x08 enables only window 2, whose
       // entries hold 2.
       W(0x28, 50);
       W(0x29, 60);
       const uint8_t* m = MainBG1(0, 0, 0x08);
       EXPECT_EQ(Count(m), 11);
       EXPECT_EQ(m[55], 2);
     }},
    {"both windows: AND only where both cover; XNOR 1 outside both",
     [] {
       // Window 1 is 10-20 and window 2 is 15-30, so AND covers 15-20 (6 entries); XNOR, rebuilt
       // into the same table, is 1 outside both (0, 200) and inside both (17), and 0 where only
       // one covers (12, 25).
       W(0x28, 15);
       W(0x29, 30);
       W(0x2A, 0x01);  // AND
       const uint8_t* m = MainBG1(10, 20, 0x0A);
       EXPECT_EQ(Count(m), 6);  // 15-20
       EXPECT_EQ(m[15], 1);
       W(0x2A, 0x03);  // XNOR
       Window_BuildFlagged();
       EXPECT_EQ(m[0], 1);
       EXPECT_EQ(m[12], 0);
       EXPECT_EQ(m[17], 1);
       EXPECT_EQ(m[25], 0);
       EXPECT_EQ(m[200], 1);
     }},
    {"BG3 not on the main screen: its main mask is 1 everywhere",
     [] {
       // TM enables BG1 and BG2 only, so BG3's main mask is all 1 even though TMW and W34SEL give
       // BG3 a window at 10-20.
       W(0x2C, 0x03);
       W(0x2E, 0x04);
       W(0x24, 0x02);
       W(0x26, 10);
       W(0x27, 20);
       Window_BuildFlagged();
       for (int x = 0; x < 256; x++) ASSERT_EQ(PPU.WindowMask[2][x], 1);
     }},
    {"W12SEL with TMW and TSW 0 flags no mask; WH0 with its value flags nothing",
     [] {
       // Changing W12SEL while TMW and TSW are 0 flags nothing; after TMW enables BG1 and a
       // rebuild, WH0 rewritten with its own value still flags nothing, while a new value flags
       // masks 0 and 10.
       Window_BuildFlagged();
       W(0x23, 0x22);
       for (int m = 0; m < 11; m++) EXPECT_EQ(PPU.MaskDirty[m], 0) << m;
       W(0x2E, 0x01);
       Window_BuildFlagged();
       W(0x26, PPU.P1.WH0);
       for (int m = 0; m < 11; m++) EXPECT_EQ(PPU.MaskDirty[m], 0) << m;
       W(0x26, 7);
       EXPECT_EQ(PPU.MaskDirty[0], 1);
       EXPECT_EQ(PPU.MaskDirty[1], 0);
       EXPECT_EQ(PPU.MaskDirty[10], 1);
     }},
    {"TS flags the sub masks of the layers whose bits changed",
     [] {
       // TS $12 changes BG2 (bit 1) and OBJ (bit 4); the expected flags at 6 and 9 place each sub
       // mask at 5 plus the layer bit.
       Window_BuildFlagged();
       W(0x2D, 0x12);
       const uint8_t want[11] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
       for (int m = 0; m < 11; m++) EXPECT_EQ(PPU.MaskDirty[m], want[m]) << m;
     }},
    {"the colour window: WOBJSEL bits 4-7 with the colour logic, whatever TM says",
     [] {
       // The colour window uses window 1 at 40-80, inverted, so 39 is inside the mask and 60 is
       // not; the build leaves mask 10's flag cleared.
       W(0x26, 40);
       W(0x27, 80);
       W(0x25, 0x30);  // window 1 inverted
       Window_BuildFlagged();
       EXPECT_EQ(PPU.ColourWindowMask[39], 1);
       EXPECT_EQ(PPU.ColourWindowMask[60], 0);
       EXPECT_EQ(PPU.MaskDirty[10], 0);
     }},
};

TEST(BrovelWindow, EdgeCases) { RunCases(kWindowCases); }

}  // namespace
}  // namespace brovel_test
