/*
 * Keeps the inspector's three disassembly listings and register snapshots in the global Inspector,
 * and advances the machine one step for the Step button. Listings come from the shared
 * disassembler, whose read routine TDisasmView swaps for a side-effect-free peek for one scope.
 * Each CpuLine or SpcLine call yields the line at the disassembler's position and moves it on, so
 * registers are snapshotted before lines are taken. Inspector_Step runs the S-CPU, catches the
 * SA-1 and sound CPU up to LineClock, then moves each listing's selection and rebuilds only when
 * the current line is missing. The S-CPU listing's boxes mirror the breakpoint table.
 */
#include "brovel/shell/inspector_state.h"

#include "brovel/core/breakpoints.h"
#include "brovel/core/bus.h"
#include "brovel/core/disasm.h"
#include "brovel/core/dma.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/io.h"
#include "brovel/core/pcb.h"
#include "brovel/shell/inspector_peek.h"

namespace brovel {

TInspectorState Inspector{};

namespace {

// Sets the 65816 disassembler's read routine for one scope.
struct TDisasmView {
  TBusReadHandler Saved = DisasmRead;
  explicit TDisasmView(TBusReadHandler read) { DisasmRead = read; }
  ~TDisasmView() { DisasmRead = Saved; }
  TDisasmView(const TDisasmView&) = delete;
  TDisasmView& operator=(const TDisasmView&) = delete;
};

std::string CpuLine() {
  TShortStr text;
  W65SC816_DisassembleLine(text);
  return text.Str();
}
std::string SpcLine() {
  TShortStr text;
  SPC700_DisassembleLine(text);
  return text.Str();
}

// Negative means no entry, 0 an enabled entry, any other value a disabled one.
uint8_t CheckOf(uint32_t address) {
  const int32_t flag = Debug_FindBreakpoint(address);
  return flag < 0 ? kCheckNone : flag == 0 ? kCheckOn : kCheckDisabled;
}

// The S-CPU's lines from DisasmRegs on, with addresses and boxes.
void BuildCpuLines() {
  TInspectorListing& l = Inspector.Cpu;
  // Cleared first so Addresses, Lines and Checks grow together, one entry per line.
  l = TInspectorListing();
  TDisasmView view(Inspector_PeekCpu);
  for (int i = 0; i < kCpuListingLines; i++) {
    // Taken before CpuLine moves the disassembler on, so each address belongs to its own line.
    const uint32_t address = W65SC816_LineAddress();
    l.Addresses.push_back(address);
    l.Lines.push_back(CpuLine());
    l.Checks.push_back(CheckOf(address));
  }
  l.Selected = 0;
  l.Live = true;
}

// Selects the line when the listing holds it; else the listing restarts
// with it, followed by the lines after it.
template <typename TNext>
void Follow(TInspectorListing& l, const std::string& line, int count, TNext next) {
  for (size_t i = 0; i < l.Lines.size(); i++)
    if (l.Lines[i] == line) {
      l.Selected = static_cast<int>(i);
      return;
    }
  l.Lines.assign(1, line);
  for (int i = 1; i < count; i++) l.Lines.push_back(next());
  l.Selected = 0;
  l.Live = true;
}

}  // namespace

void Inspector_Init() {
  // A fresh TInspectorState also empties the three listings: Selected -1, Live false.
  Inspector = TInspectorState{};
  Common_FillBytes(Inspector.PageStale, 1, kInspectorPageCount);
}

bool Inspector_PageVisible(int page) {
  switch (page) {
    case kPage65816:
    case kPageBus: return true;
    case kPageSpc700:
    case kPagePpu:
    // NesMode 0 shows the Super Famicom pages and 1 the NES page; kPageDsp and kPageDsp2 reach
    // default and stay hidden.
    case kPageCpu: return Cart.NesMode == 0;
    case kPageNes: return Cart.NesMode == 1;
    case kPageSa1: return Cart.CartChipType == kChipSa1;
    case kPageSuperFx: return Cart.CartChipType == kChipSuperFx;
    default: return false;
  }
}

void Inspector_Update65816Registers() {
  CPU_GetRegisters(DisasmRegs);
  DisasmTrackFlags = 1;
  Inspector.CpuRegs = DisasmRegs;
}

void Inspector_UpdateSa1Registers() {
  SA1CPU_GetRegisters(DisasmRegs);
  Inspector.Sa1Regs = DisasmRegs;
}

void Inspector_UpdateApuRegisters() {
  SPC700_SnapshotRegisters(SpcDisasmRegs);
  Inspector.ApuRegs = SpcDisasmRegs;
}

void Inspector_UpdateCpuPage() {
  Inspector.Cpu = TInspectorListing();
  Inspector_Update65816Registers();
  // Marked fresh even without a cartridge: the register snapshot is taken but the listing stays
  // empty and not Live.
  Inspector.PageStale[kPage65816] = 0;
  if (!Cart.GameLoaded) return;
  BuildCpuLines();
}

void Inspector_UpdateApuPage() {
  TInspectorListing& l = Inspector.Spc;
  l = TInspectorListing();
  Inspector_UpdateApuRegisters();
  Inspector.PageStale[kPageSpc700] = 0;
  if (!Cart.GameLoaded) return;
  for (int i = 0; i < kSpcListingLines; i++) l.Lines.push_back(SpcLine());
  l.Selected = 0;
  l.Live = true;
}

void Inspector_UpdateSa1Page() {
  TInspectorListing& l = Inspector.Sa1;
  l = TInspectorListing();
  Inspector_UpdateSa1Registers();
  Inspector.PageStale[kPageSa1] = 0;
  // Only when Sa1Running is exactly 1; otherwise the SA-1 listing stays empty.
  if (FrameLoop.Sa1Running != 1) return;
  TDisasmView view(Inspector_PeekSa1);
  for (int i = 0; i < kSa1ListingLines; i++) l.Lines.push_back(CpuLine());
  l.Selected = 0;
  l.Live = true;
}

void Inspector_Step() {
  // A general DMA runs one unit, as the line runner would run it.
  if (IO.MDMAEN)
    DMA.DmaContinuation();
  else
    CPU_Step(SCPU);
  // Only the NES and bus pages are flagged; the three listings are brought along below.
  Inspector.PageStale[kPageNes] = Inspector.PageStale[kPageBus] = 1;
  // The clocks of one line compare signed: a clock a line behind is
  // behind, not far ahead.
  if (FrameLoop.Sa1Running == 1) {
    // For example, Sa1Clock $FFF0 reads as -16 against LineClock 5 and is stepped, where an
    // unsigned compare would take it as far ahead.
    while (static_cast<int16_t>(Sa1Clock) < static_cast<int16_t>(LineClock)) {
      LineUnits.Sa1Step();
      // Registers are snapshotted before CpuLine advances the disassembler. The view lasts one
      // iteration, so the previous read routine is back before the next SA-1 step.
      Inspector_UpdateSa1Registers();
      TDisasmView view(Inspector_PeekSa1);
      Follow(Inspector.Sa1, CpuLine(), kSa1ListingLines, CpuLine);
    }
  }
  while (static_cast<int16_t>(FrameLoop.ApuClock) < static_cast<int16_t>(LineClock)) {
    LineUnits.ApuStep();
    Inspector_UpdateApuRegisters();
    // The sound CPU's disassembler takes no read view; a missing line rebuilds the Spc listing
    // with kSpcListingLines lines.
    Follow(Inspector.Spc, SpcLine(), kSpcListingLines, SpcLine);
  }
  Inspector_Update65816Registers();
  std::string line;
  {
    // The braces end the view, restoring the previous read routine before the search.
    TDisasmView view(Inspector_PeekCpu);
    line = CpuLine();
  }
  bool present = false;
  for (size_t i = 0; i < Inspector.Cpu.Lines.size() && !present; i++)
    if (Inspector.Cpu.Lines[i] == line) {
      Inspector.Cpu.Selected = static_cast<int>(i);
      present = true;
    }
  if (!present) {
    // CpuLine above moved the disassembler past the current instruction, so the registers are
    // loaded again and the rebuild starts from the current line.
    CPU_GetRegisters(DisasmRegs);
    BuildCpuLines();
  }
  // The line end, without the line's events.
  if (LineClock > kInspectorLineLength) {
    FrameLoop.ApuClock = static_cast<uint16_t>(FrameLoop.ApuClock - kInspectorLineLength);
    LineClock = static_cast<uint16_t>(LineClock - kInspectorLineLength);
    Sa1Clock = 0;
    Bus.VCounter++;
  }
}

void Inspector_ReadBreakpointStates() {
  TInspectorListing& l = Inspector.Cpu;
  // Addresses has one entry per box because BuildCpuLines fills both together.
  for (size_t i = 0; i < l.Checks.size(); i++) l.Checks[i] = CheckOf(l.Addresses[i]);
}

void Inspector_ToggleBreakpoint(int item) {
  TInspectorListing& l = Inspector.Cpu;
  // Out-of-range items, and any item while the listing is empty, are ignored.
  if (item < 0 || static_cast<size_t>(item) >= l.Addresses.size()) return;
  const uint32_t address = l.Addresses[static_cast<size_t>(item)];
  if (Debug_FindBreakpoint(address) < 0) {
    // The box changes only when Debug_AddBreakpoint reports success.
    if (Debug_AddBreakpoint(address)) l.Checks[static_cast<size_t>(item)] = kCheckOn;
  } else {
    Debug_DeleteBreakpoint(address);
    // Removal clears the box whether the entry was enabled or disabled.
    l.Checks[static_cast<size_t>(item)] = kCheckNone;
  }
}

}  // namespace brovel
