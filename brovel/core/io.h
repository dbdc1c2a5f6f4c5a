// IO: the S-CPU's own registers: the serial controller ports $4016/$4017
// (page $40) and $4200-$421F (page $42): interrupt enables, the
// programmable I/O port, multiply and divide, the H/V timer, the DMA and
// HDMA enables, ROM speed, the status registers and the auto-read results.
// They answer in banks $00-$3F and $80-$BF through the page handlers that
// IO_Restore installs. Every register routine adds no time; the unclaimed
// addresses of both pages cost 1 line unit through the open-bus handlers.
// Reads store the byte they return into OpenBusValue.
//
// The line runner and the frame loop reach the time-driven cells directly
// (HVBJOY, RDNMI bit 7, TIMEUP, IrqTarget).
#pragma once

#include <cstdint>

namespace brovel {

// The cells, in their save order (the 30-byte I/O part of "SCPU").
struct TIOState {
  uint8_t NMITIMEN;  // $4200: bit 7 NMI, 5 V timer, 4 H timer, 0 auto-read
  uint8_t WRIO;      // $4201
  uint8_t WRMPYA;    // $4202
  uint8_t WRMPYB;    // $4203
  uint16_t WRDIV;    // $4204/$4205: dividend
  uint8_t WRDIVB;    // $4206: divisor
  uint16_t HTIME;    // $4207/$4208: 9 bits
  uint16_t VTIME;    // $4209/$420A: 9 bits
  uint8_t MDMAEN;    // $420B: general DMA channels to run
  uint8_t HDMAEN;    // $420C
  uint8_t MEMSEL;    // $420D: bit 0 fast ROM in banks $80-$FF
  uint8_t RDNMI;     // $4210: bit 7 NMI flag, bits 0-3 version 2
  uint8_t TIMEUP;    // $4211: bit 7 timer flag
  uint8_t HVBJOY;    // $4212: bit 7 V-blank, 6 H-blank, 0 auto-read busy
  uint8_t RDIO;      // $4213: the last $4201 value
  uint16_t RDDIV;    // $4214/$4215: quotient
  uint16_t RDMPY;    // $4216/$4217: product or remainder
  uint16_t JOY[4];   // $4218-$421F: JOY1 ... JOY4 (low, high); ports 1-2 latched
  // ---- not saved ----
  uint8_t JoyStrobe;    // the last $4016 bit 0
  uint16_t JoyShift1;   // serial shift registers of the two ports
  uint16_t JoyShift2;
  uint16_t JoyFill1;    // bit 0 shifted in after every serial read
  uint16_t JoyFill2;
  uint16_t IrqTarget;   // line position of the H timer, $7FFF when none
};
extern TIOState IO;

constexpr uint32_t kIOStateSize = 30;

// ---- page handlers ----

uint8_t IO_ReadPage40(uint8_t bank, uint16_t address);
void IO_WritePage40(uint8_t bank, uint16_t address, uint8_t value);
uint8_t IO_ReadPage42(uint8_t bank, uint16_t address);
// Also the real-time save reader's way to re-apply $4200-$420D (bank 0).
void IO_Write42xx(uint8_t bank, uint16_t address, uint8_t value);
// What the page reads would return, without clearing flags or shifting
// the ports (installed as the pages' peek routines).
uint8_t IO_PeekPage40(uint8_t bank, uint16_t address);
uint8_t IO_PeekPage42(uint8_t bank, uint16_t address);

// ---- derived state ----

// IrqTarget (and an immediate V-timer IRQ) from NMITIMEN, HTIME, VTIME,
// VCounter and LineClock.
void IO_UpdateTimerIRQ();
// BankAccessTime $80-$FF from MEMSEL bit 0.
void IO_UpdateRomSpeed();
// Power-on and reset values, then IO_Restore.
void IO_Reset();
// Re-derives what depends on the cells after a reset or a state load and
// installs the page $40 and $42 handlers.
void IO_Restore();
// The 30 bytes in the table's order (each cell in its width, little-endian).
void IO_SaveState(uint8_t* out);
// Reads the 30 bytes as they are (the timer positions too: the NES mode's
// scanline counter sets VTIME past 9 bits), then IO_Restore.
void IO_LoadState(const uint8_t* in);

// ---- hooks into units not built here ----
// Plain routine pointers holding empty routines until the unit that owns
// the target installs its own.

// $4201 with bit 7 going from 1 to 0: the picture unit latches its H/V
// counters.
extern void (*IO_CounterLatchHook)();
// $420C with a changed value outside V-blank: the DMA unit's HdmaActive :=
// the value (no channel is re-initialised).
extern void (*IO_HdmaEnableHook)(uint8_t channels);
// IO_Reset: HdmaActive := 0 and the DMA unit's HDMA-in-progress flag := 0.
extern void (*IO_HdmaResetHook)();
// IO_Reset: the first 32 bytes of the real-time save's image of the CPU
// I/O registers := 0.
extern void (*IO_RtsImageResetHook)();

}  // namespace brovel
