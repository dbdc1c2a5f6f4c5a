#include "systems/pce/pce.h"

#include "cpu/processor.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/machine.h"
#include "frame/state.h"
#include "systems/pce/pce_cpu.h"
#include "systems/pce/pce_map.h"
#include "systems/stepped_6502.h"

namespace {

void PPUInit();

}  // namespace

constinit TChipRecord PCEMachine = Chip_Record("PCE-EMU", PCE_AttachMachine);
constinit TChipRecord PCEPPUChip = Chip_Record("PCE-PPU", PPUInit);
uint8_t PCEPPUBlock[kPCEPPUBlockSize];

namespace {

TStateBlock wramBlock;
TStateBlock vramBlock;
TStateBlock ppuBlock;

// The shared buffers are cleared first, so that a missing file never
// leaves another machine's bytes in them.
void WorkRAMAttach() {
  Common_ZeroBytes(WorkRAM, kPCEWorkRAMSize);
  Common_LoadFile(Common_DataFile("pce/wram.bin"), kPCEWorkRAMSize, WorkRAM);
  State_InitBlock(wramBlock, "WRAM", WorkRAM, kPCEWorkRAMSize);
  State_RegisterBlock(wramBlock);
}

void VideoRAMAttach() {
  Common_ZeroBytes(VideoRAM, kPCEVideoRAMSize);
  Common_LoadFile(Common_DataFile("pce/vram.bin"), kPCEVideoRAMSize, VideoRAM);
  State_InitBlock(vramBlock, "VRAM", VideoRAM, kPCEVideoRAMSize);
  State_RegisterBlock(vramBlock);
}

// The video placeholder: 40 reserved bytes that nothing writes.
void PPUInit() {
  Common_ZeroBytes(PCEPPUBlock, sizeof(PCEPPUBlock));
  State_InitBlock(ppuBlock, "PPU1", PCEPPUBlock, sizeof(PCEPPUBlock));
  State_RegisterBlock(ppuBlock);
}

bool LoadPCE() {
  CurrentSystem = sysPCE;
  GamePak_SetPowerOfTwoSpan();
  PCE_MapMemory();
  return true;
}

void AttachPCE() { Chip_Attach(PCEMachine); }

// The debugger's view of the processor: it is run to its next opcode
// fetch first, so the registers are those between two instructions.
void Registers(TCPURegisters& out) {
  PCE_CPU_SyncInstruction();
  PCE_CPU_GetRegisters(out.R6502);
}

}  // namespace

void PCE_AttachMachine() {
  Chip_Attach(PCECPUChip);
  WorkRAMAttach();
  Chip_Attach(PCEPPUChip);
  VideoRAMAttach();
}

// Runs only when the debugger steps it.
constinit const TMachineRecord PCEMachineRecord = {
    .System = sysPCE,
    .Name = "PC Engine",
    .Names = {{"*.pce", SELECT_PCE}},
    .Load = LoadPCE,
    .Attach = AttachPCE,
    .Processors = {{.Kind = PROCESSOR_HUC6280, .Slot = &PCE_TraceHook, .Registers = Registers, .Sync = PCE_CPU_SyncInstruction,
                    .Step = Stepped6502_StepInstruction}},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
