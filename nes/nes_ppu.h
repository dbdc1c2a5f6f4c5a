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

// ---- registers ----
extern uint8_t NESPPUCtrl;           // last $2000 value
extern uint8_t NESPPUMask;           // last $2001 value
extern uint16_t NESPPUStatus;        // bits 5-7 overflow, sprite-0 hit, vblank; bit 8 write toggle
extern uint8_t NESPPUScrollX;        // first $2005 value (bits 0-2 fine X)
extern uint16_t NESPPUTemp;          // t
extern uint16_t NESPPUAddr;          // v
extern uint8_t NESOAMAddr;           // OAMADDR
extern uint8_t NESOAM[256];
extern uint8_t NESSecondaryOAM[32];  // sprites of the next line
extern uint8_t NESPPUOAMLatch;       // byte moved by sprite evaluation
extern uint8_t NESPPUPortLatch;      // last byte written to or read from a register
extern uint8_t NESPPUReadBuffer;     // $2007 read buffer
extern uint8_t NESPaletteRAM[32];    // stored as written
extern uint16_t NESPPUSpriteHeight;  // 8 or 16
extern uint16_t NESPPUSpriteTable;   // $0000 or $1000 ($2000 bit 3)
extern uint16_t NESPPUBGTable;       // $0000 or $1000 ($2000 bit 4)
extern uint8_t NESPPUBGEnableMask;   // 3 with the background on, else 0
extern uint16_t NESPPUGreyMask;      // $30 in greyscale mode, else $3F
extern uint16_t NESPPUEmphasis;      // colour emphasis in bits 6-8 of a colour index
extern uint8_t NESPPURendering;      // 1 while the current line is rendered
extern uint8_t NESPPUPixelIndex;     // palette address of the pixel being output
extern TNESHook NESPPUPending;       // delayed part of a register access, run once per dot
extern uint8_t NESNMIGate;           // $80 when an NMI may be raised
extern uint8_t NESNMIPrevious;       // last ($2000 AND status AND gate)

extern const uint8_t NESPaletteMirror[32];
extern const uint8_t NESPaletteAtPower[32];

// ---- frame timing ----
extern uint32_t NESPPUDot;       // 0-340, position within the line
extern int16_t NESPPULine;       // -1 from the frame start until line 0 begins
extern int32_t NESPPUDotsLeft;   // dots left in the current line
extern int16_t NESPPULastLine;   // the pre-render line: 261 NTSC, 311 PAL
extern uint8_t NESFrameParity;   // counts frames
extern TSchedEvent NESPPUEvent;  // "PPU": one dot
extern TSchedEvent NESNMIEvent;  // "NMI": opens the NMI gate two dots into vblank
extern TSchedEvent NESFrameEvent;  // frame start, 337 dots into the pre-render line

// ---- renderer ----
struct TNESSpriteSlot {
  uint8_t PatternLow;
  uint8_t PatternHigh;
  uint8_t Attributes;
  uint8_t X;
};
extern TNESSpriteSlot NESSpriteSlots[8];
// One byte per pixel of the current line (7 spare bytes take sprites at
// X > 248): bits 0-1 colour, 2-3 palette, bit 4 set, bit 6 sprite 0,
// bit 7 behind the background; 0 = no sprite pixel.
extern uint8_t NESSpriteLine[256 + 7];
// The current line as 32-bit colours; copied into its frame row when the
// line is finished.
extern uint32_t NESLineColours[256];
// Quadrant q (0-3) stored by the last NES_PPU_AttributeAddress call; the
// tile's attribute bits are (byte shr 2q) AND 3.
extern uint8_t NESPPUAttributeQuadrant;

// ---- debugger ----
// Side-effect-free read of the picture unit's address space for the viewers.
extern TPPUReadProc NES_PPU_ReadHook;
// Set to 1 at every frame start; the logic analyzer clears it.
extern uint8_t LogicFrameStart;

// ---- registers and lifecycle ----
void NES_PPU_RegRead(uint32_t address);   // pages $20-$3F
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
void NES_PPU_DotEvent();
void NES_PPU_EndLine();
void NES_PPU_FrameStart();
void NES_PPU_StartLine();
void NES_PPU_StartPreRender();
// The rendering test at the first dot of a rendered line and at the dot after
// a $2001 write: picks the line's routines and runs the dot with them, up to
// and including the re-insertion of NESPPUEvent (only the dot event calls it).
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
