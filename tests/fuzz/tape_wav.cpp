// Fuzzes the tape's WAV reader: any file is either refused or played and
// recorded into without reading or writing outside the tape's buffers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/sched.h"
#include "shell/tape.h"
#include "tests/fuzz/fuzz_folder.h"

// The input is written to a file of the target's folder: the file layer
// takes only regular files in folders it may write to.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_folder::Make("tape");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = fuzz_folder::Folder + "tape.wav";
  fuzz_folder::WriteAll(name, data, size);
  Sched_Clear();
  SchedTime = 0;
  if (OpenTapeWav(name)) {
    TapeCommand(1);
    for (int i = 0; i < 700 && EventList; i++) Sched_RunNext();
    TapeCommand(3);
    TapeCommand(4);
    for (int i = 0; i < 600 && EventList; i++) Sched_RunNext();
    TapeCommand(2);
    TapeCommand(1);
    for (int i = 0; i < 50 && EventList; i++) Sched_RunNext();
    CloseTape();
  }
  Sched_Clear();
  return 0;
}
