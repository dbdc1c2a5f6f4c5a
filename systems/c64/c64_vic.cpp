#include "systems/c64/c64_vic.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/video.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_cpu.h"
#include "systems/c64/c64_map.h"

TC64VIC C64VIC;

namespace {

// The beam may run past a line's 520 pixels when a reset restarted the
// line's events mid-line: it counts on until the line ends.
constexpr uint16_t kMaxBeamPos = 2 * kC64LineTicks / kC64PixelTicks;

void AfterLoad();
void BeforeSave();
const char* CheckState(const uint8_t* data, uint32_t size);
void PictureAfterLoad();
void PictureBeforeSave();

uint8_t stateData[kC64VICStateSize];
constinit TStateBlock stateBlock =
    State_Checked(State_Block("VIC2", stateData, kC64VICStateSize, AfterLoad, BeforeSave), CheckState);
uint8_t pictureData[kC64VICPictureSize];
constinit TStateBlock pictureBlock =
    State_ExtraBlock("VICP", pictureData, kC64VICPictureSize, PictureAfterLoad, PictureBeforeSave);

uint8_t& Flags() { return C64VIC.Regs[kC64VICFlags]; }
uint8_t& Mask() { return C64VIC.Regs[kC64VICMask]; }

void Output() { C64_SetIRQ(C64_IRQ_VIC, (Flags() & Mask() & 0x0F) != 0); }

void CompareTest() {
  if (C64VIC.RasterLine != C64VIC.Compare) return;
  Flags() |= 0x01;
  Output();
}

// The beam's pixel at scheduler time t: pixel BeamBase was passed at the
// time BeamSpan ticks before the line event, then one every 4 ticks; a
// pixel due at t itself is not passed yet.
uint32_t BeamAt(uint32_t t) {
  const uint32_t origin = VideoEvent.Due - C64VIC.BeamSpan;
  const int32_t elapsed = static_cast<int32_t>(t - origin);
  const uint32_t passed = elapsed > 0 ? (static_cast<uint32_t>(elapsed) + kC64PixelTicks - 1) / kC64PixelTicks : 0;
  return C64VIC.BeamBase + passed;
}

// Stores the border colour in every pixel the beam passed before t.
void FillTo(uint32_t t) {
  if (!C64VIC.Storing) return;
  uint32_t target = BeamAt(t);
  if (target > static_cast<uint32_t>(kC64FrameWidth)) target = kC64FrameWidth;
  const uint8_t colour = C64VIC.Colours[0];
  while (C64VIC.Filled < target) C64VIC.LineBuffer[C64VIC.Filled++] = colour;
}

void StartLine() {
  C64VIC.BeamPos = 0;
  C64VIC.BeamBase = 0;
  C64VIC.BeamSpan = kC64LineTicks;
  C64VIC.Filled = 0;
  C64VIC.Storing = C64VIC.RasterLine < kC64FrameHeight;
}

void DrawLine(uint32_t row) {
  uint32_t* out = FrameLines[row];
  if (!out) return;
  for (int32_t x = 0; x < kC64FrameWidth; x++) out[x] = ColorTable[C64VIC.LineBuffer[x] & 15];
}

void LineStep() {
  FillTo(SchedTime);
  if (C64VIC.RasterLine < kC64FrameHeight) DrawLine(C64VIC.RasterLine);
  if (++C64VIC.RasterLine == kC64LinesPerFrame) {
    C64VIC.RasterLine = 0;
    Video_BlitFrame();
  }
  StartLine();
  CompareTest();
  Sched_InsertEvent(&VideoEvent);
}

// ---- registers ----

uint8_t ReadRegister(uint32_t reg, bool peek) {
  TC64VIC& v = C64VIC;
  if (reg < 0x10) return v.Sprites[reg >> 1][(reg & 1) ? 2 : 0];
  switch (reg) {
    case 0x10: return v.SpriteX8;
    case 0x11: return static_cast<uint8_t>((v.Control1 & 0x7F) | ((v.RasterLine & 0x100) >> 1));
    case 0x12: return static_cast<uint8_t>(v.RasterLine);
    case 0x13: return v.LightPenX;
    case 0x14: return v.LightPenY;
    case 0x16: return v.Regs[0x16 - 0x15] | 0xC0;
    case 0x18: return v.Regs[0x18 - 0x15] | 0x01;
    case 0x19: {
      const uint8_t f = Flags() & 0x0F;
      return static_cast<uint8_t>(f | (f ? 0x80 : 0) | 0x70);
    }
    case 0x1A: return Mask() | 0xF0;
    case 0x1E:
    case 0x1F: {
      // The collision registers clear when the processor reads them.
      uint8_t& cell = reg == 0x1E ? v.Regs[0x1E - 0x15] : v.SpriteBgCollision;
      const uint8_t value = cell;
      if (!peek) cell = 0;
      return value;
    }
    default: break;
  }
  if (reg < 0x1F) return v.Regs[reg - 0x15];
  if (reg < 0x27) return v.Colours[reg - 0x20] | 0xF0;
  if (reg < 0x2F) return v.Sprites[reg - 0x27][3] | 0xF0;
  return 0xFF;
}

void WriteRegister(uint32_t reg, uint8_t value) {
  TC64VIC& v = C64VIC;
  if (reg < 0x10) {
    v.Sprites[reg >> 1][(reg & 1) ? 2 : 0] = value;
    return;
  }
  switch (reg) {
    case 0x10:
      v.SpriteX8 = value;
      for (int n = 0; n < 8; n++) v.Sprites[n][1] = (value >> n) & 1;
      return;
    case 0x11:
      v.Control1 = value;
      v.Compare = static_cast<uint16_t>((v.Compare & 0xFF) | ((value & 0x80) << 1));
      CompareTest();
      return;
    case 0x12:
      v.Compare = static_cast<uint16_t>((v.Compare & 0x100) | value);
      CompareTest();
      return;
    case 0x13:
    case 0x14:
    case 0x1E:
    case 0x1F:
      return;
    case 0x19:
      Flags() &= static_cast<uint8_t>(~value & 0x7F);
      Output();
      return;
    case 0x1A:
      Mask() = value;
      Output();
      return;
    case 0x20:
      FillTo(SchedTime);
      v.Colours[0] = value;
      return;
    default: break;
  }
  if (reg < 0x1F)
    v.Regs[reg - 0x15] = value;
  else if (reg < 0x27)
    v.Colours[reg - 0x20] = value;
  else if (reg < 0x2F)
    v.Sprites[reg - 0x27][3] = value;
}

void Read(uint32_t address) { DataBus = ReadRegister(address & 0x3F, false); }
void Peek(uint32_t address) { DataBus = ReadRegister(address & 0x3F, true); }
void Write(uint32_t address) { WriteRegister(address & 0x3F, DataBus); }

void PowerOn() {
  C64VIC = TC64VIC{};
  StartLine();
}

// Starts the line event with ticksLeft to run; pixel beam is passed span
// ticks before it runs.
void StartLineEvent(uint32_t ticksLeft, uint32_t beam, uint32_t span) {
  Sched_CancelEvent(VideoEvent);
  Sched_SetupEvent(VideoEvent, "VIC-II", ticksLeft, LineStep);
  Sched_AddEvent(VideoEvent);
  VideoEvent.Delay = kC64LineTicks;
  C64VIC.BeamBase = static_cast<uint16_t>(beam > kMaxBeamPos ? kMaxBeamPos : beam);
  C64VIC.BeamSpan = span;
}

void BeforeSave() {
  const uint32_t beam = BeamAt(SchedTime);
  C64VIC.BeamPos = static_cast<uint16_t>(beam > kMaxBeamPos ? kMaxBeamPos : beam);
  State_RunPack(stateData, kC64VICStateSize, false, C64_VIC_PackState);
}

const char* CheckState(const uint8_t* data, uint32_t size) {
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  uint16_t beam = 0, line = 0;
  p.Field(beam);
  p.Field(line);
  if (beam > kMaxBeamPos) return "beam position out of range";
  if (line >= kC64LinesPerFrame) return "raster line out of range";
  return nullptr;
}

// A file without "VICP" gives the picture the border colour it holds: the
// frame so far and the line up to the beam.
void AfterLoad() {
  State_RunPack(stateData, kC64VICStateSize, true, C64_VIC_PackState);
  Output();
  // The beam stands where the block says, its next pixel passing now; the
  // line ends where the line event is due (the machine's event block may
  // move it).
  C64VIC.Storing = C64VIC.RasterLine < kC64FrameHeight;
  C64VIC.Filled = C64VIC.BeamPos < kC64FrameWidth ? C64VIC.BeamPos : kC64FrameWidth;
  C64VIC.BeamBase = C64VIC.BeamPos;
  C64VIC.BeamSpan = VideoEvent.Due - SchedTime;
  const uint8_t border = C64VIC.Colours[0] & 15;
  for (uint8_t& pixel : C64VIC.LineBuffer) pixel = border;
  for (int32_t row = 0; row < kC64FrameHeight; row++) DrawLine(row);
}

// ---- the picture drawn so far: "VICP" ----

// A frame pixel's colour number (0 for one no colour of the palette has:
// only the cleared frame before the first line is drawn).
uint8_t ColourNumber(uint32_t pixel) {
  for (uint8_t n = 0; n < 16; n++)
    if (ColorTable[n] == pixel) return n;
  return 0;
}

// Two pixels a byte, the first in the low nibble: the frame's rows, then
// the current line's pixels up to the beam (those the line buffer will
// hold when the line is drawn).
void PictureBeforeSave() {
  uint8_t* out = pictureData;
  for (int32_t row = 0; row < kC64FrameHeight; row++) {
    const uint32_t* line = FrameLines[row];
    for (int32_t x = 0; x < kC64FrameWidth; x += 2, out++)
      *out = line ? static_cast<uint8_t>(ColourNumber(line[x]) | ColourNumber(line[x + 1]) << 4) : 0;
  }
  const uint32_t beam = BeamAt(SchedTime);
  for (uint32_t x = 0; x < static_cast<uint32_t>(kC64FrameWidth); x += 2, out++) {
    uint8_t pair = 0;
    for (uint32_t half = 0; half < 2; half++) {
      const uint32_t at = x + half;
      const uint8_t colour = at < C64VIC.Filled ? C64VIC.LineBuffer[at] : at < beam ? C64VIC.Colours[0] : 0;
      pair = static_cast<uint8_t>(pair | (colour & 15) << (4 * half));
    }
    *out = pair;
  }
}

void PictureAfterLoad() {
  const uint8_t* in = pictureData;
  for (int32_t row = 0; row < kC64FrameHeight; row++) {
    uint32_t* line = FrameLines[row];
    for (int32_t x = 0; x < kC64FrameWidth; x += 2, in++) {
      if (!line) continue;
      line[x] = ColorTable[*in & 15];
      line[x + 1] = ColorTable[*in >> 4];
    }
  }
  for (int32_t x = 0; x < kC64FrameWidth; x += 2, in++) {
    C64VIC.LineBuffer[x] = *in & 15;
    C64VIC.LineBuffer[x + 1] = *in >> 4;
  }
}

void Attach() {
  Video_SetFrameSize(kC64FrameWidth, kC64FrameHeight);
  PowerOn();
  C64_InstallIO(0, 3, Read, Peek, Write);
  State_RegisterBlock(stateBlock);
  State_RegisterBlock(pictureBlock);
}

// The registers stay; the beam goes on from where it is, its next pixel
// one pixel time after the reset, and the line lasts a full line from now.
void Reset() {
  uint32_t beam = C64VIC.BeamBase;
  if (Sched_IsPending(VideoEvent)) {
    FillTo(SchedTime);
    beam = BeamAt(SchedTime);
  }
  StartLineEvent(kC64LineTicks, beam, kC64LineTicks - kC64PixelTicks);
}

}  // namespace

constinit TChipRecord C64PPUChip = Chip_Record("C64-PPU", Attach, nullptr, Reset);

void C64_VIC_PackState(TStatePack& p) {
  TC64VIC& v = C64VIC;
  p.Field(v.BeamPos);
  p.Field(v.RasterLine);
  p.Field(v.SpriteX8);
  p.Field(v.Control1);
  p.Field(v.Compare);
  p.Field(v.LightPenX);
  p.Field(v.LightPenY);
  p.Bytes(v.Regs, sizeof(v.Regs));
  p.Field(v.SpriteBgCollision);
  p.Bytes(v.Colours, sizeof(v.Colours));
  p.Bytes(v.Sprites, sizeof(v.Sprites));
  if (p.Unpacking()) v.Compare &= 0x1FF;
}

uint8_t C64_VIC_GetDisplayEnable() { return (C64VIC.Control1 >> 4) & 1; }
uint8_t C64_VIC_GetBitmapMode() { return (C64VIC.Control1 >> 5) & 1; }
uint8_t C64_VIC_GetExtendedColour() { return (C64VIC.Control1 >> 6) & 1; }
uint8_t C64_VIC_GetMulticolour() { return (C64VIC.Regs[0x16 - 0x15] >> 4) & 1; }
uint8_t C64_VIC_GetYScroll() { return C64VIC.Control1 & 7; }
uint8_t C64_VIC_GetControl2() { return C64VIC.Regs[0x16 - 0x15]; }
uint8_t C64_VIC_GetBorderColour() { return C64VIC.Colours[0] & 15; }
uint8_t C64_VIC_GetBackground0() { return C64VIC.Colours[1] & 15; }
uint8_t C64_VIC_GetBackground1() { return C64VIC.Colours[2] & 15; }
uint8_t C64_VIC_GetBackground2() { return C64VIC.Colours[3] & 15; }
uint8_t C64_VIC_GetBackground3() { return C64VIC.Colours[4] & 15; }
uint8_t C64_VIC_GetSpriteEnable() { return C64VIC.Regs[0x15 - 0x15]; }
uint8_t C64_VIC_GetSpriteMulticolour0() { return C64VIC.Colours[5]; }
uint8_t C64_VIC_GetSpriteMulticolour1() { return C64VIC.Colours[6]; }
uint8_t C64_VIC_GetSpriteMulticolourSelect() { return C64VIC.Regs[0x1C - 0x15]; }
uint8_t C64_VIC_GetSpriteExpandX() { return C64VIC.Regs[0x1D - 0x15]; }
uint8_t C64_VIC_GetSpriteExpandY() { return C64VIC.Regs[0x17 - 0x15]; }
uint8_t C64_VIC_PeekRegister(uint32_t reg) { return ReadRegister(reg & 0x3F, true); }

const uint8_t* C64_VIC_GetSpriteEntry(int sprite) { return C64VIC.Sprites[sprite & 7]; }

uint16_t C64_VIC_ScreenAddress(uint16_t offset) {
  return static_cast<uint16_t>(((C64VIC.Regs[0x18 - 0x15] >> 4) * 0x400) | (offset & 0x3FF));
}
uint16_t C64_VIC_CharAddress(uint16_t offset) {
  return static_cast<uint16_t>((((C64VIC.Regs[0x18 - 0x15] >> 1) & 7) * 0x800) | (offset & 0x7FF));
}
uint16_t C64_VIC_BitmapAddress(uint16_t offset) {
  return static_cast<uint16_t>((((C64VIC.Regs[0x18 - 0x15] >> 3) & 1) * 0x2000) | (offset & 0x1FFF));
}

uint8_t C64_VIC_ReadByte(uint16_t address) {
  const uint32_t full = (address & 0x3FFFu) | C64_VICBank;
  const uint8_t saved = DataBus;
  ReadHandlers[256 + (full >> 8)](full);
  const uint8_t value = DataBus;
  DataBus = saved;
  return value;
}

uint32_t C64_VIC_TicksToLineEnd() { return VideoEvent.Due - SchedTime; }

void C64_VIC_RestartLineEvent(uint32_t ticksLeft) {
  StartLineEvent(ticksLeft, C64VIC.BeamPos, ticksLeft);
}
