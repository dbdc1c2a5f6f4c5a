/*
 * Handles the picture unit's own registers (INIDISP, STAT77 and the first chip's open bus), the
 * reset and restore that drive every register unit, and the "SPPU" and "SPPX" state chunks.
 * PPU_Reset sets the unit's own cells, runs each unit's reset, then PPU_Restore, which picks the
 * line renderer again and puts page $21's B-bus handlers back. PPU_LoadState writes the saved
 * cells back, zeroes the latches, then runs each unit's restore so the derived fields are rebuilt
 * from the registers. PPU_SaveState and PPU_LoadState must keep the same offsets; PPU_CheckExtra
 * tests the map-row keys that PPU_LoadExtra stores as they come.
 */
#include "brovel/core/ppu.h"

#include "brovel/core/bg.h"
#include "brovel/core/busb.h"
#include "brovel/core/display.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/mode7.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/rts.h"
#include "brovel/core/vram.h"
#include "brovel/core/window.h"
#include "frame/common.h"

namespace brovel {

TSFCPPUState PPU{};
TPPURegState PPUReg{};

void PPU_WriteINIDISP(uint8_t, uint16_t, uint8_t value) {
  // An unchanged value skips PPU_ApplyINIDISP, and with it the OAM address reload that a blanking
  // value would trigger again.
  if (PPU.P2.INIDISP == value) return;
  PPU.P2.INIDISP = value;
  PPU_ApplyINIDISP();
}

uint8_t PPU_OpenBusRead(uint8_t, uint16_t) { return PPU_Drive1(PPU.P1.PPU1OpenBus); }

uint8_t PPU_ReadSTAT77(uint8_t, uint16_t) { return PPU_Drive1(PPU.P1.STAT77); }

void PPU_ApplyINIDISP() {
  const uint8_t v = PPU.P2.INIDISP;
  // Blank is the default. For example $8F (bit 7) and $00 both blank and reload the OAM address,
  // while $05 draws with BrightnessLevels[5].
  FrameLoop.LineRenderer = GFX_BlankLine;
  if (v != 0 && !(v & 0x80)) {
    PPUReg.BrightnessRow = BrightnessLevels[v & 15];
    FrameLoop.LineRenderer = PPU_RenderLine;
  } else {
    PPU_ReloadOAMAddress();
  }
}

void PPU_Restore() {
  // Keeps the flag nibble (bits 4-7) and forces version 1 into the low nibble, for example $C3
  // becomes $C1.
  PPU.P1.STAT77 = static_cast<uint8_t>((PPU.P1.STAT77 & 0xF0) + 1);
  PPU_ApplyINIDISP();
  // Reinstalling page $21 on every reset and state load undoes any handler that replaced these.
  Bus.SysPageRead[0x21] = BusB_Read;
  Bus.SysPageWrite[0x21] = BusB_Write;
  Bus.SysPagePeek[0x21] = BusB_Peek;
}

void PPU_Reset() {
  PPU.P2.INIDISP = 0x80;
  PPU.P1.STAT77 = 1;
  Common_ZeroBytes(RTS.BBusImage, 64);
  OAM_Reset();
  BG_Reset();
  Mode7_Reset();
  VRAM_Reset();
  Window_Reset();
  PPU2_Reset();
  // Comes last because it reads the INIDISP and STAT77 values set above.
  PPU_Restore();
}

void PPU_PowerOn() {
  // STAT78 has to be set first, because PPU2_Restore (reached through PPU_Reset) keeps its high
  // nibble and only rewrites the low version nibble.
  PPU.P2.STAT78 = Cart.Stat78;
  PPU_Reset();
}

// Body offsets are relative to out + 8 and run up to p[1127]: OAM 4-547, CGRAM 589-1100, window
// bytes 1101-1113. out must hold kSPPUChunkSize bytes.
void PPU_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SPPU", 4);
  Common_PutLE32(out + 4, kSPPUChunkBody);
  uint8_t* p = out + 8;
  const TSFCPPU1Block& a = PPU.P1;
  const TSFCPPU2Block& b = PPU.P2;
  p[0] = b.INIDISP;
  p[1] = a.OBJSEL;
  p[2] = a.OAMADDL;
  p[3] = a.OAMADDH;
  Common_MoveBytes(p + 4, a.OAM, 544);
  p[548] = a.BGMODE;
  p[549] = a.MOSAIC;
  for (int i = 0; i < 4; i++) p[550 + i] = a.BGSC[i];
  p[554] = a.BG12NBA;
  p[555] = a.BG34NBA;
  for (int i = 0; i < 8; i++) Common_PutLE16(p + 556 + 2 * i, a.BGOFS[i]);
  p[572] = a.VMAINC;
  Common_PutLE16(p + 573, a.VRAMAddress);
  p[575] = a.M7SEL;
  for (int i = 0; i < 6; i++) Common_PutLE16(p + 576 + 2 * i, a.M7[i]);
  p[588] = b.CGADD;
  for (int i = 0; i < 256; i++) Common_PutLE16(p + 589 + 2 * i, b.CGRAM[i]);
  const uint8_t windows[13] = {a.W12SEL, a.W34SEL, a.WOBJSEL, a.WH0, a.WH1, a.WH2, a.WH3,
                               a.WBGLOG, a.WOBJLOG, a.TM, a.TS, a.TMW, a.TSW};
  Common_MoveBytes(p + 1101, windows, 13);
  p[1114] = b.CGWSEL;
  p[1115] = b.CGADSUB;
  Common_PutLE16(p + 1116, b.FixedColourWord);
  p[1118] = b.SETINI;
  // The product a read would give, not one M7A or M7B has made stale.
  const uint32_t product = Mode7_Product();
  // Stored as 24 bits, low byte first, at 1119-1121. PPU_LoadState puts these bytes straight back
  // into MPYL, MPYM and MPYH.
  p[1119] = static_cast<uint8_t>(product);
  p[1120] = static_cast<uint8_t>(product >> 8);
  p[1121] = static_cast<uint8_t>(product >> 16);
  Common_PutLE16(p + 1122, b.OPHCT);
  Common_PutLE16(p + 1124, b.OPVCT);
  p[1126] = a.STAT77;
  p[1127] = b.STAT78;
}

void PPU_LoadState(const uint8_t* p) {
  TSFCPPU1Block& a = PPU.P1;
  TSFCPPU2Block& b = PPU.P2;
  b.INIDISP = p[0];
  a.OBJSEL = p[1];
  a.OAMADDL = p[2];
  a.OAMADDH = p[3];
  Common_MoveBytes(a.OAM, p + 4, 544);
  a.BGMODE = p[548];
  a.MOSAIC = p[549];
  for (int i = 0; i < 4; i++) a.BGSC[i] = p[550 + i];
  a.BG12NBA = p[554];
  a.BG34NBA = p[555];
  for (int i = 0; i < 8; i++) a.BGOFS[i] = Common_GetLE16(p + 556 + 2 * i);
  a.VMAINC = p[572];
  a.VRAMAddress = Common_GetLE16(p + 573);
  a.M7SEL = p[575];
  for (int i = 0; i < 6; i++) a.M7[i] = Common_GetLE16(p + 576 + 2 * i);
  b.CGADD = p[588];
  for (int i = 0; i < 256; i++) b.CGRAM[i] = Common_GetLE16(p + 589 + 2 * i);
  uint8_t* windows[13] = {&a.W12SEL, &a.W34SEL, &a.WOBJSEL, &a.WH0, &a.WH1, &a.WH2, &a.WH3,
                          &a.WBGLOG, &a.WOBJLOG, &a.TM,     &a.TS,  &a.TMW, &a.TSW};
  for (int i = 0; i < 13; i++) *windows[i] = p[1101 + i];
  b.CGWSEL = p[1114];
  b.CGADSUB = p[1115];
  b.FixedColourWord = Common_GetLE16(p + 1116);
  b.SETINI = p[1118];
  // The product bytes are taken as saved and are not recomputed from M7A and M7B.
  a.MPYL = p[1119];
  a.MPYM = p[1120];
  a.MPYH = p[1121];
  b.OPHCT = Common_GetLE16(p + 1122);
  b.OPVCT = Common_GetLE16(p + 1124);
  // The flags of STAT77 and STAT78 (the field, the counter latch) as saved;
  // the versions are the chips' and the region the cartridge's.
  a.STAT77 = p[1126];
  // Only bits 6-7 come from the file and bits 4-5 stay as they are now. PPU2_Restore later
  // rewrites the low version nibble.
  b.STAT78 = static_cast<uint8_t>((p[1127] & 0xC0) | (b.STAT78 & 0x30));
  // What "SRUN" and "SPPX" hold starts from the registers, or as at
  // power-on, for a file without them.
  // The address and the priority start as a write of OAMADDH sets them.
  OAM_WriteOAMADDH(0, 0, a.OAMADDH);
  OAM.PreviousOAMADDL = 0;
  OAM.OamWriteLatch = 0;
  OAM.OamReloadPending = 0;
  PPU2.FlipFlopH = PPU2.FlipFlopV = 0;
  a.ScrollLatch = a.Mode7Latch = 0;
  PPU.VRAMPrefetch = 0;
  a.PPU1OpenBus = b.PPU2OpenBus = 0;
  // PPU_Restore runs first so STAT77's version and the renderer are set. Each unit's restore after
  // it rebuilds its derived fields from the cells loaded above.
  PPU_Restore();
  OAM_Restore();
  BG_Restore();
  VRAM_Restore();
  Mode7_Restore();
  Window_Restore();
  PPU2_Restore();
}

// Body layout: the priority start at 0, each background's key at 2 + 2 * bg, its row at 10 + 256 *
// bg + 4 * col. That makes 4 rows of 64 entries of 4 bytes, 1034 bytes in all.
void PPU_SaveExtra(uint8_t* out) {
  Common_MoveBytes(out, "SPPX", 4);
  Common_PutLE32(out + 4, kSPPXChunkBody);
  uint8_t* p = out + 8;
  Common_PutLE16(p, OAM.OamPriorityStart);
  for (int bg = 0; bg < 4; bg++) {
    Common_PutLE16(p + 2 + 2 * bg, PPU.MapRowKey[bg]);
    for (int col = 0; col < 64; col++) {
      const TSFCMapEntry& e = PPU.MapRow[bg][col];
      uint8_t* q = p + 10 + 256 * bg + 4 * col;
      Common_PutLE16(q, e.TileStart);
      q[2] = e.Palette;
      q[3] = e.Flags;
    }
  }
}

const char* PPU_CheckExtra(const uint8_t* p) {
  for (int bg = 0; bg < 4; bg++) {
    const uint16_t key = Common_GetLE16(p + 2 + 2 * bg);
    // For example key 63 passes, 64 is refused and $8000 passes as "no row". The result is an
    // error text, or nullptr when every key is valid.
    if (key >= 64 && key != kNoMapRow) return "map row out of range";
  }
  return nullptr;
}

// No range test is made here, so the keys are stored as given.
void PPU_LoadExtra(const uint8_t* p) {
  OAM.OamPriorityStart = Common_GetLE16(p);
  for (int bg = 0; bg < 4; bg++) {
    PPU.MapRowKey[bg] = Common_GetLE16(p + 2 + 2 * bg);
    for (int col = 0; col < 64; col++) {
      TSFCMapEntry& e = PPU.MapRow[bg][col];
      const uint8_t* q = p + 10 + 256 * bg + 4 * col;
      e.TileStart = Common_GetLE16(q);
      e.Palette = q[2];
      e.Flags = q[3];
    }
  }
}

}  // namespace brovel
