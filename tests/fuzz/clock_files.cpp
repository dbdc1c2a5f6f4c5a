// Fuzzes the two cartridge clocks' file readers: any content of a ".rtc"
// file is read into the S-RTC and the RTC-4513, which then read out their
// time and tick for a second without indexing outside a table; the S-RTC's
// set records come out with their months in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/console.h"
#include "frame/image.h"
#include "frame/sched.h"
#include "sfc/chips/rtc4513.h"
#include "sfc/chips/srtc.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

void NoSink(const TShortStr&, bool, uint8_t) {}

// One event run as the scheduler would: taken out of the list, its
// callback re-queues it, and it is taken out again.
void RunEvent(TSchedEvent& event, void (*callback)()) {
  Sched_CancelEvent(event);
  callback();
  Sched_CancelEvent(event);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Console_SetSink(NoSink);
  RTCFileName = fuzz_folder::Make("clock_files") + "clock.rtc";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_folder::WriteAll(RTCFileName, data, size);

  SRTC = TSRTCState{};
  SRTC_LoadFile();
  for (int n = 0; n < 4; n++) {
    const bool set = n == 0 ? (SRTC.SetFlags & 8) : (SRTC.SetFlags & (1 << (n - 1)));
    const uint8_t month = SRTC.Records[n][SRTC_MONTH];
    if (set && (month < 1 || month > 12)) std::abort();
  }
  for (uint8_t selector = 0; selector < 4; selector++) {
    for (uint8_t nibble : {uint8_t{0xE}, static_cast<uint8_t>(4 + selector), uint8_t{0xD}}) SRTC_WriteNibble(nibble);
    for (int i = 0; i < 15; i++) SRTC_ReadNibble();
  }
  SRTC.TickCounter = 0xFFFE;
  RunEvent(SRTCEvent, SRTC_Event);

  RTC4513 = TRTC4513State{};
  RTC4513_LoadFile();
  RTC4513.Registers[15] = 0;
  RTC4513.TickCounter = 0xFFFE;
  RunEvent(RTC4513Event, RTC4513_Event);
  RTC4513_WriteEnable(1);
  RTC4513_WriteData(0xC);
  RTC4513_WriteData(0);
  for (int i = 0; i < 16; i++)
    if (RTC4513_ReadData() > 15) std::abort();
  RTC4513_WriteEnable(0);
  return 0;
}
