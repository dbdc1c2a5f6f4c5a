// C64_CIA1, C64_CIA2: the two 6526 interface adapters, modules "C64-CIA1"
// (page $DC, drives IRQ, reads the keyboard and joysticks through
// c64_keyboard) and "C64-CIA2" (page $DD, drives NMI, selects the VIC-II's
// 16 KB bank with port A bits 1-0). Each has two 16-bit timers, a
// time-of-day clock with alarm and write latch, and an interrupt control
// register. Serial port, CNT and FLAG pins and the user port are not
// connected: timer inputs that count CNT never count.
//
// Registers (address and $0F, repeated through the page): 0/1 ports A/B,
// 2/3 directions, 4-7 timer A and B (writes go to the latch; a high-byte
// write also loads the counter), 8-11 time of day (tenths, seconds, minutes,
// hours; BCD, hours with the PM flag in bit 7), 12 serial data, 13 interrupt
// control (read: the flags, bit 7 when any is set, then cleared), 14/15 the
// control registers.
//
// Save blocks "CIA1" and "CIA2" (30 bytes each): PRA, PRB, DDRA, DDRB, SDR,
// flags, mask, CRA, CRB, timer A counter and latch, timer B counter and
// latch (16-bit, low byte first), time of day, alarm and write latch (hours,
// minutes, seconds, tenths each), the write-latch flag.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

struct TC64CIA {
  uint8_t PRA, PRB, DDRA, DDRB;
  uint8_t SDR;
  uint8_t Flags;  // bit 0 timer A, bit 1 timer B, bit 2 alarm
  uint8_t Mask;
  uint8_t CRA, CRB;
  uint16_t TimerA, LatchA, TimerB, LatchB;
  uint8_t TOD[4];       // hours, minutes, seconds, tenths
  uint8_t Alarm[4];     // the same order
  uint8_t TODLatch[4];  // what register writes collect until the tenths write
  uint8_t LatchFlag;    // 1 from an hours write until the tenths write
};
extern TC64CIA C64CIA[2];

// The VIC-II's 16 KB bank (0, $4000, $8000 or $C000), from CIA 2's port A.
extern uint16_t C64_VICBank;

extern TChipRecord C64CIA1Chip;
extern TChipRecord C64CIA2Chip;

// Ticks between two tenths of a second of the time-of-day clocks.
constexpr uint32_t kC64TODTicks = 3272736;

constexpr uint32_t kC64CIAStateSize = 30;
// The "CIA1"/"CIA2" block's fields of one chip. Every byte is a valid value.
void C64_CIA_PackState(TStatePack& p, TC64CIA& cia);

// One processor cycle of the timers (CIA 1 first).
void C64_CIA_RunTimers(TC64CIA& cia);
inline void C64_CIA_Tick(TC64CIA& cia) {
  // Nothing to do while neither timer is started or being loaded.
  if ((cia.CRA | cia.CRB) & 0x11) C64_CIA_RunTimers(cia);
}

// The time-of-day events (for the machine's event-time block).
extern struct TSchedEvent C64CIATODEvent[2];

// One tenth of a second of a time-of-day clock (the event's work).
void C64_CIA_TODStep(TC64CIA& cia);
// Hours after the next hour: BCD 1-12 in bits 0-6, PM in bit 7 flipping
// when 11 becomes 12.
uint8_t C64_CIA_NextHour(uint8_t hours);
