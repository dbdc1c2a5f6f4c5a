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
void SRAM_LoadFile();
// Writes the battery file through a temporary name. Returns false (and logs
// in colour 12) when it could not be written; a store whose size was never
// set (1 byte) or is 0 writes nothing and returns true.
bool SRAM_SaveFile();
