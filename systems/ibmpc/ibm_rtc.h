// IBM_RTC: the real-time clock and its 64 bytes of CMOS memory, module
// "IBM-RTC", ports $70 (index) and $71 (data). The clock does not advance.
// Block "RTC1", 65 bytes (this record's bytes).
//
// The CMOS bytes come from "ibm/rtc.bin" (the per-user data folder first,
// then the program's) at attach and go back to "ibm/rtc.bin" in the
// per-user data folder at detach, since the program's folder may be
// read-only. A failed write is logged; a file that is there but cannot be
// read is never written over.
#pragma once

#include <cstdint>
#include <string>

#include "frame/chip.h"

constexpr int kIBMCMOSSize = 64;

struct TIBMRTC {
  uint8_t Index;  // all 8 bits as written; the register is Index and $3F
  uint8_t CMOS[kIBMCMOSSize];
};
static_assert(sizeof(TIBMRTC) == 65, "RTC1 is 65 bytes");

// Registers with rules of their own.
enum : int { IBM_RTC_SECONDS = 0, IBM_RTC_STATUS_A = 10, IBM_RTC_STATUS_B = 11, IBM_RTC_STATUS_C = 12, IBM_RTC_STATUS_D = 13 };

extern TIBMRTC IBMRTC;
extern TChipRecord IBMRTCChip;

void IBM_RTC_Init();
// Detach: the CMOS bytes back to the file.
void IBM_RTC_Shutdown();
// Reset: status B := B and $87, status C := C and $0F.
void IBM_RTC_Reset();
// Where the CMOS bytes are written back.
std::string IBM_RTC_SaveName();
