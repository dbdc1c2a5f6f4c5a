#include "systems/c64/c64.h"

#include "cpu/processor.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/machine.h"
#include "frame/ports.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_colour_ram.h"
#include "systems/c64/c64_cpu.h"
#include "systems/c64/c64_crt.h"
#include "systems/c64/c64_keyboard.h"
#include "systems/c64/c64_map.h"
#include "systems/c64/c64_sid.h"
#include "systems/c64/c64_vic.h"

constinit TChipRecord C64Machine = Chip_Record("C64-EMU", C64_AttachMachine);

// Black, white, red, cyan, purple, green, blue, yellow, orange, brown, light
// red, dark grey, grey, light green, light blue, light grey.
const uint32_t kC64Palette[16] = {
    0x000000, 0xFFFFFF, 0x813338, 0x75CEC8, 0x8E3C97, 0x56AC4D, 0x2E2C9B, 0xEDF171,
    0x8E5029, 0x553800, 0xC46C71, 0x4A4A4A, 0x7B7B7B, 0xA9FF9F, 0x706DEB, 0xB2B2B2,
};

namespace {

constinit TStateBlock ramBlock = State_Block("WRAM", WorkRAM, kC64WorkRAMSize);

// ---- the host frame a stop ended early: "C64H" ----

// The cycles of the host frame still to run after a stop ended it early (0
// between host frames), while the frame's SID samples so far stay in the
// sample list ("SIDL"); the call that ends the frame runs them and reads the
// frame's samples whole.
int32_t frameLeft = 0;
bool frameRunning = false;

// Of varying length, no record between host frames: the cycles left.
constexpr uint32_t kHostFrameMax = 4;
uint8_t hostFrameData[kHostFrameMax];
void HostFrameBeforeSave();
void HostFrameAfterLoad();
const char* CheckHostFrame(const uint8_t* data, uint32_t size);
constinit TStateBlock hostFrameBlock = State_Checked(
    State_VariableBlock(State_ExtraBlock("C64H", hostFrameData, kHostFrameMax, HostFrameAfterLoad, HostFrameBeforeSave)),
    CheckHostFrame);

void HostFrameBeforeSave() {
  hostFrameBlock.Used = frameLeft > 0 ? kHostFrameMax : 0;
  if (frameLeft > 0) Common_PutLE32(hostFrameData, static_cast<uint32_t>(frameLeft));
}

const char* CheckHostFrame(const uint8_t* data, uint32_t size) {
  if (size != kHostFrameMax) return "host frame cut short";
  const uint32_t left = Common_GetLE32(data);
  if (left == 0 || left >= static_cast<uint32_t>(kC64FrameCycles)) return "host frame cycles out of range";
  return nullptr;
}

void HostFrameAfterLoad() { frameLeft = static_cast<int32_t>(Common_GetLE32(hostFrameData)); }

// ---- the event-time block "C64E" ----

void EventsAfterLoad();
void EventsBeforeSave();
const char* CheckEvents(const uint8_t* data, uint32_t size);

constexpr uint32_t kEventsSize = 24;
uint8_t eventData[kEventsSize];
constinit TStateBlock eventBlock = State_Checked(
    State_Block("C64E", eventData, kEventsSize, EventsAfterLoad, EventsBeforeSave), CheckEvents);

// What the block holds: the ticks until each event's next run, the NMI
// lines and latch, the resampler's place and held sample.
struct TEvents {
  uint32_t CPU, Line, TOD1, TOD2;
  uint8_t NMILines, NMIPending;
  uint32_t ResamplePos;
  int16_t Held;
};
TEvents Events;

void PackEventFields(TStatePack& p, TEvents& e) {
  for (uint32_t* t : {&e.CPU, &e.Line, &e.TOD1, &e.TOD2}) p.Field(*t);
  p.Field(e.NMILines);
  p.Field(e.NMIPending);
  p.Field(e.ResamplePos);
  p.Field(e.Held);
}
void PackEvents(TStatePack& p) { PackEventFields(p, Events); }

// Each event within its period, the resampler within a frame's samples.
const char* CheckEvents(const uint8_t* data, uint32_t size) {
  TEvents e{};
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackEventFields(p, e);
  if (e.CPU > kC64CycleTicks || e.Line > kC64LineTicks || e.TOD1 > kC64TODTicks || e.TOD2 > kC64TODTicks)
    return "event times out of range";
  if (e.ResamplePos > static_cast<uint32_t>(kC64FrameCycles)) return "sound resampler place out of range";
  return nullptr;
}

uint32_t TicksLeft(const TSchedEvent& ev) { return ev.Due - SchedTime; }

void EventsBeforeSave() {
  Events = TEvents{TicksLeft(CPUEvent), C64_VIC_TicksToLineEnd(), TicksLeft(C64CIATODEvent[0]),
                   TicksLeft(C64CIATODEvent[1]), C64CPU.NMILines, C64CPU.NMIPending, C64SID.ResamplePos,
                   C64SID.Held};
  State_RunPack(eventData, kEventsSize, false, PackEvents);
}

// At equal times the clocks run before the line event, and the line event
// before the processor, as while the machine runs: they are put back in that
// order.
void EventsAfterLoad() {
  State_RunPack(eventData, kEventsSize, true, PackEvents);
  frameLeft = 0;  // "C64H", when the file has it, comes after
  Sched_RequeueIn(C64CIATODEvent[0], Events.TOD1);
  Sched_RequeueIn(C64CIATODEvent[1], Events.TOD2);
  C64_VIC_RestartLineEvent(Events.Line);
  Sched_RequeueIn(CPUEvent, Events.CPU);
  C64CPU.NMILines = Events.NMILines & (C64_NMI_CIA2 | C64_NMI_RESTORE);
  C64CPU.NMIPending = Events.NMIPending & 1;
  C64SID.ResamplePos = Events.ResamplePos;
  C64SID.Held = Events.Held;
}

// ---- loader step ----

void LoadDataFile(const char* name, void* buffer, size_t size) {
  const std::string file = Common_DataFile(name);
  Log_FileNotFound(Common_LoadFile(file, size, buffer), file);
}

bool LoadC64() {
  CurrentSystem = sysC64;
  C64_MapMemory();
  if (ImageSelector == SELECT_CRT) C64_LoadCRT();
  return true;
}

void AttachC64() { Chip_Attach(C64Machine); }

void Registers(TCPURegisters& out) { C64_CPU_GetRegisters(out.R6502); }

// The picture unit's line (and dot) as the debugger's stop at a line reads it.
void Beam(int32_t& line, int32_t& dot) {
  line = C64VIC.RasterLine;
  dot = C64VIC.BeamPos;
}

bool BeamHasLine(int32_t line) { return line >= 0 && line < static_cast<int32_t>(kC64LinesPerFrame); }

// At the opcode's decode the core's PC still holds the opcode's address.
uint32_t OpcodeAddress() { return C64CPU.Core.PC; }

// The processor event counts the budget down after the step, so the run
// ends with this event; inside a host frame the cycles it leaves are kept.
void EndRun() {
  if (frameRunning && CycleBudget > 1) frameLeft = CycleBudget - 1;
  CycleBudget = 1;
}

int32_t RunC64Frame(int16_t* samples, int32_t count) {
  C64_UpdateInput();
  CycleBudget = frameLeft > 0 ? frameLeft : kC64FrameCycles;
  frameLeft = 0;
  frameRunning = true;
  Sched_Run();
  frameRunning = false;
  // A stop ended the frame early: no sound yet (see "C64H").
  if (frameLeft > 0) return 0;
  C64_SID_ReadSamples(samples, count);
  return count;
}

}  // namespace

void C64_MapMemory() {
  // Buffers are cleared first: a missing file leaves nothing of an earlier
  // load behind.
  Common_ZeroBytes(C64_KernalROM, kC64KernalSize);
  Common_ZeroBytes(C64_BasicROM, kC64BasicSize);
  Common_ZeroBytes(C64_CharROM, kC64CharSize);
  Common_ZeroBytes(KeyboardTable, sizeof(KeyboardTable));
  LoadDataFile("c64/kernal.bin", C64_KernalROM, kC64KernalSize);
  LoadDataFile("c64/basic.bin", C64_BasicROM, kC64BasicSize);
  LoadDataFile("c64/character.bin", C64_CharROM, kC64CharSize);
  uint8_t palette[64];
  for (int i = 0; i < 16; i++) Common_PutLE32(palette + 4 * i, kC64Palette[i]);
  LoadDataFile("c64/palette.bin", palette, sizeof(palette));
  for (int i = 0; i < 16; i++) ColorTable[i] = Common_GetLE32(palette + 4 * i) & 0xFFFFFF;
  LoadDataFile("c64/keyboard.bin", KeyboardTable, sizeof(KeyboardTable));
  C64_InitMemoryMap();
}

void C64_AttachMachine() {
  Chip_Attach(C64CPUChip);
  Common_ZeroBytes(WorkRAM, kC64WorkRAMSize);
  Common_LoadFile(Common_DataFile("c64/wram.bin"), kC64WorkRAMSize, WorkRAM);
  State_RegisterBlock(ramBlock);
  Chip_Attach(C64PPUChip);
  C64_ColourRAM_Attach();
  Chip_Attach(C64APUChip);
  Chip_Attach(C64CIA1Chip);
  Chip_Attach(C64CIA2Chip);
  State_RegisterBlock(eventBlock);
  frameLeft = 0;
  State_RegisterBlock(hostFrameBlock);
}

constinit const TMachineRecord C64MachineRecord = {
    .System = sysC64,
    .Name = "Commodore 64",
    .Names = {{"*.crt", SELECT_CRT}, {"*.d64", SELECT_D64}},
    .Load = LoadC64,
    .Attach = AttachC64,
    .RunFrame = RunC64Frame,
    .FrameWidth = kC64FrameWidth,
    .FrameHeight = kC64FrameHeight,
    .Pads = PADS_JOYSTICK,
    .Format = "C64",
    .SymbolSection = 4,
    .Processors = {{
        .Kind = PROCESSOR_6502,
        .Slot = &C64_TraceHook,
        .Registers = Registers,
        .Beam = Beam,
        .BeamHasLine = BeamHasLine,
        .OpcodeAddress = OpcodeAddress,
        .EndRun = EndRun,
        .Sync = C64_CPU_SyncInstruction,
    }},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
