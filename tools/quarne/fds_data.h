// FDS_DATA: the known disk sides whose file blocks quarne checks, and the
// maker names of the disk-information report. Both tables are constant.
#pragma once

#include <cstdint>

#include "frame/common.h"

// One known disk side: the reference dump it comes from and the expected CRC
// of each of its file blocks in disk order (header block, then data block,
// file after file). The checker reads only CrcList and CrcCount.
struct TKnownDisk {
  const char16_t* DumpName;
  uint8_t FileCount;  // as recorded with the dump
  const uint16_t* CrcList;
  uint32_t CrcCount;
};

// The eight disk-information bytes after "*NINTENDO-HVC*" of each row: maker
// code, game code letters, game type, version, side number, disk number.
extern const uint8_t KnownDiskKeys[][8];
extern const TKnownDisk KnownDisks[];
extern const int KnownDiskCount;

// The maker's name, or the code as two upper-case hexadecimal digits.
void FdsMakerName(uint8_t code, TShortStr& out);
