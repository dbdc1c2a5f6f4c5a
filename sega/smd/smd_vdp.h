// SMD_VDP: the module "SMD-PPU", the Mega Drive's video chip as far as
// programs need it to run and the debugger's viewers need it to show its
// memories: 32 registers, the control and data ports on the 68000's pages
// $C0-$DF, writes into the 64 KB video RAM (the first 64 KB of VideoRAM, in
// the 68000's byte order) and the 64 words of colour RAM (each mirrored into
// ColorTable), the dot and line counters and the vertical interrupt. It
// draws nothing: no layers, sprites, DMA, V-scroll RAM or H/V counter port.
//
// Time: 10 ticks a dot, 512 dots a line and 512 lines a frame (2,621,440
// ticks). Only four dots of a line act ($1E6 raises the interrupt request on
// the first blank line, $1E8 counts the line, $1EA hands a request to the
// 68000 while register 1 bit 5 is set, $1EC moves the display state), so the
// chip's event fires at those four dots only; the H counter of the other
// dots is worked out from the time when it is needed (a save).
//
// "VDP2" (171 bytes, little-endian): H counter (2), V counter (2), the 32
// registers, colour RAM (64 words), status (2), access address (2), access
// code (bit 7 first control word pending, bits 5-0 the code), display state
// (0 line $1FF, 1 display, 2 first blank line, 3 vertical blank), interrupt
// request (bit 7). The 16-bit read buffer and the event's place in time
// travel in the machine's own block (sega/smd/smd.h).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"

struct TSMDVDPState {
  uint16_t HNext;  // H counter value of the dot the pending event acts at
  uint16_t V;      // line, 0-$1FF
  uint8_t Reg[32];
  uint16_t CRAM[64];
  uint16_t Status;  // $3400 after reset; bit 3 vertical blank
  uint16_t Address;
  uint8_t Code;     // bit 7 first control word pending, bits 5-0 the code
  uint8_t Display;  // SMD_DISPLAY_...
  uint8_t Request;  // bit 7 vertical interrupt requested
  uint16_t ReadBuffer;
};

enum : uint8_t {
  SMD_DISPLAY_LAST_LINE = 0,   // line $1FF
  SMD_DISPLAY_ACTIVE = 1,
  SMD_DISPLAY_FIRST_BLANK = 2,  // the first blank line: the request is raised
  SMD_DISPLAY_VBLANK = 3,
};

extern TSMDVDPState SMDVDP;
extern TChipRecord SMDVDPChip;
extern TSchedEvent SMDVDPEvent;

constexpr uint32_t kSMDVDPStateSize = 171;
constexpr uint32_t kSMDTicksPerDot = 10;
constexpr uint32_t kSMDVRAMSize = 0x10000;
extern uint8_t SMDVDPStateData[kSMDVDPStateSize];
extern TStateBlock SMDVDPStateBlock;

// Attach: frame size 512 x 480, the chip from zeroed fields (ColorTable
// following colour RAM), the event, the port handlers on pages $C0-$DF and
// "VDP2". Reset: status $3400, the rest kept.
void SMD_VDP_PowerOn();
void SMD_VDP_Reset();

// Port handlers (address and $1F selects the port). A write takes the
// 68000's 16-bit value from SMDWriteValue.
void SMD_VDP_ReadPort(uint32_t address);
void SMD_VDP_WritePort(uint32_t address);

// What a read of the port would give, without its effects: the data port's
// even offsets show the high byte of the word at the access address, which
// is neither fetched nor passed (the debugger's memory views).
void SMD_VDP_PeekPort(uint32_t address);

// The H counter as the chip would show it now: the number of the next dot
// to run.
uint16_t SMD_VDP_HCounter();
// Due time of the pending event minus SchedTime (0 when not pending).
uint32_t SMD_VDP_EventDelay();
// For an event due delay ticks from now with the H counter at h: the
// counter value of the dot it acts at (hNext). False when that is not the
// next acting dot after h (the event would skip one).
bool SMD_VDP_ActingDotFor(uint16_t h, uint32_t delay, uint16_t& hNext);

// "VDP2" in its byte layout, and back. Check says what of a record the chip
// cannot take (a line, display state, request byte or access code out of
// range; nullptr: all of it), and the block's check refuses such a file;
// Unpack takes nothing of such a record (false).
void SMD_VDP_Pack(uint8_t out[kSMDVDPStateSize]);
const char* SMD_VDP_Check(const uint8_t in[kSMDVDPStateSize]);
bool SMD_VDP_Unpack(const uint8_t in[kSMDVDPStateSize]);

// The debugger's viewers: the 32 registers, and count colour indexes (each
// and $3F) as pixels through ColorTable.
void SMD_VDP_GetRegisters(uint8_t out[32]);
void SMD_VDP_PaletteToRGB(int32_t count, const uint8_t* source, uint32_t* pixels);
// The ColorTable entry of a colour RAM word: 3 bits each of red (bits 1-3),
// green (5-7) and blue (9-11), each step 32.
uint32_t SMD_VDP_ColourOf(uint16_t word);
