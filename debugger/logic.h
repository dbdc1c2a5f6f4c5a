// The logic analyzer's recorder and picture. "Start" queues the scheduler
// event "LOGIC", which probes 16 channels every period and stores one 16-bit
// sample (bit i: channel i) until 368,640 samples are kept. The picture shows
// 640 samples from a scroll position, one 16-pixel band a channel, and a
// readout of the sample under the pointer.
#pragma once

#include <cstdint>

#include "frame/sched.h"

constexpr uint32_t kLogicSamples = 0x5A000;
constexpr int32_t kLogicChannels = 16;
constexpr int32_t kLogicWidth = 960, kLogicHeight = 256;
constexpr int32_t kLogicLabelWidth = 128;  // letter and name left of the traces
constexpr int32_t kLogicColumns = 640;     // samples shown, one a column
constexpr int32_t kLogicScrollMax = 357367;
constexpr int32_t kLogicScrollStep = 64;
// Scheduler ticks between two samples where the machine's row names none.
constexpr uint32_t kLogicPeriod = 4;

struct TLogicChannel {
  char Letter;
  const char* Name;                  // at most 8 characters
  uint8_t (*Probe)(uint32_t arg);    // called with the channel number x 3; 0 or 1
};
// The Super Famicom's NMI and IRQ lines (all, the H/V timer, the four
// cartridge lines), its blanking, NMI-flag and auto-read flags and whether
// DMA or HDMA is on; the NES's frame start and its NMI and IRQ lines.
extern const TLogicChannel kLogicChannelTable[kLogicChannels];

struct TLogicRecorder {
  uint32_t Count;   // samples stored
  uint8_t Done;     // all kLogicSamples stored
  uint16_t Samples[kLogicSamples];
};
extern TLogicRecorder LogicRecorder;
extern TSchedEvent LogicEvent;

// Cancels a recording under way, clears the samples' count and the done
// flag and queues "LOGIC" one period from now (the loaded machine's
// LogicPeriod, else kLogicPeriod).
void Logic_Start();
// The channels' bits at this moment.
uint16_t Logic_Probe();

// The 960 x 256 picture from the scroll position (0-kLogicScrollMax), drawn
// only once the recording is done (false: the pixels are left alone).
bool Logic_Draw(uint32_t scroll, uint32_t* pixels);
// The readout of the pointer at (x, y) of the picture: for x in 129-767,
// the sample under it in binary ("B 0000 0000 0000 0000") and in hex with
// the sample masked by the channel under the pointer ("H 1234 0004"),
// drawn right of the traces; true when it drew. Outside those columns or
// before the recording is done nothing is drawn.
bool Logic_DrawReadout(uint32_t scroll, int32_t x, int32_t y, uint32_t* pixels);
// The two readout lines (for the tests and the window's tool tip).
bool Logic_ReadoutText(uint32_t scroll, int32_t x, int32_t y, char binary[24], char hex[16]);
