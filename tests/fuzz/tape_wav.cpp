// Fuzzes the tape's WAV reader: any file is either refused or played and
// recorded into without reading or writing outside the tape's buffers.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/sched.h"
#include "shell/tape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("tape", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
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
  close(fd);
  return 0;
}
