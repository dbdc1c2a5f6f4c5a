// DMG_PPU and DMG_VRAM: the Game Boy's LCD controller: 8 KB of
// video memory, the 160-byte OAM with its DMA, the registers $FF40-$FF4B,
// the mode sequence of every line with its STAT and V-blank interrupts, the
// background fetcher feeding a pixel shifter one dot at a time, the window,
// ten sprites per line and the output of finished frames (320 x 288, every
// pixel and line doubled).
//
// Events: the dot event is pending while a line is being drawn (mode 3).
// Drawing runs behind: the dots due are run, in spans where nothing between
// them can tell, when a register the drawing reads is written and at the
// dot event, which comes at the end of the pixels, so the dots between two
// processor cycles see the processor's accesses exactly as one event per
// dot would (every event of the unit is due on the processor's 16-tick
// grid and runs before the processor's event of the same tick). The OAM
// scan of mode 2 is made at once when drawing starts: the processor cannot
// change OAM during mode 2 (it is locked), only a DMA running in mode 2
// could, and then the scan sees the whole copy so far.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"

// State block "PPU1": 273 bytes in this order, all single bytes. Beside it
// "DMGD" holds the drawing of the line under way and the present-skip flag,
// "DMGF" the frame bitmap as shade codes; a file without them draws from
// their power-on values (an empty line, a black frame).
struct TDMGPPURegs {
  uint8_t OAM[160];
  uint8_t OAMRest[96];  // $FEA0-$FEFF: read back, never written
  uint8_t LCDC, STAT, SCY, SCX, LY, LYC;
  uint8_t WinDots;      // dots since the start of drawing, stops at 166
  uint8_t DMA, BGP, OBP0, OBP1, WY, WX;
  uint8_t Mode;         // mode byte: bits 0-1 mode, 3-5 sources, 6 modes 2-3, 7 LY held
  uint8_t DMAIndex;     // next OAM byte to copy; 160: no DMA
  uint8_t LYCFlag;
  uint8_t StatLine;
};
static_assert(sizeof(TDMGPPURegs) == 273, "PPU1 is 273 bytes");

extern TDMGPPURegs DMGPPU;
extern TChipRecord DMGPPUChip;

// Events of the unit (the event block of systems/gb/dmg_cpu.h saves them).
extern TSchedEvent DMGDotEvent, DMGLineStartEvent, DMGLinePhaseEvent, DMGMode3Event,
    DMGLine153Event, DMGBlankFrameEvent, DMGDMAEvent;

void DMG_PPU_PowerOn();
void DMG_PPU_Reset();
void DMG_PPU_AfterLoad();
void DMG_VRAM_RegisterState();

// Video memory as the processor sees it (locked in mode 3 and while OAM DMA
// reads video memory).
uint8_t DMG_VRAM_Read(uint16_t address);
void DMG_VRAM_Write(uint16_t address, uint8_t value);

// The unit's working state that the event block carries: the phase routine
// of the line-phase event, the routine of the dot event, the stage of the
// line-153 event, the window line counter, whether mode 2 ran on the line,
// the DMA's flag and bus byte. WorkFault tells what a block's bytes hold
// that the unit cannot take (nullptr: nothing), before LoadWork takes them.
void DMG_PPU_StoreWork(uint8_t out[8]);
const char* DMG_PPU_WorkFault(const uint8_t in[8]);
void DMG_PPU_LoadWork(const uint8_t in[8]);
// An event as the event block holds it: queued or not, and the ticks from
// the save to its time.
struct TDMGEventTime {
  bool Pending;
  uint32_t Ticks;
};
struct TDMGPictureEvents {
  TDMGEventTime Dot, LineStart, Phase, Mode3, Line153, BlankFrame, DMA;
};
// What the unit cannot take of its events' times in a state, with the
// work bytes of the same block (nullptr: nothing): an event further off than
// the unit ever queues it, or events queued together that its line's
// sequence never queues so.
const char* DMG_PPU_EventFault(const TDMGPictureEvents& e, const uint8_t work[8]);
// True while a line is being drawn (the dot event is pending).
bool DMG_PPU_Drawing();

// The registers the boot program leaves: LCDC $91 (display on), BGP $FC,
// OBP0/OBP1 $FF, the rest 0.
void DMG_PPU_PostBoot();
