// NES_PPU: the 2C02 (NTSC) and 2C07 (PAL) picture unit.
//
// Registers $2000-$2007 (mirrored up to $3FFF), sprite and palette memory, the
// NMI output, and the renderer that draws one dot per scheduler event with
// every memory fetch at a fixed dot of the line. Video memory is reached only
// through NESPPUMemRead / NESPPUMemWrite and the slot tables of NES_Mapper.
//
// Timing: lines of 341 dots, 262 lines (NTSC) or 312 (PAL). Line 241 starts
// vertical blank; the last line (261 / 311) is the pre-render line. The
// scheduler counts master-clock ticks: 4 per dot NTSC, 5 PAL.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "nes/nes_mapper.h"

// ---- module records ("NES-PPU", NTSC and PAL) and the save block ----
extern TChipRecord NESPPUChipNTSC;
extern TChipRecord NESPPUChipPAL;

constexpr uint32_t kNESPPUStateSize = 329;
extern uint8_t NESPPUStateData[kNESPPUStateSize];
extern TStateBlock NESPPUStateBlock;  // "2C02" or "2C07"
// Moves the block's fields (control, mask, status, fine X, t, read buffer,
// OAM address, OAM, 32 unused bytes, palette) to or from its bytes; an
// unpack then applies them and checks what it restored.
void NES_PPU_PackState(TStatePack& p);

// ---- the unit's state: one record ----
struct TNESSpriteSlot {
  uint8_t PatternLow;
  uint8_t PatternHigh;
  uint8_t Attributes;
  uint8_t X;
};

// One routine per dot of a line (the renderer's dot tables).
using TNESDotProc = void (*)(uint32_t dot);

// The renderer's working state, touched on every dot, kept together so that
// it shares a few cache lines.
struct alignas(64) TNESPPURender {
  const TNESDotProc* LineDots;  // routine table of the current line
  uint8_t* FetchTarget;         // the latch the next memory read fills
  // The four 16-bit background shift registers (pattern low, pattern high,
  // attribute bit 0, attribute bit 1) held as one 64-bit word with one nibble
  // per pixel: bit i of each register is bit 4i + 0, 1, 2, 3. The high 32
  // bits are the tile being drawn, the low 32 bits the next tile. Shifting the
  // registers by one pixel is a shift by 4, and a pixel is one nibble.
  uint64_t BGShift;
  // Shift that brings the pixel at fine X ($2005) to the bottom nibble.
  uint32_t FineShift;
  uint32_t SecondaryStep;
  uint16_t BGPatternAddress;
  uint16_t SpritePatternAddress;
  // Background fetch latches.
  uint8_t NTLatch;
  uint8_t ATLatch;
  uint8_t PTLowLatch;
  uint8_t PTHighLatch;
  uint8_t BGAttrQuadrant;  // the renderer's own copy; viewers may move the shared one
  uint8_t SpriteHitMask;
  uint8_t LeftColumnMask;
  // $FF while sprites are enabled ($2001 bit 4), else 0.
  uint8_t SpriteEnableMask;
  // The bits of a background nibble that count: the attribute bits, and
  // the colour bits while the background is enabled ($2001 bit 3).
  uint8_t BGPixelMask;
  bool LineIsRendered;
  // Set when the end of a dot has more to do than its routine: a delayed
  // register effect is pending, or one of the NMI inputs ($2000 bit 7,
  // vertical blank, the gate) changed since the edge detector last looked.
  // Every place that changes them sets it; on all other dots the detector
  // would see the same value again and do nothing.
  bool DotFollowUp;
};

struct TNESPPUState {
  // registers
  uint8_t Ctrl;           // last $2000 value
  uint8_t Mask;           // last $2001 value
  uint16_t Status;        // bits 5-7 overflow, sprite-0 hit, vblank; bit 8 write toggle
  uint8_t ScrollX;        // first $2005 value (bits 0-2 fine X)
  uint16_t Temp;          // t
  uint16_t Addr;          // v
  uint8_t OAMAddr;        // OAMADDR
  uint8_t OAM[256];
  uint8_t SecondaryOAM[32];  // sprites of the next line
  uint8_t OAMLatch;       // byte moved by sprite evaluation
  uint8_t PortLatch;      // last byte written to or read from a register
  uint8_t ReadBuffer;     // $2007 read buffer
  uint8_t PaletteRAM[32];  // stored as written
  uint16_t SpriteHeight;  // 8 or 16
  uint16_t SpriteTable;   // $0000 or $1000 ($2000 bit 3)
  uint16_t BGTable;       // $0000 or $1000 ($2000 bit 4)
  uint8_t BGEnableMask;   // 3 with the background on, else 0
  uint16_t GreyMask;      // $30 in greyscale mode, else $3F
  uint16_t Emphasis;      // colour emphasis in bits 6-8 of a colour index
  uint8_t Rendering;      // 1 while the current line is rendered
  uint8_t PixelIndex;     // palette address of the pixel being output
  TNESHook Pending;       // delayed part of a register access, run once per dot
  uint8_t NMIGate;        // $80 when an NMI may be raised
  uint8_t NMIPrevious;    // last ($2000 AND status AND gate)
  // frame timing
  uint32_t Dot;           // 0-340, position within the line
  int16_t Line;           // -1 from the frame start until line 0 begins
  int32_t DotsLeft;       // dots left in the current line
  int16_t LastLine;       // the pre-render line: 261 NTSC, 311 PAL
  uint8_t FrameParity;    // counts frames
  // renderer
  TNESSpriteSlot SpriteSlots[8];
  // One byte per pixel of the current line (7 spare bytes take sprites at
  // X > 248): bits 0-1 colour, 2-3 palette, bit 4 set, bit 6 sprite 0,
  // bit 7 behind the background; 0 = no sprite pixel.
  uint8_t SpriteLine[256 + 7];
  // Quadrant q (0-3) stored by the last NES_PPU_AttributeAddress call; the
  // tile's attribute bits are (byte shr 2q) AND 3.
  uint8_t AttributeQuadrant;
  // The current line as 32-bit colours; copied into its frame row when the
  // line is finished.
  alignas(64) uint32_t LineColours[256];
  TNESPPURender Render;
};
extern TNESPPUState NESPPUState;

// The fields under the names the rest of the machine and the debugger use.
inline uint8_t& NESPPUCtrl = NESPPUState.Ctrl;
inline uint8_t& NESPPUMask = NESPPUState.Mask;
inline uint16_t& NESPPUStatus = NESPPUState.Status;
inline uint8_t& NESPPUScrollX = NESPPUState.ScrollX;
inline uint16_t& NESPPUTemp = NESPPUState.Temp;
inline uint16_t& NESPPUAddr = NESPPUState.Addr;
inline uint8_t& NESOAMAddr = NESPPUState.OAMAddr;
inline uint8_t (&NESOAM)[256] = NESPPUState.OAM;
inline uint8_t (&NESSecondaryOAM)[32] = NESPPUState.SecondaryOAM;
inline uint8_t& NESPPUOAMLatch = NESPPUState.OAMLatch;
inline uint8_t& NESPPUPortLatch = NESPPUState.PortLatch;
inline uint8_t& NESPPUReadBuffer = NESPPUState.ReadBuffer;
inline uint8_t (&NESPaletteRAM)[32] = NESPPUState.PaletteRAM;
inline uint16_t& NESPPUSpriteHeight = NESPPUState.SpriteHeight;
inline uint16_t& NESPPUSpriteTable = NESPPUState.SpriteTable;
inline uint16_t& NESPPUBGTable = NESPPUState.BGTable;
inline uint8_t& NESPPUBGEnableMask = NESPPUState.BGEnableMask;
inline uint16_t& NESPPUGreyMask = NESPPUState.GreyMask;
inline uint16_t& NESPPUEmphasis = NESPPUState.Emphasis;
inline uint8_t& NESPPURendering = NESPPUState.Rendering;
inline uint8_t& NESPPUPixelIndex = NESPPUState.PixelIndex;
inline TNESHook& NESPPUPending = NESPPUState.Pending;
inline uint8_t& NESNMIGate = NESPPUState.NMIGate;
inline uint8_t& NESNMIPrevious = NESPPUState.NMIPrevious;
inline uint32_t& NESPPUDot = NESPPUState.Dot;
inline int16_t& NESPPULine = NESPPUState.Line;
inline int32_t& NESPPUDotsLeft = NESPPUState.DotsLeft;
inline int16_t& NESPPULastLine = NESPPUState.LastLine;
inline uint8_t& NESFrameParity = NESPPUState.FrameParity;
inline TNESSpriteSlot (&NESSpriteSlots)[8] = NESPPUState.SpriteSlots;
inline uint8_t (&NESSpriteLine)[256 + 7] = NESPPUState.SpriteLine;
inline uint8_t& NESPPUAttributeQuadrant = NESPPUState.AttributeQuadrant;
inline uint32_t (&NESLineColours)[256] = NESPPUState.LineColours;

extern const uint8_t NESPaletteMirror[32];
extern const uint8_t NESPaletteAtPower[32];

extern TSchedEvent NESPPUEvent;  // "PPU": one dot
extern TSchedEvent NESNMIEvent;  // "NMI": opens the NMI gate two dots into vblank
extern TSchedEvent NESFrameEvent;  // frame start, 337 dots into the pre-render line

// ---- debugger ----
// Side-effect-free read of the picture unit's address space for the viewers.
extern TPPUReadProc NES_PPU_ReadHook;
// Set to 1 at every frame start; the logic analyzer clears it.
extern uint8_t LogicFrameStart;

// ---- registers and lifecycle ----
void NES_PPU_RegRead(uint32_t address);   // pages $20-$3F
// What a read of the register would give, without its effects: the status
// flags stay set, the $2007 buffer is shown and the address does not move.
uint8_t NES_PPU_PeekRegister(uint32_t address);
void NES_PPU_RegWrite(uint32_t address);
void NES_PPU_InstallHandlers();
// Program start: the dot tables, the colour table and the event nodes.
void NES_PPU_Init();
void NES_PPU_PowerOn();
void NES_PPU_Attach();     // NTSC
void NES_PPU_AttachPAL();
void NES_PPU_BeforeSave();
void NES_PPU_AfterLoad();
void NES_PPU_CheckNMI();
void NES_PPU_OpenNMIGate();
// Colour of palette byte (index AND 31), without mirroring or emphasis.
uint32_t NES_PPU_ReadPalette(uint32_t index);
// Attribute address of the tile at v; also stores NESPPUAttributeQuadrant.
uint16_t NES_PPU_AttributeAddress(uint16_t v);

// ---- renderer ----
// Called by the machine's attach before the "NES-PPU" record is attached.
void NES_PPU_SetupRenderer();
// The callback of NESPPUEvent: one dot, then the event re-inserted.
void NES_PPU_DotEvent();
// A dot with a board's address hook installed, or the last dot of a line.
void NES_PPU_DotInFull();
// One dot without the re-insertion. The common dot (no address hook, not
// the last dot of the line) makes no call of its own and passes control
// straight to the dot's routine.
inline void NES_PPU_RunDot() {
  if (NESPPUAddressHook != NES_NoHook || NESPPUDotsLeft <= 1) {
    NES_PPU_DotInFull();
    return;
  }
  NESPPUFetchFlag = 0x80;
  NESPPUDotsLeft--;
  const uint32_t dot = ++NESPPUDot;
  NESPPUState.Render.LineDots[dot](dot);  // the dot's work and its follow-up
}
// The next three dots in one routine, each as NES_PPU_RunDot would run it,
// for the caller that knows none of them is watched by a board's address
// hook (NESPPUAddressHook is NES_NoHook) or ends the line (NESPPUDotsLeft
// > 3). The span routine stands behind the line's dot table.
constexpr int kNESDotsPerLine = 341;
inline void NES_PPU_RunThreeDots() {
  const uint32_t dot = NESPPUDot + 1;
  NESPPUState.Render.LineDots[kNESDotsPerLine + dot](dot);
}
// The next n dots, each as NES_PPU_RunDot would run it, for the caller that
// knows no board's address hook watches them and none of them ends the line
// (n < NESPPUDotsLeft): the processor's bus event catching the picture unit
// up after running ahead of it.
void NES_PPU_RunDots(uint32_t n);
void NES_PPU_EndLine();
void NES_PPU_FrameStart();
void NES_PPU_StartLine();
void NES_PPU_StartPreRender();
// The rendering test at the first dot of a rendered line and at the dot after
// a $2001 write: picks the line's routines and runs the dot with them.
void NES_PPU_RenderDot(uint32_t dot);
// A dot without rendering: the bus shows v, and the pixel index follows v
// into the palette.
void NES_PPU_IdleDot(uint32_t dot);
void NES_PPU_EvaluateSprites();
uint16_t NES_PPU_SpriteAddress(uint32_t entry);  // pattern address of secondary entry 0-7
void NES_PPU_DrawSprites();
uint32_t NES_PPU_BackgroundPixel();
void NES_PPU_MixPixel(uint32_t x);
// Copies NESLineColours into frame row `row`. Line L of the picture unit goes
// to row L - 1, so line 0 and the pre-render line (rows -1 and -2) and rows
// past the frame write nothing; only rows 0-238 are written.
void NES_PPU_OutputLine(int32_t row);
