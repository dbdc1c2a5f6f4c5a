// A machine kind as the loader, the frame loop, the shell, the runner and
// the debugger see it: one constant record per kind, defined in the
// machine's own folder and listed in the loader's machine table
// (loader/machines.cpp), the one place that knows every machine. Everything
// that differs between machines outside their folders is a field here.
#pragma once

#include <cstdint>
#include <string>

#include "frame/common.h"
#include "frame/image.h"
#include "frame/trace.h"

// What a machine's first two controller ports take when the user's device is
// a joypad (the shell's pad bindings are indexed by it).
enum : uint8_t {
  PADS_NONE = 0,      // no pad on this machine
  PADS_NES = 1,       // the NES's two pads ($4016/$4017)
  PADS_SFC = 2,       // the Super Famicom's two pads; the Super Scope aims every frame
  PADS_JOYSTICK = 3,  // a Commodore 64 joystick flag per port
  PADS_DMG = 4,       // the Game Boy's buttons, on port 1
  PADS_SMD = 5,       // the Mega Drive's pad 1 (Up Down Left Right A B C Start)
  PADS_SMS = 6,       // the Master System's two pads, read as NES pad reports
};

// One frame of a machine: runs it and writes its sound into samples (count
// stereo pairs); returns the pairs it produced.
using TMachineFrame = int32_t (*)(int16_t* samples, int32_t count);

// The register snapshot of any processor (cpu/processor.h).
union TCPURegisters;

// One processor of a machine as the debugger sees it. A machine whose
// processor has no core yet names only its kind, so that its code lists.
struct TMachineProcessor {
  uint8_t Kind = 0;  // PROCESSOR_... (cpu/processor.h): its disassembler and trace line
  // The slot its core calls at every opcode fetch; nullptr: no core calls one.
  TTraceHook* Slot = nullptr;
  // Its current registers; nullptr: a listing starts from cleared registers.
  void (*Registers)(TCPURegisters& out) = nullptr;
  // Its memory as the debugger reads it, without side effects, at a full
  // address; nullptr: the machine's debug read (Bus_DebugRead, 24 bits).
  uint8_t (*Read)(uint32_t address) = nullptr;
  // The picture unit's line and dot that its trace line shows; nullptr: none.
  void (*Beam)(int32_t& line, int32_t& dot) = nullptr;
  // Whether Beam's line takes this value (from -1 up) in a frame of the
  // picture unit as it is set now; set wherever Beam is. nullptr: any.
  bool (*BeamHasLine)(int32_t line) = nullptr;
  // The breakpoint stop: the full address of the opcode being fetched, and
  // how the machine's run ends after the current step. nullptr: it does not
  // stop at breakpoints.
  uint32_t (*OpcodeAddress)() = nullptr;
  void (*EndRun)() = nullptr;
  // Set while a breakpoint stop sits in the slot (the machine's frame routine
  // then runs in its stoppable form); nullptr: nothing to tell.
  bool* StopArmed = nullptr;
  // The inspector's view: Sync runs the processor on to the start of its
  // next instruction (nothing when it stands there); Step completes exactly
  // one instruction. nullptr: the inspector leaves it where it is.
  void (*Sync)() = nullptr;
  void (*Step)() = nullptr;
};

// The inspector's pages (TMachineRecord::DebugPages), one bit each.
enum : uint8_t {
  DEBUG_PAGE_CPU = 1,   // main processor: registers and listing
  DEBUG_PAGE_SSMP = 2,  // the Super Famicom's sound processor
  DEBUG_PAGE_SPPU = 4,  // the Super Famicom's picture unit
  DEBUG_PAGE_5A22 = 8,  // the Super Famicom's CPU-side I/O and DMA
  DEBUG_PAGE_PPU = 16,  // the NES picture unit
  DEBUG_PAGE_BUS = 32,  // memory
};

// A file name that picks a machine: a pattern ("*.fds": the extension,
// compared without regard to case; "sf*": the start of the name) and the
// ImageSelector it gives (SELECT_BY_KIND: the first bytes still decide).
struct TMachineName {
  const char* Pattern;
  uint8_t Selector;
};

// What a test program reported through its machine's status protocol: a
// status byte ($80 still running, $81 asks for the Reset button, below $80
// the result, 0 passed) and its text.
struct TTestReport {
  uint8_t Status = 0x80;
  // How often the program has asked for Reset ($81 written) since the load.
  uint32_t ResetRequests = 0;
  std::string Text;
};

// Rows are written with designated initialisers, so every field a row sets
// is named and the others stay empty (each field's default says so).
struct TMachineRecord {
  TSystemCode System = 0;
  // The machine's name as the program shows it ("NES / Famicom").
  const char* Name = nullptr;
  // Run once at program start (Machine_InitAll): builds the machine's tables
  // and sets up its event nodes and state blocks. nullptr: nothing to do.
  void (*Init)() = nullptr;

  // ---- recognition (the loader walks the table in order) ----
  // The names its images usually carry (the open dialog lists them) and the
  // ImageSelector each gives.
  TMachineName Names[10] = {};
  // A logo test on the image's first bytes that picks this machine whatever
  // the extension, giving LogoSelector; rows later in the table override
  // earlier ones. nullptr: none.
  bool (*LogoTest)(const uint8_t* image) = nullptr;
  uint8_t LogoSelector = 0;
  // The ImageKinds this machine takes when no extension decided (bit n:
  // kind n).
  uint8_t Kinds = 0;

  // ---- loading and running ----
  // The refusals its Load makes that the file's size, its first bytes and
  // the data files decide: false when the image is refused (logged through
  // Log_Refusal, or Log_FileNotFound for a missing data file). The loader
  // asks it before it ends the running machine, so a refused file leaves
  // that machine running, and again on the image as read, before Load.
  // nullptr: Load refuses nothing.
  bool (*Check)(const TImageProbe& image) = nullptr;
  // The per-system loader: sets CurrentSystem, the battery-file name and the
  // machine's set-up from the image in the arena. False when it refused the
  // image (it logged why).
  bool (*Load)() = nullptr;
  // Attaches the whole-machine module (the NTSC or PAL variant by PALMode)
  // and reads the machine's data files.
  void (*Attach)() = nullptr;
  // One frame; nullptr: the machine does not run in the frame loop (the
  // debugger steps it).
  TMachineFrame RunFrame = nullptr;
  // What the game database says of the image, run after the look-up
  // whether it found the image or not (GameDBFound); nullptr: nothing.
  void (*UseDatabase)() = nullptr;
  // The header report in the log; nullptr: none.
  void (*PrintHeader)() = nullptr;
  // Frame size its picture unit sets at power-on (0 x 0: the machine has no
  // picture).
  int16_t FrameWidth = 0, FrameHeight = 0;

  // ---- the shell ----
  uint8_t Pads = 0;  // PADS_...
  // Keys 1-4 put a disk side in the drive while one is part of the machine
  // (nullptr: the machine never has one).
  bool (*HasDiskDrive)() = nullptr;
  void (*InsertDisk)(int32_t side) = nullptr;
  // The properties window: the Format text ("" none) and the serial text
  // (nullptr: "Not Available").
  const char* Format = nullptr;
  void (*VersionText)(TShortStr& out) = nullptr;
  // The copier transfer lists the image's blocks through the machine's
  // memory map (the Super Famicom); false: no block list is made.
  bool CopierTransfer = false;

  // ---- the debugger ----
  uint8_t SymbolSection = 0;  // the symbol table's section of this machine, 0 none
  // The main processor first (listings, the first trace switch), then a
  // second one that the second trace switch follows.
  TMachineProcessor Processors[2] = {};
  // The inspector's pages (DEBUG_PAGE_...); 0: none, and Step is disabled.
  uint8_t DebugPages = 0;
  // The interrupt-vector dialog lists this machine's vectors (the names
  // Int_ReadVectors gives are the Super Famicom's); false: it stays disabled.
  bool InterruptVectors = false;
  // Scheduler ticks between two samples of the logic analyzer; 0: the
  // analyzer's own period (4 ticks, a dot where a tick is a master clock).
  uint32_t LogicPeriod = 0;

  // ---- the headless runner ----
  // The status protocol of the machine's test programs: WatchReport starts
  // following it after the load (provideRAM: memory for the report where the
  // cartridge has none), ReadReport gives what was reported so far and false
  // while no report is there. nullptr: the machine's programs report nothing
  // the runner reads.
  void (*WatchReport)(bool provideRAM) = nullptr;
  bool (*ReadReport)(TTestReport& report) = nullptr;
};

// The record of the loaded machine; the empty record while none is loaded.
extern const TMachineRecord* CurrentMachine;
extern const TMachineRecord NoMachine;

// The status block of the protocol: the signature $DE $B0 $61 at bytes 1-3
// (until it stands there the other bytes mean nothing), and the text from
// byte 4 up to a zero byte or the end, non-printing bytes as blanks and
// trailing blanks dropped.
bool TestReport_Signed(const uint8_t* block);
std::string TestReport_Text(const uint8_t* block, uint32_t size);
