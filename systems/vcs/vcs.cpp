/*
 * Assembles the Atari 2600: loading an image sets the system code and span and points the
 * cartridge handler entries at a lazy page filler; attaching adds the processor, TIA and RIOT
 * modules. Entries 32-63 of the 13-bit bus are copied into PageWindow one 128-byte entry at a time
 * on first read, after which that entry reads PageWindow directly.
 */
#include "systems/vcs/vcs.h"

#include "cpu/processor.h"
#include "frame/bus.h"
#include "frame/machine.h"
#include "systems/stepped_6502.h"
#include "systems/vcs/vcs_cpu.h"
#include "systems/vcs/vcs_riot.h"
#include "systems/vcs/vcs_tia.h"

constinit TChipRecord VCSMachine = Chip_Record("VCS-EMU", VCS_AttachMachine);

namespace {

constexpr uint32_t kEntryBytes = 128;
// Entry 32 starts at address $1000, the cartridge half of the 13-bit bus.
constexpr uint32_t kFirstCartEntry = 32;

void ROMPageRead(uint32_t address) { DataBus = PageWindow[address & 0x1FFF]; }

bool LoadVCS() {
  CurrentSystem = sysVCS;
  GamePak_SetPowerOfTwoSpan();
  VCS_MapMemory();
  return true;
}

void AttachVCS() { Chip_Attach(VCSMachine); }

// The debugger's view of the processor: it is run to its next opcode
// fetch first, so the registers are those between two instructions.
void Registers(TCPURegisters& out) {
  VCS_CPU_SyncInstruction();
  VCS_CPU_GetRegisters(out.R6502);
}

}  // namespace

void VCS_AttachMachine() {
  Chip_Attach(VCSCPUChip);
  Chip_Attach(VCSTIAChip);
  Chip_Attach(VCSRIOTChip);
}

void VCS_MapMemory() {
  for (uint32_t entry = kFirstCartEntry; entry < 64; entry++) ReadHandlers[entry] = VCS_ROMPageFill;
}

void VCS_ROMPageFill(uint32_t address) {
  // Example: $1F80 is entry 63, image offset (63 - 32) * 128 = $F80, page at PageWindow + $1F80.
  const uint32_t entry = (address & 0x1FFF) >> 7;
  const uint32_t offset = (entry - kFirstCartEntry) * kEntryBytes;
  uint8_t* page = PageWindow + entry * kEntryBytes;
  // The mask wraps small images: with a mask of $7FF, offsets $800-$FFF reread the image's first 2
  // KB.
  for (uint32_t i = 0; i < kEntryBytes; i++) page[i] = CartImage.Data[(offset + i) & CartImage.Mask];
  // Swapped so later reads of this entry skip the copy; only ReadHandlers changes, so the entry's
  // write handler stays as it was.
  ReadHandlers[entry] = ROMPageRead;
  ROMPageRead(address);
}

// Runs only when the debugger steps it.
constinit const TMachineRecord VCSMachineRecord = {
    .System = sysVCS,
    .Name = "Atari 2600",
    .Names = {{"*.a26", SELECT_VCS}},
    .Load = LoadVCS,
    .Attach = AttachVCS,
    .Processors = {{.Kind = PROCESSOR_6502, .Slot = &VCS_TraceHook, .Registers = Registers, .Sync = VCS_CPU_SyncInstruction,
                    .Step = Stepped6502_StepInstruction}},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
