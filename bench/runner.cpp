// The headless runner: loads an image, runs frames as fast as the machine
// goes (no window, no sound device, no pacing) and reports what came out.
// It is the tool for benchmarks and for running test programs headless.
//
//   runner [--frames N] [--dump ADDR:LEN]... [--png FILE] [--wav FILE]
//          [--press FRAME:BUTTONS[:COUNT]]... [--reset FRAME]... [--disasm ADDR:N]
//          [--trace FILE] [--cart-ram] [--until-status] IMAGE
//
// Output, one item per line:
//   system: <CurrentSystem>
//   frames: N
//   seconds: S
//   fps: F
//   frame_crc32: XXXXXXXX   (the last frame bitmap, FrameHeight rows of FrameWidth pixels)
//   sound_crc32: XXXXXXXX   (every sample produced, 16-bit little-endian stereo)
//   status: XX | none       (with --cart-ram or --until-status)
//   text: ...               (the program's text, when a status was found)
//   dump ADDR: <hex bytes>  (per --dump, read through Bus_DebugRead after the last frame)
//
// bench/runner_harness.h explains the options.
#include <filesystem>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/common.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "shell/frameloop.h"

int main(int argc, char** argv) {
  // The shell's start-up first: it sets the program folder to the runner's
  // own, which the lines below then choose.
  Shell_Init();
  // Data files are read as the window reads them: from the user's data
  // folder, else from the window program's folder of this build, which holds
  // the files the build writes (the keyboard tables) and any the user put
  // beside the program. A runner away from its build reads its own folder.
  const std::string own = Host_ExecutableFolder();
  const std::string window = std::filesystem::path(own + RUNNER_WINDOW_FOLDER).lexically_normal().string();
  Common_SetProgramFolder(Host_FolderExists(window) ? window : own);
  std::vector<std::string> args(argv + 1, argv + argc);
  return Runner_Main(args);
}
