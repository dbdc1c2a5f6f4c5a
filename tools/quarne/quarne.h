// quarne: walks the sides of a Famicom Disk System image, prints each side's
// disk information and one row per file, and checks the CRC of every file
// block against the known-disk table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int32_t kFdsSideSize = 0x10000;
constexpr int kFdsSideCount = 4;
constexpr size_t kFdsImageSize = 0x40000;
// Many images start with a 16-byte header: "FDS", $1A, the side count and
// zeros. The sides follow it.
constexpr size_t kFdsFileHeaderSize = 16;

extern uint8_t ImageBuffer[kFdsImageSize];
// How many bytes of ImageBuffer came from the file; the rest reads as 0.
extern uint32_t ImageLength;
// The side cursor: where the side starts in ImageBuffer, the read position
// within it and the side's length. Reads at or past the limit give 0.
extern uint32_t SideBase;
extern int32_t SidePos;
extern int32_t SideLimit;
// CRC register of the block being read.
extern uint16_t BlockCrc;

extern uint8_t DiskInfo[55];
extern uint8_t FileAmount;
extern uint8_t FileHeader[15];
extern uint8_t FileData[65541];

// Check state of the current side.
extern const uint16_t* ExpectedList;
extern uint32_t ExpectedCount;
extern uint32_t BlocksChecked;
extern bool CheckActive;
extern bool HeaderFailed;
// The first side (1-4) on which the walk needed bytes past the end of the
// file, 0 while none: a block whose bytes were not all there, or the file
// amount or a file's data missing after the block that announces it.
extern int CutSide;

// Starts a block: clears the register, feeds $80 and the code byte; reads
// length bytes into dest only when the code byte matched. Notes in CutSide
// a block the file ends inside.
bool ReadFdsBlock(uint8_t code, uint8_t* dest, uint32_t length);
uint8_t FdsNextByte();
void FdsCrcByte(uint8_t value);
void FdsCrcBit(uint32_t bit);
// After a file block: feeds the next expected CRC, when there is one.
void FdsCheckBlock();
// Looks the side's disk key up in the known-disk table.
void FdsFindKnownDisk();
bool FdsIsDiskInfo();
void FdsPrintDiskInfo(FILE* out);
void FdsPrintSideHead(FILE* out);
void FdsPrintFileRow(FILE* out);

// Fills ImageBuffer from the first bytes of an image file: zeros, then the
// sides, which start after the 16-byte file header when there is one.
void quarne_LoadImage(const uint8_t* data, size_t size);
// Walks the sides of ImageBuffer and prints the report; returns the number
// of sides whose disk information it found (0: not a disk image). CutSide
// says afterwards whether the file ended inside a side.
int quarne_WalkSides(FILE* out);
// The usage line, which --help prints.
constexpr char kQuarneSyntax[] = "SYNTAX: quarne source.fds\n";
// The program: argv[1] names the image. The report goes to out, errors
// (each naming the file) to err; returns the exit code: 0 for a disk image,
// 1 for a file that cannot be read, is not a disk image or is cut short
// (its report is printed as far as the walk went), 2 for a wrong command
// line.
int quarne_Main(int argc, const char* const* argv, FILE* out, FILE* err);
