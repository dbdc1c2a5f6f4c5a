#include "nes/disk_writer.h"

#include <cstring>

#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "frame/rom.h"
#include "nes/nes_machine.h"
#include "platform/host.h"

TDISK DiskSides[4];

namespace {

constexpr uint32_t kSearchLimit = 96000;
constexpr uint8_t kDiskInfo[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};

// The cell writer of one conversion: level and cell position.
struct TCellWriter {
  uint8_t* side;
  uint32_t cell;
  uint8_t level;
  uint16_t crc;
  bool full;  // the side's last cell was written

  void Cell(uint8_t change) {
    if (cell >= kFDSSideEnd - kFDSFirstCell) {
      full = true;
      return;
    }
    level ^= change;
    uint8_t& byte = side[cell >> 3];
    byte = static_cast<uint8_t>((byte & ~(1u << (cell & 7))) | (level << (cell & 7)));
    cell++;
  }

  void Bit(uint8_t b) {
    Cell(b);
    Cell(b ^ 1);
    crc = static_cast<uint16_t>(crc ^ b);
    const bool out = crc & 1;
    crc >>= 1;
    if (out) crc ^= 0x8408;
  }

  void Byte(uint8_t v) {
    for (int i = 0; i < 8; i++) Bit((v >> i) & 1);
  }
};

void Attach();
void Detach();

}  // namespace

constinit TChipRecord DiskWriterChip = Chip_Record("Disk Writer", Attach, Detach);

bool DiskWriter_ConvertSide(const uint8_t* image, uint32_t size, uint32_t& source, uint8_t* side) {
  // Search for the disk information block, within the image.
  bool valid = false;
  for (uint32_t step = 0; step < kSearchLimit; step++) {
    if (source >= size || size - source < sizeof(kDiskInfo)) {
      source = size;
      break;
    }
    if (std::memcmp(image + source, kDiskInfo, sizeof(kDiskInfo)) == 0) {
      valid = true;
      break;
    }
    source++;
  }
  TCellWriter w{side, 0, 0, 0, false};
  for (int i = 0; i < 14400; i++) w.Bit(0);
  uint32_t fileLength = 0;
  while (!w.full && source < size) {
    const uint8_t type = image[source++];
    uint32_t length;
    switch (type) {
      case 1: length = 55; break;
      case 2: length = 1; break;
      case 3: length = 15; break;
      case 4: length = fileLength; break;
      default: length = 0; break;
    }
    if (length == 0) break;                 // an unknown type, or an empty file, ends the side
    if (size - source < length) break;      // a block cut short by the image's end
    if (type == 3) fileLength = image[source + 12] | (image[source + 13] << 8);
    w.crc = 0;
    w.Bit(1);
    w.Byte(type);
    for (uint32_t i = 0; i < length; i++) w.Byte(image[source + i]);
    source += length;
    const uint16_t crc = w.crc;
    w.Byte(static_cast<uint8_t>(crc));
    w.Byte(static_cast<uint8_t>(crc >> 8));
    for (int i = 0; i < 976; i++) w.Bit(0);
  }
  return valid;
}

bool DiskWriter_SaveSides() {
  bool ok = true;
  for (TDISK& d : DiskSides) {
    if (!d.valid || !d.modified) continue;
    if (Common_SaveFile(d.name, kFDSSideBytes, d.data)) {
      d.modified = false;
      continue;
    }
    ok = false;
    Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write disk side", d.name);
  }
  return ok;
}

namespace {

void Attach() {
  const uint8_t* image = CartImage.Data;
  uint64_t bytes = ImageSize > 0 ? static_cast<uint64_t>(ImageSize) : 0;
  const uint64_t room = image ? Rom_BytesFrom(image) : 0;
  if (bytes > room) bytes = room;
  const uint32_t size = static_cast<uint32_t>(bytes);
  uint32_t source = 0;
  static const char* const kExt[4] = {".1", ".2", ".3", ".4"};
  for (int k = 0; k < 4; k++) {
    TDISK& d = DiskSides[k];
    std::memset(d.data, 0, sizeof(d.data));
    d.name = Common_ChangeExt(FDSFile.Name, kExt[k]);
    d.modified = false;
    d.valid = image && DiskWriter_ConvertSide(image, size, source, d.data);
    FDSSides[k] = d.data;
    FDSSideModified[k] = &d.modified;
  }
  // Sides written back earlier replace the image's (a short file only its
  // length). Read aside first, so a read that fails midway leaves the side
  // as the image gave it; the file is then kept and never written over.
  static uint8_t file[kFDSSideBytes];
  for (TDISK& d : DiskSides) {
    if (!d.valid) continue;
    size_t got = 0;
    switch (Host_ReadFile(d.name, file, sizeof(file), got)) {
      case HOST_READ_MISSING:
        break;
      case HOST_READ_FAILED:
        Host_ReportFileFailure(HOST_FILE_READ, "Unable to read disk side", d.name);
        break;
      case HOST_READ_OK:
        std::memcpy(d.data, file, got);
        break;
    }
  }
}

void Detach() { DiskWriter_SaveSides(); }

}  // namespace
