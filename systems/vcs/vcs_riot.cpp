/*
 * Sets up the Atari 2600's RIOT module: 128 bytes of RAM filled with $FF and four port bytes,
 * wired into the odd handler entries below 32, and saved whole as "RIOT".
 */
#include "systems/vcs/vcs_riot.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"

TVCSRIOTState VCSRIOT;
constinit TChipRecord VCSRIOTChip = Chip_Record("VCS-RIOT", VCS_RIOT_Init);

namespace {

TStateBlock stateBlock;

void RAMRead(uint32_t address) { DataBus = VCSRIOT.RAM[address & 0x7F]; }
void RAMWrite(uint32_t address) { VCSRIOT.RAM[address & 0x7F] = DataBus; }

void PortRead(uint32_t address) {
  const uint32_t reg = address & 7;
  // Registers 4-7 read as 0.
  DataBus = reg < 4 ? VCSRIOT.Ports[reg] : 0;
}

void PortWrite(uint32_t address) {
  // Writes with address bit 2 set are dropped; the rest store to port 0-3.
  if (address & 4) return;
  VCSRIOT.Ports[address & 3] = DataBus;
}

}  // namespace

void VCS_RIOT_Init() {
  VCSRIOT = TVCSRIOTState{};
  Common_FillBytes(VCSRIOT.RAM, 0xFF, sizeof(VCSRIOT.RAM));
  // Odd entries below 32: address bit 7 set; entry bit 2 is address bit 9.
  for (uint32_t entry = 1; entry < 32; entry += 2) {
    // Example: entry 5 (address $280) gets the ports, and entry 1 (address $80) gets the RAM.
    const bool ports = (entry & 4) != 0;
    ReadHandlers[entry] = ports ? PortRead : RAMRead;
    WriteHandlers[entry] = ports ? PortWrite : RAMWrite;
  }
  // The whole struct is the block, so the ports and the RAM are saved together.
  State_InitBlock(stateBlock, "RIOT", &VCSRIOT, sizeof(VCSRIOT));
  State_RegisterBlock(stateBlock);
}
