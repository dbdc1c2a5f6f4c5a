#include "sfc/copier.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "frame/console.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "platform/host.h"
#include "sfc/pcb.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"

uint8_t SWCHeader[kCopierHeaderSize];
uint8_t GD3Header[kCopierHeaderSize];
constinit TChipRecord MagicomChip = Chip_Record("MAGICOM", Magicom_Start, Magicom_Stop);

namespace {

constexpr uint32_t kBatteryRAMSize = 32768;

inline bool IsBatteryFileHeader(const uint8_t* h) {
  return h[8] == 0xAA && h[9] == 0xBB && h[10] == 5;
}

// The battery RAM as it was last read from or written to the battery file
// (as the loader cleared it when there was none).
uint8_t BatteryRAMSaved[kBatteryRAMSize];

// Reads the battery file: a 512-byte header ($AA $BB 5 at bytes 8-10), then
// the battery RAM. A file that is there but not in that form, or that cannot
// be read, is kept and never written over while the image is loaded.
void MagicomReadBatteryFile() {
  static uint8_t file[kCopierHeaderSize + kBatteryRAMSize];
  size_t got = 0;
  switch (Host_ReadFile(RAMFile.Name, file, sizeof(file), got)) {
    case HOST_READ_MISSING:
      break;
    case HOST_READ_FAILED:
      SRAM_ReportReadFailure();
      break;
    case HOST_READ_OK:
      if (got >= kCopierHeaderSize && IsBatteryFileHeader(file)) {
        std::memcpy(SRAMBuffer, file + kCopierHeaderSize, got - kCopierHeaderSize);
      } else {
        Host_KeepFile(RAMFile.Name);
        Log_FileError("Not a copier battery file, kept as it is: ", RAMFile.Name);
      }
      break;
  }
  std::memcpy(BatteryRAMSaved, SRAMBuffer, kBatteryRAMSize);
}

// Start of the file name after the last folder delimiter.
size_t NameStart(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

void Copier_FillBlock(uint8_t* block, uint32_t bytes) {
  static const uint8_t kPattern[4] = {0xFF, 0xFF, 0x00, 0x00};
  if (bytes == 0) return;
  // One pattern, then copies of what is already filled, doubling each time.
  std::memcpy(block, kPattern, 4);
  for (uint32_t done = 4; done < bytes;) {
    uint32_t n = done < bytes - done ? done : bytes - done;
    std::memcpy(block + done, block, n);
    done += n;
  }
}

void Copier_FillROMArena(uint32_t bytes) {
  if (bytes > kCopierFillSize) bytes = kCopierFillSize;
  Copier_FillBlock(RomArena, (bytes + 3) & ~3u);
}

bool Copier_NextPartName(std::string& name) {
  size_t dot = name.find('.', NameStart(name));
  if (dot == std::string::npos || dot + 1 >= name.size()) return false;
  name[dot + 1] = static_cast<char>(name[dot + 1] + 1);
  return true;
}

// Linux paths have no drive part; the folders end at the last "/".
bool Copier_NextPartStem(std::string& name) {
  size_t start = NameStart(name);
  size_t dot = name.find('.', start);
  size_t stemEnd = dot == std::string::npos ? name.size() : dot;
  size_t extLength = dot == std::string::npos ? 0 : name.size() - dot - 1;
  if (stemEnd - start != 8 || extLength > 3) return false;
  name[start + 7] = static_cast<char>(name[start + 7] + 1);
  return true;
}

uint8_t Copier_MaxMapCode(const uint8_t* mapBytes) {
  uint8_t best = 0;
  for (int i = 0; i < 24; i++)
    if (mapBytes[i] <= 0x3F && mapBytes[i] > best) best = mapBytes[i];
  return best;
}

void Copier_ApplyHeaderMap(const uint8_t* header) {
  Bus_ResetHandlers();
  const uint8_t* map = header + kGD3MapOffset;
  for (int r = 0; r < 24; r++) {
    uint8_t code = map[r];
    int first = MapRegionStart[r];
    if (code >= 0x20 && code <= 0x3F) {
      uint8_t* block = CartImage.Data + (code & 0x1F) * 0x80000u;
      for (int k = 0; k < 16; k++) SFCBankMap[first + 2 * k] = SFC_ArenaPage(block + k * 0x8000u);
      SFC_SetBankHalfReads(SFC_ROMRead, first, 16);
    } else if (code >= 0x40 && code <= 0x5F) {
      SFC_SetBankHalfReads(SFC_SRAMRead32K, first, 16);
      SFC_SetBankHalfWrites(SFC_SRAMWrite32K, first, 16);
    }
  }
  // 32 KB of battery RAM, registered for save states like every other size.
  SRAM_SetSize(5);
  uint8_t type = header[kGD3RAMTypeOffset];
  SRAMMask = type == 0x81 ? 0x1FFF : type == 0x82 ? 0x7FF : 0x7FFF;
  uint16_t windows = static_cast<uint16_t>(header[kGD3WindowMaskOffset] |
                                           (header[kGD3WindowMaskOffset + 1] << 8));
  if (windows != 0) PCB_MapSRAMWindows(windows);
  RAMFile.Enabled = true;
}

void Copier_DefaultHeader(uint8_t boardCode, uint8_t* header) {
  uint8_t* map = header + kGD3MapOffset;
  switch (boardCode) {
    case 5: case 7: case 9:
      if (SFCHeaderCopy.ROMSize < 0x0B) map[2] = map[3] = 0;
      map[4] = map[5] = map[6] = 0;
      map[7] = 0x40;
      break;
    case 8:
      map[4] = map[5] = map[6] = map[7] = 0;
      break;
    case 25:
      map[2] = 0;
      map[3] = 0x60;
      map[4] = map[5] = map[6] = map[7] = 0;
      map[16] = map[17] = map[18] = map[19] = 0;
      break;
    case 28: case 30:
      map[2] = map[3] = 0x60;
      map[4] = map[5] = map[6] = 0;
      map[7] = 0x40;
      map[16] = map[17] = map[18] = 0;
      map[19] = 0x40;
      break;
    default:
      break;
  }
  std::memcpy(map + 8, map, 8);
  std::memcpy(map + 20, map + 16, 4);
}

void Magicom_Start() {
  ConsoleColour = 12;
  Bus_SetHandlers(kSFCBankHalfBase, kSFCBankHalfBase + 511, SFC_ROMRead, nullptr);

  SRAM_SetSize(5);
  MagicomReadBatteryFile();

  uint8_t flags = SWCHeader[2];
  if (flags & 0x80) Log_Line("Mode 0 NOT supported!");

  uint16_t blocks = static_cast<uint16_t>(SWCHeader[0] | (SWCHeader[1] << 8));
  CartImage.Mask = blocks > 0x200 ? 0x7FFFFF : 0x3FFFFF;
  CartImage.Size = CartImage.Mask + 1;
  if (flags & 0x10)
    SFC_MapROM64KExt();
  else
    SFC_MapROM32K();

  SRAMMask = (flags & 0x08) ? 0x07FF : 0x7FFF;
  if (flags & 0x04) SRAMMask ^= 0x6000;

  if (flags & 0x20) {
    SFC_ForwardPages6000();
    for (int base : {0x20 * 2, 0xA0 * 2}) {
      SFC_SetBankHalfReads(SFC_SRAMRead8K, base, 32);
      SFC_SetBankHalfWrites(SFC_SRAMWrite8K, base, 32);
    }
    SFC_SetBankHalfReads(Bus_OpenBusRead, 0x00 * 2, 32);
    SFC_SetBankHalfReads(Bus_OpenBusRead, 0x80 * 2, 32);
  } else {
    for (uint32_t first : {kSFCBankHalfBase + 0x70 * 2, kSFCBankHalfBase + 0xF0 * 2})
      Bus_SetHandlers(first, first + 31, SFC_SRAMRead32K, SFC_SRAMWrite32K);
  }
}

void Magicom_Stop() {
  // Nothing to write while the battery RAM holds what was read or written last.
  if (std::memcmp(SRAMBuffer, BatteryRAMSaved, kBatteryRAMSize) == 0) return;
  static uint8_t file[kCopierHeaderSize + kBatteryRAMSize];
  std::memset(file, 0, kCopierHeaderSize);
  file[8] = 0xAA;
  file[9] = 0xBB;
  file[10] = 5;
  std::memcpy(file + kCopierHeaderSize, SRAMBuffer, kBatteryRAMSize);
  if (!Host_WriteFileAtomic(RAMFile.Name, file, sizeof(file))) {
    SRAM_ReportSaveFailure();
    return;
  }
  std::memcpy(BatteryRAMSaved, SRAMBuffer, kBatteryRAMSize);
}
