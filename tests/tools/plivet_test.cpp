// plivet: Game Boy images built here are placed in a temporary folder and
// scanned through the program's main routine; the reports are spelled out.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/header.h"
#include "systems/gb/dmg_header.h"
#include "tests/support/test_support.h"
#include "tests/tools/run_tool.h"
#include "tools/plivet/plivet.h"

using namespace tools_test;
using Bytes = std::vector<uint8_t>;

namespace {

// A 32 KB image: logo, a 16-character title, MBC3 with RAM and battery,
// 1M bit of ROM, 256K bit of RAM, new licensee "01", global checksum $1234.
Bytes GameBoyImage(const char* title = "PLIVET TEST CART") {
  // The image starts all zeros, so every header byte not set below stays 0, including any title
  // bytes after a title shorter than 16 characters.
  Bytes b(0x8000, 0);
  std::memcpy(&b[0x104], DMGLogo, sizeof(DMGLogo));
  std::memcpy(&b[0x134], title, std::strlen(title));
  // These two characters are the new licensee code; they are read as one only because $14B holds
  // $33, as OldAndNewLicenseeCodes shows.
  b[0x144] = '0';
  b[0x145] = '1';
  b[0x147] = 0x13;
  b[0x148] = 0x02;
  b[0x149] = 0x03;
  b[0x14A] = 0x01;
  b[0x14B] = 0x33;
  b[0x14C] = 2;
  b[0x14D] = 0x5A;
  // The global checksum is stored high byte first: $12 at $14E and $34 at $14F make the report's
  // "1234". The complement byte $5A is not worked out from the header, and the report prints it as
  // it is stored.
  b[0x14E] = 0x12;
  b[0x14F] = 0x34;
  return b;
}

// The expected output for one image: its name, a blank line, the header section and a closing
// blank line. Tests join several of these to match a run over more than one file.
std::string Report(const std::string& name, const std::string& title = "PLIVET TEST CART",
                   const std::string& licensee = "Nintendo") {
  return name +
         "\n"
         "\n"
         "------------------- Internal Header -------------------\n"
         "      Game Title: " + title + "\n"
         "  Cartridge Type: ROM / MBC3 / RAM / Battery\n"
         "        ROM Size: 1M Bit\n"
         "        RAM Size: 256K Bit\n"
         "Destination Code: World\n"
         "        Licensee: " + licensee + "\n"
         "Mask ROM Version: 2\n"
         "Complement Check: 5A\n"
         "       Check Sum: 1234\n"
         "\n";
}

class Plivet : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    oldFolder_ = cwd;
    ASSERT_EQ(chdir(temp_.Root().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(oldFolder_.c_str()), 0); }
  // Runs plivet_Main in this process with args and collects its exit code, standard output and
  // error output.
  TToolRun Run(const std::vector<std::string>& args) { return RunTool(plivet_Main, "plivet", args); }
  void Write(const std::string& name, const Bytes& bytes) { testing_support::WriteFile(temp_.Path(name), bytes); }

  testing_support::TempFolders temp_;
  std::string oldFolder_;
};

TEST_F(Plivet, ReportsTheImagesAmongOtherFiles) {
  Write("game.gb", GameBoyImage());
  testing_support::WriteFile(temp_.Path("notes.txt"), std::string(600, 'x'));
  Bytes offByOne = GameBoyImage();
  // Flipping one bit of the logo makes the file fail the check. It is passed over with no report
  // and nothing on the error stream, just as the 600-byte text file is, and the exit code stays 0.
  offByOne[0x104 + 20] ^= 0x01;
  Write("broken.gb", offByOne);
  TToolRun r = Run({"*"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, Report("game.gb"));
  EXPECT_EQ(r.Err, "");
}

TEST_F(Plivet, TwoImagesGiveTwoReports) {
  Write("b.gb", GameBoyImage("SECOND IMAGE    "));
  Write("a.gb", GameBoyImage());
  testing_support::WriteFile(temp_.Path("a.txt"), std::string("text"));
  // Reports come in name order, a.gb before b.gb, even though b.gb was written first. "?.gb"
  // matches only one-character names, so a.txt is never a candidate.
  EXPECT_EQ(Run({"*.gb"}).Out, Report("a.gb") + Report("b.gb", "SECOND IMAGE    "));
  EXPECT_EQ(Run({"?.gb"}).Out, Report("a.gb") + Report("b.gb", "SECOND IMAGE    "));
  EXPECT_EQ(Run({"b*"}).Out, Report("b.gb", "SECOND IMAGE    "));
}

TEST_F(Plivet, ShortFileAfterAnImageIsNotReported) {
  Write("a.gb", GameBoyImage());
  Write("b.gb", Bytes(16, 0x41));
  // Logo present, but the file ends before the end of the header.
  Bytes cut = GameBoyImage();
  // 0x14F bytes stop one short of the checksum's low byte at $14F, so c.gb gives no report. At
  // 0x150 the header is complete and the report starts.
  cut.resize(0x14F);
  Write("c.gb", cut);
  EXPECT_EQ(Run({"*.gb"}).Out, Report("a.gb"));
  cut.resize(0x150);
  Write("c.gb", cut);
  std::string out = Run({"c.gb"}).Out;
  EXPECT_EQ(out.substr(0, 5), "c.gb\n");
}

TEST_F(Plivet, MaskWithAFolderPart) {
  ASSERT_EQ(mkdir(temp_.Path("roms").c_str(), 0755), 0);
  Write("roms/game.gb", GameBoyImage());
  EXPECT_EQ(Run({"roms/*.gb"}).Out, Report("game.gb"));
  // With an absolute folder in the mask, the report still names the file alone, without its
  // folder.
  EXPECT_EQ(Run({temp_.Path("roms/*")}).Out, Report("game.gb"));
  EXPECT_EQ(Run({"roms/game.gb"}).Out, Report("game.gb"));
}

TEST_F(Plivet, HiddenFilesAndFoldersArePassedOver) {
  Write(".hidden.gb", GameBoyImage());
  ASSERT_EQ(mkdir(temp_.Path("folder.gb").c_str(), 0755), 0);
  Write("game.gb", GameBoyImage());
  TToolRun r = Run({"*"});
  EXPECT_EQ(r.Out, Report("game.gb"));
  EXPECT_EQ(r.Code, 0);
}

TEST_F(Plivet, OldAndNewLicenseeCodes) {
  // $33: a 16-character title and the code at $144.
  Write("a.gb", GameBoyImage());
  EXPECT_EQ(Run({"a.gb"}).Out, Report("a.gb"));
  // Another old code: the title runs over $144-$145 (18 characters) and
  // the code is the old byte's hex digits.
  Bytes b = GameBoyImage();
  // Any byte other than $33 at $14B is an old code, and then the title is read as 18 characters.
  b[0x14B] = 0x08;
  Write("a.gb", b);
  EXPECT_EQ(Run({"a.gb"}).Out, Report("a.gb", "PLIVET TEST CART01", "Capcom"));
  b[0x14B] = 0x07;  // not in the table
  Write("a.gb", b);
  EXPECT_EQ(Run({"a.gb"}).Out, Report("a.gb", "PLIVET TEST CART01", "Not Licensed"));
}

TEST_F(Plivet, OwnPublisherNames) {
  struct {
    char First, Second;
    const char* Name;
  } names[] = {{'1', '4', "Masiya"},       {'3', '2', "Dynamic"},  {'5', '0', "Absolute"},
               {'4', 'X', "Not Licensed"}, {'0', '1', "Nintendo"}, {'Z', 'Z', "Not Licensed"}};
  TShortStr out;
  for (auto n : names) {
    // '4','X' and 'Z','Z' name no publisher, so both give "Not Licensed".
    Plivet_MakerName(Header_MakerCode(n.First, n.Second), out);
    EXPECT_EQ(out.Str(), n.Name) << n.First << n.Second;
  }
}

TEST_F(Plivet, RamSizeTexts) {
  struct {
    uint8_t Code;
    const char* Text;
  } rams[] = {{0x00, "No RAM"}, {0x10, "No RAM"}, {0x01, "16K Bit"}, {0x03, "256K Bit"},
              {0x13, "256K Bit"}, {0x04, "1M Bit"}, {0x0F, "1K Bit"}, {0x0E, "1048576M Bit"}};
  TShortStr out;
  for (auto r : rams) {
    // The text comes from the global DMGHeader, so each case sets the field directly. $10 and $13
    // give the same text as $00 and $03.
    DMGHeader.RAMSize = r.Code;
    Plivet_RAMSizeText(out);
    EXPECT_EQ(out.Str(), r.Text) << int(r.Code);
  }
}

// The zeros that pad a short title, and any other byte that is not
// printable, show as '.': no raw control bytes reach the terminal.
TEST_F(Plivet, TitleShowsUnprintableBytesAsDots) {
  // The title has 8 bytes. Its three control or high bytes and the 8 zero bytes after it make 11
  // dots, so "SHORT" plus 11 dots fills 16 characters.
  Write("a.gb", GameBoyImage("SHORT\x01\x7F\xE9"));
  std::string out = Run({"a.gb"}).Out;
  EXPECT_EQ(out, Report("a.gb", "SHORT..........."));
  EXPECT_EQ(out.find('\0'), std::string::npos);
}

TEST_F(Plivet, MaskMatching) {
  struct {
    const char* Pattern;
    const char* Name;
    bool Match;
  } cases[] = {{"*", "a.gb", true},         {"*.gb", "a.gb", true},       {"*.gb", "a.gbc", false},
               {"?.gb", "ab.gb", false},    {"a*b*c", "aXbYbZc", true},   {"a*b*c", "aXbYbZ", false},
               {"*a", "bab", false},        {"*a*", "bab", true},         {"", "a", false},
               {"x?z", "xyz", true},        {"[ab]", "a", false},         {"[ab]", "[ab]", true}};
  // The pattern must cover the whole name: "*a" fails on "bab", which ends in 'b'. An empty
  // pattern matches no name, and brackets are plain characters.
  for (auto c : cases) EXPECT_EQ(Plivet_MaskMatch(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
}

}  // namespace
