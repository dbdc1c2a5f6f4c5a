// RTC-4513 real-time clock of the SPC7110 boards: the module "RTC-4513".
// Sixteen four-bit registers reached serially through the SPC7110's page:
// $4840 chip enable, $4841 the nibble port (command, address, then data),
// $4842 status. The clock runs on emulated time, one second per 32768
// ticks of its event, and keeps its registers in the clock file beside the
// image (RTCFileName).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"

extern TChipRecord RTC4513Chip;
extern TSchedEvent RTC4513Event;

// Scheduler ticks between two events (655 master clocks).
constexpr uint32_t kRTC4513EventTicks = 2682880;
constexpr uint32_t kRTC4513FileSize = 18;

// The chip's state, in the order of its block "RTC1" (25 bytes).
struct TRTC4513State {
  uint32_t Serial = 0;        // 0 idle, 1 command, 2 address, 3 write, 4 read
  uint16_t TickCounter = 0;   // + 2 per event; a wrap is one second
  uint8_t Registers[16] = {};  // one nibble each
  uint8_t ChipEnable = 0;
  uint8_t Command = 0;
  uint8_t Pointer = 0;  // bits 0-3 select the register
};
extern TRTC4513State RTC4513;

void RTC4513_Attach();
void RTC4513_SaveFile();
// Reads the clock file into the registers (attach does this).
void RTC4513_LoadFile();
void RTC4513_Event();

// The SPC7110's entries.
void RTC4513_WriteEnable(uint8_t value);  // $4840
uint8_t RTC4513_ReadZero();               // $4840 read
void RTC4513_WriteData(uint8_t value);    // $4841
uint8_t RTC4513_ReadData();               // $4841 read
uint8_t RTC4513_PeekData();               // $4841 as a memory view sees it
uint8_t RTC4513_ReadStatus();             // $4842 read

void RTC4513_PackBlock(TStatePack& p);
