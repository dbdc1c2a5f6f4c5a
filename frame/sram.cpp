#include "frame/sram.h"

#include "frame/common.h"
#include "frame/log.h"
#include "platform/host.h"

alignas(64) uint8_t SRAMBuffer[kSRAMBufferSize];
uint8_t* SRAMData = SRAMBuffer;
int32_t SRAMSize = 1;
uint32_t SRAMMask = 0;
TBusHandler SRAMReadHandler = Bus_OpenBusRead;
TBusHandler SRAMWriteHandler = Bus_NoWrite;
TRAMFILE RAMFile{"sram", false, 0};
TChipRecord RAMFileChip;
TStateBlock SRAMStateBlock;

namespace {
void DetachRAMFile() { SRAM_SaveFile(); }

struct SRAMInit {
  SRAMInit() {
    Chip_Setup(RAMFileChip, "RAMFILE", SRAM_LoadFile, DetachRAMFile);
    State_InitBlock(SRAMStateBlock, "SRAM", SRAMBuffer, 1);
  }
};
SRAMInit sramInit;
}  // namespace

void SRAM_Reset() {
  SRAMSize = 1;
  SRAMMask = 0;
  SRAMData = SRAMBuffer;
  SRAMReadHandler = Bus_OpenBusRead;
  SRAMWriteHandler = Bus_NoWrite;
}

void SRAM_RegisterState() {
  SRAMStateBlock.Data = SRAMBuffer;
  SRAMStateBlock.Size = static_cast<uint32_t>(SRAMSize);
  State_RegisterBlock(SRAMStateBlock);
}

void SRAM_SetSize(uint32_t n) {
  if (n > 8) return;
  SRAMSize = 1024 << n;
  SRAMMask = static_cast<uint32_t>(SRAMSize) - 1;
  SRAMData = SRAMBuffer;  // the battery file is this store again, not a board's own memory
  SRAM_RegisterState();
  SRAMReadHandler = SRAM_Read;
  SRAMWriteHandler = SRAM_Write;
}

void SRAM_Read(uint32_t address) { DataBus = SRAMBuffer[address & SRAMMask]; }

void SRAM_Write(uint32_t address) { SRAMBuffer[address & SRAMMask] = DataBus; }

namespace {
// Bytes of the store that may be read or written from SRAMData.
size_t SRAMSpan() {
  if (SRAMSize <= 0) return 0;
  size_t size = static_cast<size_t>(SRAMSize);
  if (SRAMData >= SRAMBuffer && SRAMData < SRAMBuffer + kSRAMBufferSize) {
    size_t room = static_cast<size_t>(SRAMBuffer + kSRAMBufferSize - SRAMData);
    if (size > room) size = room;
  }
  return size;
}
}  // namespace

void SRAM_LoadFile() {
  if (!Host_FileExists(RAMFile.Name)) return;
  RAMFile.Time = Host_FileDosDateTime(RAMFile.Name);
  Common_ReadFile(RAMFile.Name, SRAMSpan(), SRAMData);
}

bool SRAM_SaveFile() {
  if (SRAMSize <= 1) return true;  // no battery RAM, or a board that never sized it
  if (Common_SaveFile(RAMFile.Name, SRAMSpan(), SRAMData)) return true;
  Log_FileError("Unable to write battery file: ", RAMFile.Name);
  return false;
}
