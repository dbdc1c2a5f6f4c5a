/*
 * Feeds up to four SDL joysticks into the input layer as a joystick source of three callbacks:
 * Update polls hot-plug each frame, and Present and Read fill a TJoyState for a slot.
 * Joysticks_Open starts SDL's joystick subsystem with its events ignored and opens the devices
 * present. Joysticks_Close removes the source first, then closes every slot and the subsystem. The
 * slot array and the known device count are shared by all of these.
 */
#include "shell/ui/sdl_joystick.h"

#include <SDL.h>

#include <cstring>

#include "shell/input.h"
#include "shell/ui/stderr_to_log.h"

namespace {
constexpr int kMaxJoysticks = 4;
SDL_Joystick* joysticks[kMaxJoysticks];
bool subsystemStarted = false;

int SlotOf(SDL_JoystickID id) {
  for (int i = 0; i < kMaxJoysticks; i++)
    if (joysticks[i] && SDL_JoystickInstanceID(joysticks[i]) == id) return i;
  return -1;
}

void OpenDevice(int deviceIndex) {
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A negative id marks an invalid device index. A device already held in a slot is not opened
  // twice, and when all four slots are taken the device is skipped.
  if (id >= 0 && SlotOf(id) >= 0) return;  // already open
  for (int i = 0; i < kMaxJoysticks; i++) {
    if (joysticks[i]) continue;
    joysticks[i] = SDL_JoystickOpen(deviceIndex);
    return;
  }
}

// Hot-plug: polled once per frame. Removed controllers free their slot, new
// ones take the first free slot. No joystick events are queued (the window
// has no SDL event loop), so the state is read directly.
int knownDevices = 0;
void Update() {
  SDL_JoystickUpdate();
  for (auto& j : joysticks) {
    if (j && !SDL_JoystickGetAttached(j)) {
      SDL_JoystickClose(j);
      j = nullptr;
    }
  }
  int count = SDL_NumJoysticks();
  // Reopening happens only when the device count changes; every index is then tried, and
  // OpenDevice skips those already open.
  if (count != knownDevices) {
    knownDevices = count;
    for (int i = 0; i < count; i++) OpenDevice(i);
  }
  // Joystick events are ignored, yet the queue is still emptied so that nothing piles up without
  // an event loop.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool Present(int index) { return index >= 0 && index < kMaxJoysticks && joysticks[index]; }

int32_t Axis(SDL_Joystick* j, int axis) {
  if (axis >= SDL_JoystickNumAxes(j)) return 0x8000;  // centred
  // SDL's signed range becomes 0..65535: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
  return static_cast<int32_t>(SDL_JoystickGetAxis(j, axis)) + 32768;
}

uint32_t HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    // Centred, or any value outside the eight directions.
    default: return 0xFFFFFFFFu;
  }
}

bool Read(int index, TJoyState& out) {
  if (!Present(index)) return false;
  SDL_Joystick* j = joysticks[index];
  if (!SDL_JoystickGetAttached(j)) return false;  // keep the previous state
  out.X = Axis(j, 0);
  out.Y = Axis(j, 1);
  out.Z = Axis(j, 2);
  out.Rx = Axis(j, 3);
  out.Ry = Axis(j, 4);
  out.Rz = Axis(j, 5);
  out.Slider[0] = Axis(j, 6);
  out.Slider[1] = Axis(j, 7);
  int hats = SDL_JoystickNumHats(j);
  for (int h = 0; h < 4; h++) out.POV[h] = h < hats ? HatAngle(SDL_JoystickGetHat(j, h)) : 0xFFFFFFFFu;
  int buttons = SDL_JoystickNumButtons(j);
  // Pressed buttons read 0x80; released ones, and those the device lacks, read 0.
  for (int b = 0; b < 32; b++) out.Buttons[b] = (b < buttons && SDL_JoystickGetButton(j, b)) ? 0x80 : 0;
  return true;
}

const TJoystickSource kSdlJoysticks = {Update, Present, Read};
}  // namespace

bool Joysticks_Open() {
  Joysticks_Close();
  // The program handles SIGINT and SIGTERM itself (shell/ui/quit_signals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  TStderrToLog quiet;  // the drivers' complaints go to the log
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  subsystemStarted = true;
  SDL_JoystickEventState(SDL_IGNORE);
  knownDevices = SDL_NumJoysticks();
  for (int i = 0; i < knownDevices; i++) OpenDevice(i);
  Input_SetJoystickSource(&kSdlJoysticks);
  return true;
}

void Joysticks_Close() {
  Input_SetJoystickSource(nullptr);
  for (auto& j : joysticks) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
  if (subsystemStarted) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    subsystemStarted = false;
  }
}

int Joysticks_Count() {
  int n = 0;
  for (auto* j : joysticks)
    if (j) n++;
  return n;
}
