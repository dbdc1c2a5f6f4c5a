/*
 * Does the frame's one-time start-up: log wiring, program and per-user folders, bus handler tables
 * and the shared sound buffer's sample rate.
 */
#include "frame/startup.h"

#include "frame/blip_buffer.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/folders.h"
#include "frame/log.h"
#include "platform/host.h"

void Frame_Init() {
  static bool done = false;
  if (done) return;
  done = true;
  Log_ConnectFileLayer();
  ProgramFolder = Host_ExecutableFolder();
  Folders_Create();
  Bus_ResetHandlers();
  SharedBlipBuffer.set_sample_rate(44100, 0);
}
