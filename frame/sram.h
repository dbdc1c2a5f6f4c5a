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
// be read in full leaves the store as the loader filled it; the file layer
// keeps it (nothing is written over it while it stays the battery file) and
// the user is told (SRAM_ReportReadFailure).
void SRAM_LoadFile();
// Writes the battery file through a temporary name. Returns false when it
// could not be written or is kept, reported by SRAM_ReportSaveFailure; a
// store whose size was never set (1 byte) or is 0 writes nothing and returns
// true.
bool SRAM_SaveFile();
// The file layer's report of a battery file that could not be read (log line
// and "The battery file could not be read: ..."), or written ("The battery
// RAM could not be saved.").
void SRAM_ReportReadFailure();
void SRAM_ReportSaveFailure();
