// InspectorState: the machine side of the state inspector, without
// widgets. It keeps the three listings (S-CPU, sound CPU, SA-1) as the
// window shows them, the pages' stale flags and the memory grid's first
// row, and runs the Step button's single step. The window
// (brovel/shell/ui/inspector.h) draws from here.
//
// A listing is rebuilt only when the line of the current instruction is
// not already in it: while execution moves within the lines shown, only
// the selection follows it. A line whose text changed (another width,
// another operand) counts as absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brovel/core/cpu.h"
#include "brovel/shell/spc700_listing.h"

namespace brovel {

// The pages in tab order.
enum TInspectorPage : uint8_t {
  kPage65816,
  kPageSpc700,
  kPageSa1,
  kPageSuperFx,
  kPagePpu,
  kPageCpu,
  kPageNes,
  kPageDsp,
  kPageBus,
  kPageDsp2,
  kInspectorPageCount,
};

// A listing line's breakpoint box: none, an enabled entry, a disabled one.
enum TBreakpointCheck : uint8_t { kCheckNone, kCheckOn, kCheckDisabled };

struct TInspectorListing {
  std::vector<std::string> Lines;
  std::vector<uint32_t> Addresses;  // the S-CPU's listing: each line's 24-bit address
  std::vector<uint8_t> Checks;      // the S-CPU's listing: TBreakpointCheck per line
  int Selected = -1;
  bool Live = false;  // drawn in the window colour; false: greyed (no cartridge)
};

constexpr int kCpuListingLines = 64;
constexpr int kSpcListingLines = 32;
constexpr int kSa1ListingLines = 64;
// Line units of a scanline.
constexpr uint16_t kInspectorLineLength = 680;

struct TInspectorState {
  uint8_t InspectorVisible;
  uint8_t PageStale[kInspectorPageCount];
  // Row r (0-15) of the memory grid shows the 16 bytes from
  // (MemoryBaseRow + r) x 16, modulo $1000000.
  uint32_t MemoryBaseRow;
  TInspectorListing Cpu, Spc, Sa1;
  // The snapshots the register grids show, taken before a listing moves
  // the disassembly registers on.
  TCPURegs CpuRegs, Sa1Regs;
  TSPC700Regs ApuRegs;
};
extern TInspectorState Inspector;

// Program start: every page stale, the listings empty.
void Inspector_Init();
// Whether a tab is shown for the loaded image: the Super Famicom pages
// without NES mode, the NES page with it, the SA-1 and Super FX pages on
// their cartridges, the two DSP pages never.
bool Inspector_PageVisible(int page);

// The S-CPU's registers into the disassembler (following flag changes)
// and the grid's snapshot; likewise the SA-1's (flag following as it was)
// and the sound CPU's.
void Inspector_Update65816Registers();
void Inspector_UpdateSa1Registers();
void Inspector_UpdateApuRegisters();
// Rebuild a listing from its processor's current instruction.
void Inspector_UpdateCpuPage();
void Inspector_UpdateApuPage();
void Inspector_UpdateSa1Page();

// The Step button: one S-CPU step (or one unit of a general DMA while
// MDMAEN is set), the SA-1 and the sound CPU caught up with LineClock
// step by step (listings following), the S-CPU's listing following, and
// the line end when LineClock passed 680 (the line's own events do not
// run).
void Inspector_Step();

// The S-CPU listing's boxes read again from the breakpoint table.
void Inspector_ReadBreakpointStates();
// A click on line item's box: adds an enabled breakpoint at its address
// (nothing when the table is full), or removes the one there.
void Inspector_ToggleBreakpoint(int item);

}  // namespace brovel
