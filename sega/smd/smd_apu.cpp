/*
 * Maps the sound processor's space onto the 68000's page $A0. SMD_APU_Attach fills two 256-entry
 * tables indexed by address bits 15-8. SMD_APU_Read and SMD_APU_Write mask the address to 16 bits
 * and dispatch through those tables.
 */
#include "sega/smd/smd_apu.h"

#include "frame/common.h"
#include "sega/smd/smd.h"

uint8_t SMDSoundRAM[kSMDSoundRAMSize];
TBusHandler SMDAPUReadTable[256];
TBusHandler SMDAPUWriteTable[256];

constinit TChipRecord SMDAPUChip = Chip_Record("SMD-APU", SMD_APU_Attach);

namespace {

void RAMRead(uint32_t address) { DataBus = SMDSoundRAM[address & (kSMDSoundRAMSize - 1)]; }
void RAMWrite(uint32_t address) { SMDSoundRAM[address & (kSMDSoundRAMSize - 1)] = DataBus; }
void ZeroRead(uint32_t) { DataBus = 0; }

}  // namespace

void SMD_APU_Attach() {
  Common_LoadFile(Common_DataFile("smd/apuram.bin"), kSMDSoundRAMSize, SMDSoundRAM);
  for (int page = 0; page < 256; page++) {
    SMDAPUReadTable[page] = page < 0x20 ? RAMRead : ZeroRead;
    SMDAPUWriteTable[page] = page < 0x20 ? RAMWrite : Bus_NoWrite;
  }
  Bus_SetHandlers(0xA0, 0xA0, SMD_APU_Read, SMD_APU_Write);
}

void SMD_APU_Read(uint32_t address) {
  const uint32_t a = address & 0xFFFF;
  SMDAPUReadTable[a >> 8](a);
}

void SMD_APU_Write(uint32_t address) {
  // BusCycle 1 (odd byte) targets the odd address and 3 names no lane, so it stores nothing. A
  // word write to $A01000 stores the value's low byte at $1000.
  uint32_t a = address & 0xFFFE;
  if (BusCycle & 1) {
    if (BusCycle & 2) return;
    a |= 1;
  }
  DataBus = static_cast<uint8_t>(SMDWriteValue);
  SMDAPUWriteTable[a >> 8](a);
}
