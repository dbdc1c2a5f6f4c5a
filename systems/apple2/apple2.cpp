/*
 * Assembles the Apple II: the processor, the two firmware halves in PageWindow at $C000 and $E000,
 * a one-byte video placeholder and work RAM, each with its state block, and the record the loader
 * and debugger use.
 */
#include "systems/apple2/apple2.h"

#include "cpu/processor.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/machine.h"
#include "frame/state.h"
#include "systems/apple2/apl_cpu.h"
#include "systems/apple2/apl_map.h"
#include "systems/stepped_6502.h"

namespace {

void PPUInit();

}  // namespace

constinit TChipRecord APLMachine = Chip_Record("APL-EMU", APL_AttachMachine);
constinit TChipRecord APLPPUChip = Chip_Record("APL-PPU", PPUInit);
uint8_t APLPPUBlock[1];

namespace {

TStateBlock wramBlock;
TStateBlock ppuBlock;

void LoadFirmware(const char* name, uint32_t at) {
  // Cleared first, so a missing file leaves zeros rather than bytes from an earlier load, and the
  // missing path is logged.
  Common_ZeroBytes(PageWindow + at, kAPLFirmwareHalf);
  const std::string path = Common_DataFile(name);
  Log_FileNotFound(Common_LoadFile(path, kAPLFirmwareHalf, PageWindow + at), path);
}

void ROMLoad() {
  LoadFirmware("apple/cd.bin", 0xC000);
  LoadFirmware("apple/ef.bin", 0xE000);
}

void WorkRAMAttach() {
  Common_ZeroBytes(WorkRAM, kAPLWorkRAMSize);
  // Optional starting bytes: without the file, work RAM stays zero and nothing is logged.
  Common_LoadFile(Common_DataFile("apple/wram.bin"), kAPLWorkRAMSize, WorkRAM);
  State_InitBlock(wramBlock, "WRAM", WorkRAM, kAPLWorkRAMSize);
  State_RegisterBlock(wramBlock);
}

// The video placeholder: one reserved byte.
void PPUInit() {
  APLPPUBlock[0] = 0;
  State_InitBlock(ppuBlock, "PPU1", APLPPUBlock, sizeof(APLPPUBlock));
  State_RegisterBlock(ppuBlock);
}

bool LoadAPL() {
  CurrentSystem = sysAPL;
  GamePak_SetPowerOfTwoSpan();
  // The page-$C0 switches and the bank map are set up at image load, not at attach.
  APL_MapMemory();
  return true;
}

void AttachAPL() { Chip_Attach(APLMachine); }

// The debugger's view of the processor: it is run to its next opcode
// fetch first, so the registers are those between two instructions.
void Registers(TCPURegisters& out) {
  APL_CPU_SyncInstruction();
  APL_CPU_GetRegisters(out.R6502);
}

}  // namespace

// Blocks register in attach order: "CPU1", "PPU1", then "WRAM".
void APL_AttachMachine() {
  Chip_Attach(APLCPUChip);
  ROMLoad();
  Chip_Attach(APLPPUChip);
  WorkRAMAttach();
}

// Runs only when the debugger steps it.
constinit const TMachineRecord APLMachineRecord = {
    .System = sysAPL,
    .Name = "Apple II",
    .Names = {{"*.dsk", SELECT_APL}},
    .Load = LoadAPL,
    .Attach = AttachAPL,
    .Processors = {{.Kind = PROCESSOR_6502, .Slot = &APL_TraceHook, .Registers = Registers, .Sync = APL_CPU_SyncInstruction,
                    .Step = Stepped6502_StepInstruction}},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
