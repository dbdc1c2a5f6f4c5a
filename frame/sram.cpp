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
// An extra block without an after-load: a state without it leaves the
// battery RAM as it stands (what the battery file brought at the image's
// load and what the game wrote since), as the reader leaves every block a
// file lacks.
constinit TStateBlock SRAMStateBlock = State_ExtraBlock("SRAM", SRAMBuffer, 1);

namespace {
void DetachRAMFile() { SRAM_SaveFile(); }
}  // namespace

constinit TChipRecord RAMFileChip = Chip_Record("RAMFILE", SRAM_LoadFile, DetachRAMFile);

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
  // Read aside first: a read that fails midway leaves the store as it was.
  static uint8_t file[kSRAMBufferSize];
  size_t span = SRAMSpan();
  if (span > sizeof(file)) span = sizeof(file);
  size_t got = 0;
  switch (Host_ReadFile(RAMFile.Name, file, span, got)) {
    case HOST_READ_MISSING:
      return;
    case HOST_READ_FAILED:
      SRAM_ReportReadFailure();
      return;
    case HOST_READ_OK:
      break;
  }
  RAMFile.Time = Host_FileDosDateTime(RAMFile.Name);
  if (got) Common_MoveBytes(SRAMData, file, got);
}

bool SRAM_SaveFile() {
  if (SRAMSize <= 1) return true;  // no battery RAM, or a board that never sized it
  if (Host_WriteFileAtomic(RAMFile.Name, SRAMData, SRAMSpan())) return true;
  SRAM_ReportSaveFailure();
  return false;
}

void SRAM_ReportReadFailure() {
  Host_ReportFileFailure(HOST_FILE_READ, "Unable to read battery file", RAMFile.Name,
                         "The battery file could not be read:\r" + RAMFile.Name +
                             "\rThe game starts without it. The file is kept as it is and nothing "
                             "is saved over it while this image is loaded.");
}

void SRAM_ReportSaveFailure() {
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write battery file", RAMFile.Name,
                         "The battery RAM could not be saved.");
}
