/*
 * Serves two placeholder machines from one set of templates. Each TPlaceholder ties a machine's
 * state bytes, trace slot, debug read and two state blocks together, and CPUAttach and PPUAttach
 * are instantiated once per machine with that descriptor as the template argument. Each machine
 * module attaches its CPU module, then its PPU module. Only the CPU attach clears bytes and
 * installs the debug read hook.
 */
#include "systems/stubs/amiga_st.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"

TPlaceholderMachine AmigaState;
TPlaceholderMachine AtariSTState;
constinit TTraceHook AMI_TraceHook = Dbg_NoTrace;
constinit TTraceHook STE_TraceHook = Dbg_NoTrace;

namespace {

// One placeholder machine: its state, trace slot, debug read and blocks.
struct TPlaceholder {
  // References, so the templates write straight into the globals they name.
  TPlaceholderMachine& State;
  TTraceHook& Trace;
  TBusHandler DebugRead;
  TStateBlock& CPUBlock;
  TStateBlock& PPUBlock;
};

TStateBlock amigaCPUBlock, amigaPPUBlock, stCPUBlock, stPPUBlock;
// constinit holds because every member refers to an object with static storage or to a function.
constinit const TPlaceholder kAmiga{AmigaState, AMI_TraceHook, AMI_DebugRead, amigaCPUBlock, amigaPPUBlock};
constinit const TPlaceholder kAtariST{AtariSTState, STE_TraceHook, STE_DebugRead, stCPUBlock, stPPUBlock};

template <const TPlaceholder& P>
void CPUAttach() {
  P.Trace = Dbg_NoTrace;
  Common_ZeroBytes(P.State.CPUBlock, sizeof(P.State.CPUBlock));
  DebugReadHook = P.DebugRead;
  State_InitBlock(P.CPUBlock, "CPU1", P.State.CPUBlock, sizeof(P.State.CPUBlock));
  State_RegisterBlock(P.CPUBlock);
}

template <const TPlaceholder& P>
void PPUAttach() {
  State_InitBlock(P.PPUBlock, "PPU1", P.State.PPUBlock, sizeof(P.State.PPUBlock));
  State_RegisterBlock(P.PPUBlock);
}

void AttachAmiga() {
  Chip_Attach(AmigaCPUChip);
  Chip_Attach(AmigaPPUChip);
}

void AttachAtariST() {
  Chip_Attach(AtariSTCPUChip);
  Chip_Attach(AtariSTPPUChip);
}

}  // namespace

// Example: $12ABCD goes through handler entry $12 with $ABCD; bits above 23 are dropped.
void AMI_DebugRead(uint32_t address) { ReadHandlers[(address >> 16) & 0xFF](address & 0xFFFF); }
// Sets AccessClass to 0 and leaves DataBus untouched.
void STE_DebugRead(uint32_t) { AccessClass = 0; }

constinit TChipRecord AmigaMachine = Chip_Record("AMI-EMU", AttachAmiga);
constinit TChipRecord AmigaCPUChip = Chip_Record("AMI-CPU", CPUAttach<kAmiga>);
constinit TChipRecord AmigaPPUChip = Chip_Record("AMI-PPU", PPUAttach<kAmiga>);
constinit TChipRecord AtariSTMachine = Chip_Record("STE-EMU", AttachAtariST);
constinit TChipRecord AtariSTCPUChip = Chip_Record("STE-CPU", CPUAttach<kAtariST>);
constinit TChipRecord AtariSTPPUChip = Chip_Record("STE-PPU", PPUAttach<kAtariST>);
