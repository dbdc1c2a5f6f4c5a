// A machine kind as the loader, the frame loop, the shell and the debugger
// see it: one constant record per kind, defined in the machine's own folder
// and listed in the loader's machine table (loader/machines.cpp), the one
// place that knows every machine.
#pragma once

#include <cstdint>

#include "frame/image.h"
#include "frame/trace.h"

// What a machine's first two controller ports take when the user's device is
// a joypad.
enum : uint8_t {
  PADS_NONE = 0,      // no pad on this machine
  PADS_NES = 1,       // the NES's two pads ($4016/$4017)
  PADS_SFC = 2,       // the Super Famicom's two pads
  PADS_JOYSTICK = 3,  // a Commodore 64 joystick flag per port
  PADS_DMG = 4,       // the Game Boy's buttons, on port 1
  PADS_SMS = 5,       // the Master System's two pads, read as NES pad reports
};

// One frame of a machine: runs it and writes its sound into samples (count
// stereo pairs); returns the pairs it produced.
using TMachineFrame = int32_t (*)(int16_t* samples, int32_t count);

// Rows are written with designated initialisers, so every field a row sets
// is named and the others stay empty.
struct TMachineRecord {
  TSystemCode System;
  // The machine's name as the program shows it ("NES / Famicom").
  const char* Name;
  // Run once at program start (Machine_InitAll): builds the machine's tables
  // and sets up its event nodes and state blocks. nullptr: nothing to do.
  void (*Init)();
  // The per-system loader: sets CurrentSystem, the battery-file name and the
  // machine's set-up from the image in the arena. False when it refused the
  // image (it logged why).
  bool (*Load)();
  // Attaches the whole-machine module (the NTSC or PAL variant by PALMode)
  // and reads the machine's data files.
  void (*Attach)();
  // One frame; nullptr: the machine does not run in the frame loop (the
  // debugger steps it).
  TMachineFrame RunFrame;
  // The header report in the log; nullptr: none.
  void (*PrintHeader)();
  uint8_t Pads;           // PADS_...
  uint8_t SymbolSection;  // the symbol table's section of this machine, 0 none
  // Trace slots of the first and second processor (nullptr: none).
  TTraceHook* TraceSlots[2];
  // Frame size its picture unit sets at power-on (0 x 0: the machine has no
  // picture yet).
  int16_t FrameWidth, FrameHeight;
};

// The record of the loaded machine; the empty record while none is loaded.
extern const TMachineRecord* CurrentMachine;
extern const TMachineRecord NoMachine;
