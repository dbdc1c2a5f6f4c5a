// The IBM PC: the whole-machine module "IBM-PS2" and its record. A frame
// of registers and memory on which a BIOS can start: the x86 interpreter
// (ibm_cpu), the memory and port map (ibm_bus), the support chips and the
// display adapter's memory and registers. No keyboard, picture or sound;
// no component raises an interrupt.
//
// Time: one scheduler tick per processor step; a frame is 200000 ticks.
//
// Blocks of its own beside the chips': "IRAM" (the 1 MB of memory) and
// "IBME" (the ticks until the processor's and the timer's next events).
#pragma once

#include <cstdint>

#include "frame/chip.h"

constexpr int32_t kIBMFrameTicks = 200000;

extern TChipRecord IBMMachine;

// Attaches, in this order: "IBM-CPU", "IBM-DMA" twice, "IBM-PIT",
// "IBM-PIC", "IBM-PPI", "IBM-PCI", "IBM-RTC", "IBM-Keyboard", "IBM-MDA".
void IBM_AttachMachine();

// The IBM PC as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord IBMMachineRecord;
