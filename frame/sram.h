// Battery RAM: the shared store, its handlers and the module "RAMFILE" that
// reads the battery file when the machine is assembled and writes it back
// when the machine is dismantled.
#pragma once

#include <cstdint>
#include <string>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/state.h"

constexpr uint32_t kSRAMBufferSize = 0x40000;  // 256 KB

struct TRAMFILE {
  std::string Name;
  bool Enabled;
  uint32_t Time;  // DOS date-time of the file read at attach
  // The file is there but could not be read in full (or is not in its
  // machine's form): it is kept as it is and not written while this image
  // stays loaded. Cleared by SRAM_Reset.
  bool Kept;
};

extern uint8_t SRAMBuffer[kSRAMBufferSize];
extern uint8_t* SRAMData;
extern int32_t SRAMSize;
extern uint32_t SRAMMask;
extern TBusHandler SRAMReadHandler;
extern TBusHandler SRAMWriteHandler;
extern TRAMFILE RAMFile;
extern TChipRecord RAMFileChip;
extern TStateBlock SRAMStateBlock;

void SRAM_Reset();
// Size code n (0-8): 1 KB shl n. Larger codes change nothing.
void SRAM_SetSize(uint32_t n);
void SRAM_RegisterState();
void SRAM_Read(uint32_t address);
void SRAM_Write(uint32_t address);
// Reads the battery file into the store. A file that is there but cannot
// be read in full leaves the store as the loader filled it and is kept
// (SRAM_KeepUnreadableFile).
void SRAM_LoadFile();
// Writes the battery file through a temporary name. Returns false (and logs
// in colour 12) when it could not be written or is kept; a store whose size
// was never set (1 byte) or is 0 writes nothing and returns true.
bool SRAM_SaveFile();
// A battery file that exists could not be read: logs it in colour 12, tells
// the user, and marks it kept (RAMFile.Kept) so nothing is written over it.
void SRAM_KeepUnreadableFile();
// Tells the user that writing battery RAM failed ("The battery RAM could not
// be saved."); used when a machine is dismantled.
void SRAM_ShowSaveFailure();
