// The header report the loader writes to the log, line by line.
#include <cstring>
#include <string>
#include <vector>

#include "frame/common.h"
#include "frame/log.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

using HeaderReport = LoaderTest;

// The report's lines as the terminal receives them: the blank line before
// each block arrives as the text CR LF ahead of the block's first line.
std::vector<std::pair<uint8_t, std::string>> ReportLines(const testing_support::LogCapture& log) {
  // Takes every line after the first one whose text starts with `loading "`. That line and any
  // later loading lines are left out, and a log without one gives an empty list.
  std::vector<std::pair<uint8_t, std::string>> out;
  bool started = false;
  for (const auto& line : log.Lines()) {
    if (line.second.rfind("loading \"", 0) == 0) {
      started = true;
      continue;
    }
    if (started) out.push_back(line);
  }
  return out;
}

TEST_F(HeaderReport, SuperFamicom) {
  SFCImage image;
  image.CartType = 0x02;
  image.RAMSize = 0x03;
  image.Version = 1;
  // CartType 2 gives the ROM / RAM / Battery line, RAMSize 3 gives 64K Bit, and Version 1 is the
  // ROM version.
  Load("game.sfc", image.Build());

  // The builder puts the header at file offset 0x7FB0, and the dump labels it 00FFB0. In the third
  // row the sixth 20 is the map mode, followed by 02 0A 03 01 33 01, the complement CB ED
  // (~0x1234, low byte first) and the checksum 34 12.
  std::vector<std::pair<uint8_t, std::string>> expected = {
      {7, "\r\n00FFB0: 30 31 41 54 53 45 00 00 00 00 00 00 00 00 00 00  01ATSE.........."},
      {7, "00FFC0: 54 45 53 54 20 43 41 52 54 52 49 44 47 45 20 20  TEST CARTRIDGE  "},
      {7, "00FFD0: 20 20 20 20 20 20 02 0A 03 01 33 01 CB ED 34 12        ....3...4."},
      {15, "\r\n------------------- Internal Header -------------------"},
      {15, "      Game Title: TEST CARTRIDGE       "},
      {15, "        Map Mode: 20"},
      {15, "  Cartridge Type: ROM / RAM / Battery"},
      {15, "        ROM Size: 8M Bit"},
      {15, "        RAM Size: 64K Bit"},
      {15, "Destination Code: SNS"},
      {15, "        Licensee: Nintendo"},
      {15, "     ROM Version: 1"},
      {15, "Complement Check: EDCB"},
      {15, "       Check Sum: 1234"},
  };
  EXPECT_EQ(ReportLines(log), expected);
}

TEST_F(HeaderReport, OldStyleHeaderReadsItsMakerByte) {
  SFCImage image;
  image.OldMaker = 0xC3;
  image.Destination = 4;
  Load("old.sfc", image.Build());
  // An old maker byte other than the builder's 0x33 names the licensee by itself, and an unknown
  // destination prints as two hex digits.
  EXPECT_TRUE(log.Contains("        Licensee: SQUARE"));
  EXPECT_TRUE(log.Contains("Destination Code: 04"));
}

TEST_F(HeaderReport, GameBoy) {
  Load("game.gb", GameBoyImage(0x8000, 0x13, 0x01, 0x03));
  std::string title("      Game Title: GBTEST");
  // With licensee 0x33 the title field is 16 bytes, so the ten NULs after GBTEST are printed as
  // they are. The dump starts at 0x130, so the last four logo bytes lead its first row.
  title.append(10, '\0');
  // The machine's power-on comes first: no "dmg/boot.rom" in the program
  // folder, so the post-boot state.
  std::vector<std::pair<uint8_t, std::string>> expected = {
      {12, "file not found: " + Common_DataFile("dmg/boot.rom")},
      {14, "No boot ROM: the machine starts in the post-boot state at $0100."},
      {7, "\r\n000130: BB B9 33 3E 47 42 54 45 53 54 00 00 00 00 00 00  ..3>GBTEST......"},
      {7, "000140: 00 00 00 00 30 31 00 13 01 03 01 33 02 5A BE EF  ....01.....3.Z.."},
      {15, "\r\n------------------- Internal Header -------------------"},
      {15, title},
      {15, "  Cartridge Type: ROM / MBC3 / RAM / Battery"},
      {15, "        ROM Size: 512K Bit"},
      {15, "        RAM Size: 256K Bit"},
      {15, "Destination Code: World"},
      {15, "        Licensee: Nintendo"},
      {15, "     ROM Version: 2"},
      {15, "Complement Check: 5A"},
      {15, "       Check Sum: BEEF"},
  };
  EXPECT_EQ(ReportLines(log), expected);
}

TEST_F(HeaderReport, GameBoyAdvance) {
  Load("game.gba", GameBoyAdvanceImage(0x400));
  auto lines = ReportLines(log);
  // Two dump rows from 0xA0, the banner, then the title, version and maker lines.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].second,
            "\r\n0000A0: 41 47 42 54 45 53 54 54 49 54 4C 45 41 54 53 45  AGBTESTTITLEATSE");
  EXPECT_EQ(lines[2], (std::pair<uint8_t, std::string>{15, "\r\n------------------- Internal Header -------------------"}));
  EXPECT_EQ(lines[3].second, "      Game Title: AGBTESTTITLE");
  // Joins the game code with the version byte 3 at 0xBC.
  EXPECT_EQ(lines[4].second, "Mask ROM Version: AGB-ATSE-3");
  EXPECT_EQ(lines[5].second, "      Maker Code: Nintendo");
}

// A machine without a header report: after the loading line only what its
// power-on says (no "sms/boot.rom" in the program folder).
TEST_F(HeaderReport, MasterSystemPrintsNoHeader) {
  Load("game.sms", Bytes(4096, 0));
  const std::vector<std::pair<uint8_t, std::string>> expected = {
      {14, "No boot ROM: the cartridge starts at $0000 with the work RAM on ($AB at port $3E)."},
  };
  EXPECT_EQ(ReportLines(log), expected);
}

TEST_F(HeaderReport, DumpRowShowsPrintableCharacters) {
  uint8_t data[32];
  for (int i = 0; i < 32; i++) data[i] = static_cast<uint8_t>(0x70 + i);
  TShortStr row;
  // Prints base plus offset as six hex digits, then the 16 bytes at data plus offset. 0x12340 + 16
  // gives 012350, and 0x80 to 0x8F all show as dots.
  GamePak_DumpRow(data, 0x12340, 16, row);
  EXPECT_EQ(row.Str(), "012350: 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F  ................");
  GamePak_DumpRow(data, 0, 0, row);
  // In this row only 0x7F is not shown as itself.
  EXPECT_EQ(row.Str(), "000000: 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F  pqrstuvwxyz{|}~.");
}

}  // namespace

namespace {

// The NINA report: the 48 header bytes, then the labelled texts of the NES
// header formatters.
TEST_F(HeaderReport, NINAExternalHeader) {
  // 56 bytes come ahead of the 32 KB and 8 KB blocks that byte 8 + 39 declares.
  Bytes image(56 + 32768 + 8192, 0);
  std::memcpy(image.data(), "NINA", 4);
  std::memcpy(image.data() + 8, "NINA TITLE", 10);
  image[8 + 39] = 0x35;  // 32 KB PRG, 8 KB CHR
  image[8 + 41] = 0x02;  // a PAL region
  image[8 + 42] = '3';   // mask ROM versions present
  Load("game.unf", image);
  EXPECT_TRUE(PALMode);
  auto lines = ReportLines(log);
  // Three dump rows cover the 48 header bytes and the banner comes fourth, followed by ten
  // labelled lines. Index 9 is the video standard, and 11 and 12 are the two mask ROM lines.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0].second.substr(0, 11), "\r\n000000: 4");
  EXPECT_EQ(lines[2].second.substr(0, 8), "000020: ");
  EXPECT_EQ(lines[3], (std::pair<uint8_t, std::string>{15, "\r\n------------------- External Header -------------------"}));
  const char* labels[] = {"      Game Title: ", "  Cartridge Type: ", "        ROM Size: ",
                          "        RAM Size: ", "    VRAM Control: ", "  Video Standard: ",
                          "    Manufacturer: ", "Mask ROM Version: ", "Mask ROM Version: ",
                          "       Check Sum: "};
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(lines[4 + i].second.substr(0, 18), labels[i]) << i;
    EXPECT_EQ(lines[4 + i].first, 15);
  }
  EXPECT_EQ(lines[9].second, "  Video Standard: PAL");
  EXPECT_EQ(lines[11].second.substr(lines[11].second.size() - 4), " PRG");
  EXPECT_EQ(lines[12].second.substr(lines[12].second.size() - 4), " CHR");
}

}  // namespace
