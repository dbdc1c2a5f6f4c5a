// The disk writer ("Disk Writer"): turns each side of a loaded disk image
// into the cell stream the drive reads and writes, reads the side files
// back at attach and writes every modified side back at detach.
//
// Side layout in data bits (two cells each): a lead-in of 14,400 bits 0;
// then for every block of the image a start bit 1, the type byte, the block,
// the CRC (low, high) and a gap of 976 bits 0. Block lengths: type 1 55,
// type 2 1, type 3 15 (remembered as the file header), type 4 the length at
// bytes 12-13 of the last file header; any other type, or a type-4 block of
// length 0, ends the side. Every source read stays inside the loaded image,
// and a side that would run past its last cell stops there.
#pragma once

#include <cstdint>
#include <string>

#include "frame/chip.h"
#include "nes/nes_fds.h"

struct TDISK {
  std::string name;  // the side file: the image's name with ".1" .. ".4"
  bool valid;        // the side was found in the image
  bool modified;     // the drive stored a cell since the attach
  uint8_t data[kFDSSideBytes];
};

extern TDISK DiskSides[4];
extern TChipRecord DiskWriterChip;  // "Disk Writer"

// Converts the next side starting at byte `source` of the image (of `size`
// bytes) into `side`; returns whether the side's disk information block was
// found and advances source past what was read.
bool DiskWriter_ConvertSide(const uint8_t* image, uint32_t size, uint32_t& source, uint8_t* side);
// Writes every valid, modified side to its file (through a temporary name).
// False when one could not be written (reported by the file layer); the
// previous file stays. A side file that could not be read at attach is kept
// and never written over.
bool DiskWriter_SaveSides();
