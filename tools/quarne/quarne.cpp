/*
 * Loads a disk image into a fixed buffer and walks each of up to four 64 KiB sides as a chain of
 * blocks: disk information (code 1), file amount (2), then pairs of file header (3) and file data
 * (4) until one fails to match. Every byte read passes through FdsNextByte, which feeds the shared
 * BlockCrc register that ReadFdsBlock clears at each block's start. When the side's key is in the
 * known-disk table, FdsCheckBlock feeds the expected CRC after each file block, and a register
 * left at 0 counts as a match. All state lives in globals, so each print must follow the read it
 * reports.
 */
#include "tools/quarne/quarne.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/common.h"
#include "platform/host_file.h"
#include "tools/quarne/fds_data.h"

uint8_t ImageBuffer[kFdsImageSize];
uint32_t ImageLength;
uint32_t SideBase;
int32_t SidePos;
int32_t SideLimit;
uint16_t BlockCrc;

uint8_t DiskInfo[55];
uint8_t FileAmount;
uint8_t FileHeader[15];
// Sized to hold any length the header's 16-bit size field can give (at most 65535).
uint8_t FileData[65541];

const uint16_t* ExpectedList;
uint32_t ExpectedCount;
uint32_t BlocksChecked;
bool CheckActive;
bool HeaderFailed;
int CutSide;

namespace {

const char kDiskMark[14] = {'*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};
const uint8_t kFileHeaderMark[4] = {'F', 'D', 'S', 0x1A};

void PutLine(FILE* out, const TShortStr& line) {
  std::fwrite(line.Chars, 1, line.Len, out);
  std::fputc('\n', out);
}

// Packed decimal, e.g. $59 gives 5*10+9 = 59.
uint8_t FromBCD(uint8_t value) { return static_cast<uint8_t>((value >> 4) * 10 + (value & 0x0F)); }

// Two characters, tens then units; a BCD byte with digits above 9 gives
// characters past '9', as it stands.
void AppendTwoDigits(TShortStr& text, uint8_t value) {
  Common_PStrAppendChar(text, static_cast<char>('0' + value / 10));
  Common_PStrAppendChar(text, static_cast<char>('0' + value % 10));
}

// dd/mm/yyyy from three BCD bytes: year of the era, month, day. Era years
// from 60 on count from 1925, those below 60 from 1988.
void AppendDate(TShortStr& text, const uint8_t* date) {
  AppendTwoDigits(text, FromBCD(date[2]));
  Common_PStrAppendChar(text, '/');
  AppendTwoDigits(text, FromBCD(date[1]));
  Common_PStrAppendChar(text, '/');
  int32_t year = FromBCD(date[0]);
  // Era 61 prints 1986 (61+1925); era 02 prints 1990 (2+63+1925).
  if (year < 60) year += 63;
  Common_PStrAppendDecimal(text, year + 1925);
}

// value's text right-aligned in a field of width (longer text is not cut).
void AppendRightAligned(TShortStr& text, const TShortStr& value, int width) {
  for (int i = value.Len; i < width; i++) Common_PStrAppendChar(text, ' ');
  Common_PStrAppend(text, value);
}

}  // namespace

// Reflected CRC step with polynomial $8408; FdsCrcByte feeds bits lowest first.
void FdsCrcBit(uint32_t bit) {
  uint32_t t = BlockCrc ^ (bit & 1);
  BlockCrc = static_cast<uint16_t>(t >> 1);
  if (t & 1) BlockCrc ^= 0x8408;
}

void FdsCrcByte(uint8_t value) {
  for (int i = 0; i < 8; i++) FdsCrcBit(value >> i);
}

uint8_t FdsNextByte() {
  uint8_t v = 0;
  // A position outside [0, SideLimit) reads 0 but still advances and enters the CRC, so a block
  // running past the side's end is padded with zeros.
  if (SidePos >= 0 && SidePos < SideLimit) v = ImageBuffer[SideBase + static_cast<uint32_t>(SidePos)];
  SidePos++;
  FdsCrcByte(v);
  return v;
}

bool ReadFdsBlock(uint8_t code, uint8_t* dest, uint32_t length) {
  BlockCrc = 0;
  FdsCrcByte(0x80);
  const int32_t at = SidePos;
  const bool matched = FdsNextByte() == code;
  if (matched)
    for (uint32_t i = 0; i < length; i++) dest[i] = FdsNextByte();
  // The bytes the block needed from the file: its code byte too when the
  // block before announced it (the file amount, a file's data); bytes past
  // the side's end are not the file's.
  const int32_t from = code == 2 || code == 4 ? at : at + 1;
  const int32_t to = std::min(SidePos, SideLimit);
  // Needs at least one byte the file had to supply, and the last of them past ImageLength. Only
  // the first such side is kept: a cut in side index 1 (SideBase $10000) gives CutSide 2.
  if (to > from && SideBase + static_cast<uint32_t>(to) > ImageLength && !CutSide)
    CutSide = static_cast<int>(SideBase / kFdsSideSize) + 1;
  return matched;
}

void FdsCheckBlock() {
  CheckActive = false;
  // Each header block and each data block takes the next entry, in order; past the list's end the
  // register is shown raw.
  if (ExpectedList && BlocksChecked < ExpectedCount) {
    uint16_t expected = ExpectedList[BlocksChecked];
    FdsCrcByte(static_cast<uint8_t>(expected));
    FdsCrcByte(static_cast<uint8_t>(expected >> 8));
    CheckActive = true;
  }
  BlocksChecked++;
}

void FdsFindKnownDisk() {
  ExpectedList = nullptr;
  ExpectedCount = 0;
  BlocksChecked = 0;
  for (int i = 0; i < KnownDiskCount; i++) {
    // No break: when several rows share a key, the last one wins.
    if (Common_CompareBytes(KnownDiskKeys[i], DiskInfo + 14, 8) == 0) {
      // A row without values still matches: its sides show their CRCs.
      ExpectedList = KnownDisks[i].CrcList;
      // A null list gives count 0, so CheckActive never turns on for that side.
      ExpectedCount = KnownDisks[i].CrcList ? KnownDisks[i].CrcCount : 0;
    }
  }
}

// A maker byte of $FF is refused even when the mark matches.
bool FdsIsDiskInfo() { return Common_CompareBytes(DiskInfo, kDiskMark, 14) == 0 && DiskInfo[14] != 0xFF; }

void FdsPrintDiskInfo(FILE* out) {
  TShortStr line("Code:        ");
  size_t n = 0;
  while (n < 4 && DiskInfo[15 + n] != 0) n++;
  Common_PStrAppendBuffer(line, DiskInfo + 15, n);
  PutLine(out, line);

  line = TShortStr("Version:     ");
  Common_PStrAppendDecimal(line, DiskInfo[19]);
  PutLine(out, line);

  TShortStr maker;
  FdsMakerName(DiskInfo[14], maker);
  line = TShortStr("Maker:       ");
  Common_PStrAppend(line, maker);
  PutLine(out, line);

  line = TShortStr("Mastered:    ");
  AppendDate(line, DiskInfo + 30);
  PutLine(out, line);

  line = TShortStr("Created:     ");
  AppendDate(line, DiskInfo + 43);
  PutLine(out, line);

  PutLine(out, TShortStr());
}

void FdsPrintSideHead(FILE* out) {
  TShortStr line("  Disk #");
  // Both numbers are stored from zero: disk 0 prints '1', side 0 prints 'A'.
  Common_PStrAppendChar(line, static_cast<char>(DiskInfo[21] + '1'));
  Common_PStrAppend(line, "  Side ");
  Common_PStrAppendChar(line, static_cast<char>(DiskInfo[20] + 'A'));
  PutLine(out, line);
  PutLine(out, TShortStr());
  PutLine(out, TShortStr("|  # | ID |   Name   |   Size   |   Target    | CRC  |"));
  PutLine(out, TShortStr("+----+----+----------+----------+-------------+------+"));
}

void FdsPrintFileRow(FILE* out) {
  TShortStr line("| ");
  TShortStr value;
  Common_PStrAppendDecimal(value, FileHeader[0]);
  AppendRightAligned(line, value, 2);
  Common_PStrAppend(line, " | ");
  Common_PStrAppendHexByteU(line, FileHeader[1]);
  Common_PStrAppend(line, " |");
  // Marks files numbered at or beyond the side's file amount.
  Common_PStrAppendChar(line, FileHeader[0] >= FileAmount ? '*' : ' ');
  Common_PStrAppendBuffer(line, FileHeader + 2, 8);
  Common_PStrAppend(line, " | ");
  value = TShortStr();
  Common_PStrAppendDecimal(value, Common_GetLE16(FileHeader + 12));
  Common_PStrAppend(value, " B");
  AppendRightAligned(line, value, 8);
  Common_PStrAppend(line, " | ");
  // 0 is PRAM, 2 is VRAM, any other value CRAM.
  Common_PStrAppend(line, FileHeader[14] == 0 ? "PRAM" : FileHeader[14] == 2 ? "VRAM" : "CRAM");
  Common_PStrAppend(line, " | ");
  Common_PStrHexWordU(Common_GetLE16(FileHeader + 10), value);
  Common_PStrAppend(line, value);
  Common_PStrAppend(line, " | ");
  if (!CheckActive) {
    Common_PStrHexWordU(BlockCrc, value);
    Common_PStrAppend(line, value);
  } else {
    // Either failing block of the pair fails the row: the header's result was saved in
    // HeaderFailed before the data block cleared the register.
    Common_PStrAppend(line, HeaderFailed || BlockCrc != 0 ? "FAIL" : " OK ");
  }
  Common_PStrAppend(line, " |");
  PutLine(out, line);
}

void quarne_LoadImage(const uint8_t* data, size_t size) {
  Common_FillBytes(ImageBuffer, 0, sizeof(ImageBuffer));
  // The header is skipped only when its mark is present; without it the data is taken as bare
  // sides.
  if (size >= kFdsFileHeaderSize && Common_CompareBytes(data, kFileHeaderMark, 4) == 0) {
    data += kFdsFileHeaderSize;
    size -= kFdsFileHeaderSize;
  }
  // Anything past four sides is dropped.
  if (size > sizeof(ImageBuffer)) size = sizeof(ImageBuffer);
  if (size) Common_MoveBytes(ImageBuffer, data, size);
  ImageLength = static_cast<uint32_t>(size);
}

int quarne_WalkSides(FILE* out) {
  CutSide = 0;
  int side = 0;
  for (; side < kFdsSideCount; side++) {
    SideBase = static_cast<uint32_t>(side) * kFdsSideSize;
    SidePos = 0;
    SideLimit = kFdsSideSize;
    // Returns the count of sides already printed; a side without disk information ends the walk.
    if (!ReadFdsBlock(1, DiskInfo, sizeof(DiskInfo)) || !FdsIsDiskInfo()) return side;
    FdsPrintDiskInfo(out);
    // The disk information was found and printed, so this side counts.
    if (!ReadFdsBlock(2, &FileAmount, 1)) return side + 1;
    FdsPrintSideHead(out);
    FdsFindKnownDisk();
    for (;;) {
      // The file amount does not bound the loop; it ends at the first block whose code byte does
      // not match.
      if (!ReadFdsBlock(3, FileHeader, sizeof(FileHeader))) break;
      FdsCheckBlock();
      // Taken now, because the data block's read clears BlockCrc.
      HeaderFailed = CheckActive && BlockCrc != 0;
      // The data length comes from header bytes 12-13, little-endian.
      if (!ReadFdsBlock(4, FileData, Common_GetLE16(FileHeader + 12))) break;
      FdsCheckBlock();
      FdsPrintFileRow(out);
    }
    PutLine(out, TShortStr());
  }
  return side;
}

int quarne_Main(int argc, const char* const* argv, FILE* out, FILE* err) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kQuarneSyntax, out);
    return 0;
  }
  if (argc != 2) {
    std::fputs(kQuarneSyntax, err);
    return 2;
  }
  const char* name = argv[1];
  // The sides and, in front of them, a possible file header. Anything but a
  // regular file that can be read (a folder, a pipe) is refused at once.
  std::vector<uint8_t> file(kFdsFileHeaderSize + kFdsImageSize);
  size_t size = 0;
  if (Host_ReadFile(name, file.data(), file.size(), size) != HOST_READ_OK) {
    std::fprintf(err, "ERROR: Could not open file for input: %s (%s)\n", name,
                 Host_FileErrorText(Host_LastFileError()).c_str());
    return 1;
  }
  quarne_LoadImage(file.data(), size);
  const int sides = quarne_WalkSides(out);
  // Checked before the side count, so a cut file reports the cut even when sides were found; the
  // flush puts the partial report ahead of the error.
  if (CutSide) {
    std::fflush(out);
    std::fprintf(err, "ERROR: %s is cut short: the file ends inside side %d\n", name, CutSide);
    return 1;
  }
  if (sides == 0) {
    std::fprintf(err, "ERROR: %s is not a Famicom Disk System image (%s)\n", name,
                 size == 0 ? "the file is empty" : "its first side holds no disk information block");
    return 1;
  }
  return 0;
}
