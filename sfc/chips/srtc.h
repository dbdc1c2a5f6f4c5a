// S-RTC real-time clock: the module "S-RTC". The S-CPU programs and reads
// it four bits at a time through $2800 (read) and $2801 (write): commands
// that set the main clock or one of three further date records, select
// what a read shows, or let the records run. It ticks once a second of
// emulated time (32768 events of 655 master clocks) and keeps its clock in
// the clock file beside the image (RTCFileName).
//
// Also here: what both cartridge clocks (this one and the RTC-4513) share,
// the clock file's reading and writing and the phase of their events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"

extern TChipRecord SRTCChip;
extern TSchedEvent SRTCEvent;

constexpr uint32_t kSRTCEventTicks = 2682880;
constexpr uint32_t kSRTCBlockSize = 70;
constexpr uint32_t kSRTCFileSize = 48;  // block offsets 8-55

// A date record: hours units and tens, day units and tens, month (1-12),
// year units and tens, century (binary: 9 the 1900s, 10 the 2000s), day of
// week (0 Sunday).
enum : int {
  SRTC_HOUR_UNITS = 0,
  SRTC_HOUR_TENS,
  SRTC_DAY_UNITS,
  SRTC_DAY_TENS,
  SRTC_MONTH,
  SRTC_YEAR_UNITS,
  SRTC_YEAR_TENS,
  SRTC_CENTURY,
  SRTC_DAY_OF_WEEK,
  SRTC_RECORD_SIZE,
};

// The chip's state, in the order of its block "SRTC" (70 bytes).
struct TSRTCState {
  uint32_t WritePosition = 0;  // 0-17
  uint32_t ReadPosition = 0;   // 0-14
  uint16_t TickCounter = 0;
  uint8_t SetFlags = 0;  // bit 3 main clock set, bits 0-2 records 1-3
  uint8_t RunMask = 0;   // bits 0-2: records 1-3 advance
  uint8_t Command = 0;
  uint8_t ReadSelector = 0;
  uint8_t Time[4] = {};  // seconds units, tens, minutes units, tens
  uint8_t Records[4][SRTC_RECORD_SIZE] = {};  // 0 the main clock's date and hour
  uint8_t Digits[14] = {};
};
extern TSRTCState SRTC;

void SRTC_Attach();
void SRTC_Reset();
void SRTC_LoadFile();
void SRTC_SaveFile();
void SRTC_Event();
// The nibble ports: $2800 reads, $2801 writes.
uint8_t SRTC_ReadNibble();
uint8_t SRTC_PeekNibble();
void SRTC_WriteNibble(uint8_t nibble);
void SRTC_PackBlock(TStatePack& p);
// Brings the set records, minutes and seconds into range by the rules of
// the set command (a file or state may hold anything).
void SRTC_Normalise();

// ---- shared by the cartridge clocks ----

// Reads up to size bytes of the clock file into buffer (the rest as it
// was); false when there is none or it cannot be read (reported).
bool SFC_ReadClockFile(uint8_t* buffer, size_t size);
// Writes the clock file through a temporary file; a failure is reported.
void SFC_WriteClockFile(const uint8_t* buffer, size_t size);
// The block of a clock's event: the ticks until it is due, so a state
// loaded goes on mid-second exactly. Its check refuses a time of 0 or past
// the period.
constexpr uint32_t kClockPhaseSize = 4;
void SFC_PackClockPhase(uint8_t* data, const TSchedEvent& event);
const char* SFC_CheckClockPhase(const uint8_t* data, uint32_t period);
void SFC_RestoreClockPhase(const uint8_t* data, TSchedEvent& event);
