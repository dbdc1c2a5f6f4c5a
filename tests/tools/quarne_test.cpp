// quarne: disk sides built here are written to files and checked through the
// program's main routine; the expected reports are spelled out in full.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/fds_image.h"
#include "tests/tools/run_tool.h"
#include "tools/quarne/fds_data.h"
#include "tools/quarne/quarne.h"

using namespace fds_image;
using namespace tools_test;

namespace {

const char kKnownReport[] =
    "Code:        001 \n"
    "Version:     0\n"
    "Maker:       ASCII\n"
    "Mastered:    20/04/1986\n"
    "Created:     31/12/1990\n"
    "\n"
    "  Disk #1  Side A\n"
    "\n"
    "|  # | ID |   Name   |   Size   |   Target    | CRC  |\n"
    "+----+----+----------+----------+-------------+------+\n"
    "|  0 | 00 | KYODAKU- |    224 B | VRAM | 2800 |  OK  |\n"
    "|  1 | 01 | MAIN     |    256 B | PRAM | 6000 | FAIL |\n"
    "|  2 | 02 |*CHR      |     16 B | CRAM | 0000 | 1234 |\n"
    "\n";

class Quarne : public ::testing::Test {
 protected:
  TToolRun Run(const std::vector<std::string>& args) { return RunTool(quarne_Main, "quarne", args); }
  TToolRun RunImage(const Bytes& image) {
    std::string path = temp_.Path("disk.fds");
    testing_support::WriteFile(path, image);
    return Run({path});
  }
  testing_support::TempFolders temp_;
};

TEST_F(Quarne, HeaderBlockFixtureGivesItsCrc) {
  const uint8_t header[16] = {0x03, 0x00, 0x00, 0x4B, 0x59, 0x4F, 0x44, 0x41,
                              0x4B, 0x55, 0x2D, 0x00, 0x28, 0xE0, 0x00, 0x02};
  quarne_LoadImage(header, sizeof(header));
  SideBase = 0;
  SidePos = 0;
  SideLimit = kFdsSideSize;
  ASSERT_TRUE(ReadFdsBlock(3, FileHeader, 15));
  EXPECT_EQ(BlockCrc, 0x7BA0);
  FdsCrcByte(0xA0);
  FdsCrcByte(0x7B);
  EXPECT_EQ(BlockCrc, 0);
  // The test's own CRC agrees, so the synthetic sides below are sound.
  EXPECT_EQ(BlockCrcOf(3, Bytes(header + 1, header + 16)), 0x7BA0);
  // A block with another code uses up its code byte only.
  SidePos = 0;
  EXPECT_FALSE(ReadFdsBlock(4, FileData, 15));
  EXPECT_EQ(SidePos, 1);
}

TEST_F(Quarne, KnownSideChecksEveryListedBlock) {
  TToolRun r = RunImage(Image({KnownSide()}));
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, kKnownReport);
  EXPECT_EQ(r.Err, "");

  // One changed byte in the license file's data fails its row.
  TSide s = KnownSide();
  s.Files[0].Data[5] ^= 1;
  std::string out = RunImage(Image({s})).Out;
  EXPECT_NE(out.find("|  0 | 00 | KYODAKU- |    224 B | VRAM | 2800 | FAIL |\n"), std::string::npos) << out;
}

TEST_F(Quarne, SideWithoutKnownRowShowsDataCrcs) {
  // Version 2 differs from the known key in one byte; side B of the same
  // disk is a row with no values.
  for (uint8_t version : {2, 0}) {
    TSide s = KnownSide();
    s.Version = version;
    s.SideNo = version == 0 ? 1 : 0;
    TToolRun r = RunImage(Image({s}));
    std::string head = version == 2 ? "Version:     2\n" : "Version:     0\n";
    std::string side = version == 2 ? "  Disk #1  Side A\n" : "  Disk #1  Side B\n";
    EXPECT_NE(r.Out.find(head), std::string::npos);
    EXPECT_NE(r.Out.find(side), std::string::npos);
    EXPECT_NE(r.Out.find("|  0 | 00 | KYODAKU- |    224 B | VRAM | 2800 | E353 |\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("|  1 | 01 | MAIN     |    256 B | PRAM | 6000 | 5DA3 |\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("|  2 | 02 |*CHR      |     16 B | CRAM | 0000 | 1234 |\n"), std::string::npos) << r.Out;
  }
}

TEST_F(Quarne, SidesWithAndWithoutFileHeader) {
  TSide a = KnownSide();
  TSide b = SecondSide();
  const std::string sideB =
      "Code:        ABCE\n"
      "Version:     0\n"
      "Maker:       Konami\n"
      "Mastered:    20/04/1986\n"
      "Created:     31/12/1990\n"
      "\n"
      "  Disk #2  Side B\n"
      "\n"
      "|  # | ID |   Name   |   Size   |   Target    | CRC  |\n"
      "+----+----+----------+----------+-------------+------+\n"
      "|  0 | 00 | BOOT     |      2 B | CRAM | 6000 | BEEF |\n"
      "\n";
  for (bool header : {false, true}) {
    SCOPED_TRACE(header ? "with file header" : "bare sides");
    EXPECT_EQ(RunImage(Image({a}, header)).Out, kKnownReport);
    EXPECT_EQ(RunImage(Image({a, b}, header)).Out, kKnownReport + sideB);
    // Four sides are walked; a fifth in the file is never read.
    TToolRun four = RunImage(Image({a, b, a, b, a}, header));
    EXPECT_EQ(four.Out, kKnownReport + sideB + kKnownReport + sideB);
  }
  // The header alone or an empty file: no side, an error (tests/tools/wrong_input_test.cpp).
}

TEST_F(Quarne, WalkEndsWhereTheBlocksStop) {
  // No file-amount block: the disk information, then nothing, not even the
  // good side after it.
  Bytes image = Image({KnownSide(), KnownSide()});
  image[56] = 0x03;
  EXPECT_EQ(RunImage(image).Out,
            "Code:        001 \nVersion:     0\nMaker:       ASCII\nMastered:    20/04/1986\n"
            "Created:     31/12/1990\n\n");

  // Maker $FF is not a disk side.
  TSide s = KnownSide();
  s.Maker = 0xFF;
  EXPECT_EQ(RunImage(Image({s})).Out, "");

  // An image shorter than one side: what is there is walked, the rest is 0.
  Bytes shortImage = SideBlocks(KnownSide());
  EXPECT_EQ(RunImage(shortImage).Out, kKnownReport);
  shortImage.resize(shortImage.size() - 10);  // cuts the last file's data
  TToolRun cutRun = RunImage(shortImage);
  Bytes cut = File(2, "CHR     ", 0x0000, 1, 16, 0x1234).Data;
  std::fill(cut.end() - 10, cut.end(), 0);
  char cell[8];
  std::snprintf(cell, sizeof(cell), "%04X", BlockCrcOf(4, cut));
  EXPECT_NE(cutRun.Out.find(std::string("|  2 | 02 |*CHR      |     16 B | CRAM | 0000 | ") + cell + " |\n"),
            std::string::npos) << cutRun.Out;
  EXPECT_EQ(cutRun.Code, 1);  // and said (CutShortFilesAreReported)
}

// A file that ends inside a side's blocks is reported as cut short, after
// the report of what could be read; one that ends between blocks is not.
TEST_F(Quarne, CutShortFilesAreReported) {
  // Side 1's blocks: disk information 0-55, file amount 56-57, then for
  // each file its header (16 bytes) and data: file 0 at 58 and 74-298,
  // file 1 at 299 and 315-571, file 2 at 572 and 588-604.
  const Bytes side = SideBlocks(KnownSide());
  ASSERT_EQ(side.size(), 605u);
  Bytes twoSides = Image({KnownSide()});
  TSide b = KnownSide();
  b.SideNo = 1;
  Bytes sideB = SideBlocks(b);
  twoSides.insert(twoSides.end(), sideB.begin(), sideB.end() - 100);
  struct {
    const char* Where;
    Bytes Image;
    int Side;  // the side named, 0 for a file that is whole
  } rows[] = {
      {"inside the disk information", Bytes(side.begin(), side.begin() + 20), 1},
      {"before the file amount", Bytes(side.begin(), side.begin() + 56), 1},
      {"after the file amount", Bytes(side.begin(), side.begin() + 58), 0},
      {"inside a file header", Bytes(side.begin(), side.begin() + 60), 1},
      {"before a file's data", Bytes(side.begin(), side.begin() + 74), 1},
      {"after a file's data", Bytes(side.begin(), side.begin() + 299), 0},
      {"inside the last file's data", Bytes(side.begin(), side.begin() + 600), 1},
      {"after the last file", side, 0},
      {"inside the second side", twoSides, 2},
  };
  const std::string path = temp_.Path("disk.fds");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Where);
    TToolRun r = RunImage(row.Image);
    EXPECT_NE(r.Out.find("Code:        001 \nVersion:"), std::string::npos) << r.Out;
    if (row.Side) {
      const std::string side = std::to_string(row.Side);
      EXPECT_EQ(r.Err, "ERROR: " + path + " is cut short: the file ends inside side " + side + "\n");
      EXPECT_EQ(r.Code, 1);
    } else {
      EXPECT_EQ(r.Err, "");
      EXPECT_EQ(r.Code, 0);
    }
  }
}

TEST_F(Quarne, FileRunningPastTheSideEnd) {
  // The last file of side 1 claims $4000 bytes with $FF left on the side:
  // the missing bytes read as 0, never as side 2's bytes, and side 2 is
  // still read from its own start.
  TSide first = KnownSide();
  first.Version = 2;
  first.Files.resize(1);
  size_t used = SideBlocks(first).size();
  size_t dataAt = 0x10000 - 0xFF;  // where the long file's data starts
  size_t fillSize = dataAt - 1 - 16 - used - 16 - 1;
  first.Files.push_back(File(1, "FILL    ", 0x6000, 0, fillSize, 0x1111));
  Bytes side1 = SideBlocks(first);
  TFile longFile{2, 2, "LONG    ", 0x6000, 0, Bytes()};
  Bytes h = FileHeaderBody(longFile);
  h[12] = 0x00;
  h[13] = 0x40;
  side1.push_back(0x03);
  side1.insert(side1.end(), h.begin(), h.end());
  side1.push_back(0x04);
  ASSERT_EQ(side1.size(), dataAt);
  side1.resize(0x10000, 0x11);

  TSide second = KnownSide();
  second.SideNo = 1;
  Bytes image = side1;
  Bytes s2 = SideBlocks(second);
  s2.resize(0x10000, 0);
  image.insert(image.end(), s2.begin(), s2.end());

  Bytes seen(0x4000, 0);
  std::fill(seen.begin(), seen.begin() + 0xFF, 0x11);
  char row[80];
  std::snprintf(row, sizeof(row), "|  2 | 02 |*LONG     |  16384 B | PRAM | 6000 | %04X |\n", BlockCrcOf(4, seen));
  std::string out = RunImage(image).Out;
  EXPECT_NE(out.find("| FILL     |"), std::string::npos) << out;
  EXPECT_NE(out.find(row), std::string::npos) << out;
  EXPECT_NE(out.find("  Disk #1  Side B\n"), std::string::npos) << out;

  // The same side as the file's last: the file is whole, the block only
  // runs past its side's end.
  const TToolRun last = RunImage(side1);
  EXPECT_NE(last.Out.find(row), std::string::npos) << last.Out;
  EXPECT_EQ(last.Err, "");
  EXPECT_EQ(last.Code, 0);
}

TEST_F(Quarne, DiskInformationTexts) {
  struct {
    uint8_t Year, Day;
    const char* Text;
  } dates[] = {{0x61, 0x01, "Mastered:    01/04/1986\n"}, {0x02, 0x1A, "Mastered:    20/04/1990\n"},
               {0x60, 0x31, "Mastered:    31/04/1985\n"}, {0x59, 0x09, "Mastered:    09/04/2047\n"}};
  for (auto d : dates) {
    TSide s = KnownSide();
    s.Mastered[0] = d.Year;
    s.Mastered[2] = d.Day;
    std::string out = RunImage(Image({s})).Out;
    EXPECT_NE(out.find(d.Text), std::string::npos) << out;
  }
  struct {
    uint8_t Code;
    const char* Name;
  } makers[] = {{0xCA, "Konami"}, {0xA4, "Konami"}, {0xC3, "SQUARE"}, {0x02, "02"},
                {0x00, "-"},      {0xEB, "Atlus"},  {0xFF, "FF"}};
  TShortStr name;
  for (auto m : makers) {
    FdsMakerName(m.Code, name);
    EXPECT_EQ(name.Str(), m.Name) << int(m.Code);
  }
  // The game code ends before its first zero byte.
  TSide s = KnownSide();
  s.Code = "AB\0E";
  EXPECT_NE(RunImage(Image({s})).Out.find("Code:        AB\nVersion:"), std::string::npos);
}

TEST_F(Quarne, ExpectedValuesAreUsedInOrderAcrossTheSide) {
  // With the list of four values spent after two files, a third and fourth
  // file show CRCs; a header that matches but whose data does not fails.
  TSide s = KnownSide();
  s.Files[1].Data[0] ^= 0xFF;  // data no longer $5DA3
  s.Files.push_back(File(3, "MORE    ", 0x0000, 1, 4, 0x0042));
  s.Amount = 4;
  std::string out = RunImage(Image({s})).Out;
  EXPECT_NE(out.find("|  1 | 01 | MAIN     |    256 B | PRAM | 6000 | FAIL |\n"), std::string::npos) << out;
  EXPECT_NE(out.find("|  2 | 02 | CHR      |     16 B | CRAM | 0000 | 1234 |\n"), std::string::npos) << out;
  EXPECT_NE(out.find("|  3 | 03 | MORE     |      4 B | CRAM | 0000 | 0042 |\n"), std::string::npos) << out;
}

TEST_F(Quarne, KnownDiskTableRows) {
  ASSERT_GE(KnownDiskCount, 2);
  EXPECT_EQ(KnownDisks[0].CrcCount, 4u);
  EXPECT_EQ(KnownDisks[0].CrcList[0], 0x7BA0);
  EXPECT_EQ(KnownDisks[1].CrcCount, 0u);
  const uint8_t sideB[8] = {0xB1, 0x30, 0x30, 0x31, 0x20, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(KnownDiskKeys[1], sideB, 8), 0);
  for (int i = 0; i < KnownDiskCount; i++)
    for (int j = i + 1; j < KnownDiskCount; j++) EXPECT_NE(std::memcmp(KnownDiskKeys[i], KnownDiskKeys[j], 8), 0);
}

}  // namespace
