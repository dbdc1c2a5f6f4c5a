// IBM_PIT: the 8253 timer, module "IBM-PIT", ports $40-$43. Its three
// counters count down, one step each every 12 ticks (event "TIMER"), and
// reload at 0; mode and BCD bits are kept but counting is binary and no
// output goes anywhere. Block "PIT1", 27 bytes.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"

constexpr uint32_t kIBMPITTicks = 12;
constexpr uint32_t kIBMPITBlockSize = 27;

struct TIBMPITCounter {
  uint8_t Mode;    // control-word bits 3-0
  uint8_t Access;  // control-word bits 5-4: 0 latched (bytes in pairs), 1 low, 2 high, 3 both
  uint16_t Latch;
  uint16_t Count;   // the running down-counter
  uint16_t Reload;  // the start value written
  uint8_t FlipFlop; // bit 0: the high byte is next
};

struct TIBMPIT {
  TIBMPITCounter Counter[3];
};

extern TIBMPIT IBMPIT;
// "TIMER": every kIBMPITTicks ticks from attach until the scheduler is emptied.
extern TSchedEvent IBMTimerEvent;
extern TChipRecord IBMPITChip;

void IBM_PIT_Init();
// Every counter one step down, reloading at 0.
void IBM_PIT_Step();
// The "TIMER" callback: a step, then the event again.
void IBM_PIT_Tick();
