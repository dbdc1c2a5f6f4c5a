/*
 * Keeps the sprite memory in PPU.P1.OAM and turns it into per-line sprite lists. Port writes move
 * OamAddress and change bytes, marking OamDirty only on a real change. OAM_EvaluateLine then
 * decodes all 128 records through OAM_DecodeAll when dirty, and lists the records on the line,
 * walking from the record OamPriorityStart names. Until OAM_Reset or OAM_Restore decodes OBJSEL,
 * both sizes are 0 and no record is ever on a line.
 */
#include "brovel/core/oam.h"

#include "brovel/core/frameloop.h"
#include "brovel/core/ppu.h"
#include "frame/common.h"

namespace brovel {

TOAMState OAM{};

constinit const uint16_t SpriteSizeTable[8][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32},
                                                  {16, 64}, {32, 64}, {8, 16}, {8, 32}};

namespace {

// Folds any byte address onto the 544 bytes: bits 10-15 drop, and $200 up repeats the 32-byte high
// table, so $2A5 becomes $205.
inline uint16_t Masked(uint16_t a) {
  a &= 0x3FF;
  return (a & 0x200) ? (a & 0x21F) : a;
}

void DecodeOBJSEL() {
  const uint8_t v = PPU.P1.OBJSEL;
  OAM.NameBase = static_cast<uint8_t>((v & 7) * 2);
  OAM.NameGap = (v >> 3) & 3;
  OAM.SmallSize = SpriteSizeTable[v >> 5][0];
  OAM.LargeSize = SpriteSizeTable[v >> 5][1];
  OAM.OamDirty = 1;
}

}  // namespace

void OAM_WriteOBJSEL(uint8_t, uint16_t, uint8_t value) {
  if (PPU.P1.OBJSEL == value) return;
  PPU.P1.OBJSEL = value;
  DecodeOBJSEL();
}

void OAM_WriteOAMADDL(uint8_t, uint16_t, uint8_t value) {
  // With OAMADDH bit 7 set, only the priority start moves (value 5 gives $28, record 2 after the
  // shift by 4); the data address stays.
  if (PPU.P1.OAMADDH & 0x80) {
    PPU.P1.OAMADDL = value;
    OAM.OamPriorityStart = static_cast<uint16_t>(value * 8);
    return;
  }
  OAM.PreviousOAMADDL = PPU.P1.OAMADDL;
  PPU.P1.OAMADDL = value;
  OAM.OamAddress = static_cast<uint16_t>(value * 2);
}

void OAM_WriteOAMADDH(uint8_t, uint16_t, uint8_t value) {
  PPU.P1.OAMADDH = value;
  OAM.OamAddress = static_cast<uint16_t>((value * 256 + PPU.P1.OAMADDL) * 2);
  // The 16-bit address loses OAMADDH bit 7, so x 4 puts OAMADDL in bits 4-10 as OAMADDL x 8 does:
  // $80 and 5 give address $000A, start $28.
  OAM.OamPriorityStart = (value & 0x80) ? static_cast<uint16_t>(OAM.OamAddress * 4) : 0;
}

// Byte writes while OAMADDH bit 0 is set; else words, the first byte held
// in the latch until the second arrives.
void OAM_WriteOAMDATA(uint8_t, uint16_t, uint8_t value) {
  uint8_t* oam = PPU.P1.OAM;
  if (PPU.P1.OAMADDH & 1) {
    const uint16_t a = Masked(OAM.OamAddress);
    if (oam[a] != value) {
      oam[a] = value;
      OAM.OamDirty = 1;
    }
    OAM.OamAddress = static_cast<uint16_t>(OAM.OamAddress + 1);
    return;
  }
  if (!(OAM.OamAddress & 1)) {
    OAM.OamWriteLatch = value;
    OAM.OamAddress = static_cast<uint16_t>(OAM.OamAddress + 1);
    return;
  }
  // Odd address: step back to the word's even byte, store latch and value together, then pass the
  // pair, so the address ends even.
  OAM.OamAddress = static_cast<uint16_t>(OAM.OamAddress - 1);
  const uint16_t a = Masked(OAM.OamAddress);
  if (oam[a] != OAM.OamWriteLatch || oam[a + 1] != value) {
    oam[a] = OAM.OamWriteLatch;
    oam[a + 1] = value;
    OAM.OamDirty = 1;
  }
  OAM.OamAddress = static_cast<uint16_t>(OAM.OamAddress + 2);
}

uint8_t OAM_ReadOAMDATA(uint8_t, uint16_t) {
  const uint8_t value = PPU.P1.OAM[Masked(OAM.OamAddress)];
  OAM.OamAddress = static_cast<uint16_t>(OAM.OamAddress + 1);
  return PPU_Drive1(value);
}

void OAM_DecodeAll() {
  const uint8_t* oam = PPU.P1.OAM;
  for (int i = 0; i < 128; i++) {
    const uint8_t* e = oam + 4 * i;
    const uint8_t high = static_cast<uint8_t>(oam[512 + i / 4] >> (2 * (i % 4)));
    TSpriteRecord& r = OAM.SpriteRecords[i];
    int x = e[0] + 256 * (high & 1);
    // X is 9 bits; values above 256 count as negative, so low byte $F0 with bit 8 set (496)
    // becomes -16.
    if (x > 256) x -= 512;
    r.X = static_cast<int16_t>(x);
    r.Y = e[1];
    const uint32_t table = OAM.NameBase + ((e[3] & 1) ? OAM.NameGap + 1 : 0);
    r.TileAddress = static_cast<uint16_t>(((table * 256 + e[2]) * 16) & 0x7FFF);
    r.PaletteBase = static_cast<uint8_t>(0x80 + 16 * ((e[3] >> 1) & 7));
    r.Priority = (e[3] >> 4) & 3;
    r.FlipCode = static_cast<uint8_t>(4 * ((e[3] >> 6) & 1) + 8 * (e[3] >> 7));
    r.Size = (high & 2) ? OAM.LargeSize : OAM.SmallSize;
    OAM.RecordY[i] = r.Y;
    OAM.RecordSize[i] = static_cast<uint8_t>(r.Size);
    OAM.RecordShown[i] = r.X + r.Size > 0;
  }
  OAM.OamDirty = 0;
}

// The records on the line are found all at once (a byte per record,
// twice over so that the walk from the start record needs no wrap), then
// listed in order from the start record, eight at a time.
void OAM_EvaluateLine() {
  if (OAM.OamDirty) OAM_DecodeAll();
  const uint32_t start = (OAM.OamPriorityStart >> 4) & 0x7F;
  const uint8_t line = static_cast<uint8_t>(Bus.VCounter);
  const int shift = (PPU.P2.SETINI & 2) ? 1 : 0;
  uint8_t onLine[256];
  for (int i = 0; i < 128; i++) {
    const uint8_t height = static_cast<uint8_t>(OAM.RecordSize[i] >> shift);
    onLine[i] = static_cast<uint8_t>((static_cast<uint8_t>(line - OAM.RecordY[i]) < height) & OAM.RecordShown[i]);
  }
  // The copy lets start + k + 7 reach 254 without wrapping.
  Common_MoveBytes(onLine + 128, onLine, 128);
  uint32_t listed = 0;
  // A 33rd record is listed only to learn that more than 32 are on the line.
  for (uint32_t k = 0; k < 128 && listed <= 32; k += 8) {
    uint64_t bytes = Common_GetLE32(onLine + start + k) | (uint64_t{Common_GetLE32(onLine + start + k + 4)} << 32);
    while (bytes && listed <= 32) {
      // Each byte is 0 or 1, so the lowest set bit over 8 is the byte's place in the little-endian
      // group; clearing it drops that record.
      const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(bytes)) >> 3;
      OAM.LineSprites[listed++] = static_cast<uint8_t>((start + k + at) & 0x7F);
      bytes &= bytes - 1;
    }
  }
  if (listed > 32) {
    PPU.P1.STAT77 |= 0x40;
    listed = 32;
  }
  OAM.LineSpriteCount = static_cast<uint16_t>(listed);
}

void PPU_ReloadOAMAddress() {
  // The reload waits for a pending value of exactly 1 and a latest OAMADDL of 0.
  if (OAM.OamReloadPending != 1 || PPU.P1.OAMADDL != 0) return;
  OAM.OamAddress = static_cast<uint16_t>((PPU.P1.OAMADDH * 256 + OAM.PreviousOAMADDL) * 2);
  OAM.OamReloadPending = 0;
}

void OAM_Reset() {
  // The assignment zeroes the whole state, so the two cells that survive a reset are saved first.
  const uint16_t priorityStart = OAM.OamPriorityStart;
  const uint8_t reloadPending = OAM.OamReloadPending;
  OAM = TOAMState{};
  OAM.OamPriorityStart = priorityStart;
  OAM.OamReloadPending = reloadPending;
  PPU.P1.OBJSEL = 0;
  PPU.P1.OAMADDL = 0;
  PPU.P1.OAMADDH = 0;
  for (int i = 0; i < 128; i++) {
    uint8_t* e = PPU.P1.OAM + 4 * i;
    e[0] = 0;
    e[1] = 0xE0;
    e[2] = 0;
    e[3] = 0;
  }
  Common_FillBytes(PPU.P1.OAM + 512, 0x55, 32);
  DecodeOBJSEL();
}

void OAM_Restore() { DecodeOBJSEL(); }

}  // namespace brovel
