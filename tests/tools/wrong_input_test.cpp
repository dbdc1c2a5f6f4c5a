// quarne and plivet on input they cannot use: each row is a command line
// run in a folder of prepared files, with the standard output, standard
// error and exit code it must give. Every error names its file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "systems/gb/dmg_header.h"
#include "tests/support/test_support.h"
#include "tests/tools/run_tool.h"
#include "tools/plivet/plivet.h"
#include "tools/quarne/quarne.h"

using namespace tools_test;

namespace {

// One command line and its outcome: Out and Err are compared exactly, and Code is the value the
// tool's main routine returns.
struct TWrongInputRow {
  const char* Tool;  // "quarne" or "plivet"
  std::vector<std::string> Args;
  std::string Out;
  std::string Err;
  int Code;
};

const char kNotDisk[] = "its first side holds no disk information block)\n";

TEST(ConsoleTools, WrongInputRows) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> garbage(70000);
  // A fixed byte pattern, so the file and its error are the same on every run; byte 128, for
  // example, is (128*37 + 1) mod 256 = 129.
  for (size_t i = 0; i < garbage.size(); i++) garbage[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
  // An iNES image: a 16-byte header naming one 16 KB program bank and one 8 KB character bank,
  // then zeros.
  std::vector<uint8_t> nes(16 + 16384 + 8192, 0);
  std::memcpy(nes.data(), "NES\x1A\x01\x01", 6);
  // Sixteen header bytes with a side count of 1 and no side after them; quarne still reports that
  // no disk information is found.
  std::vector<uint8_t> headerOnly{'F', 'D', 'S', 0x1A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  testing_support::WriteFile(temp.Path("garbage.fds"), garbage);
  testing_support::WriteFile(temp.Path("game.nes"), nes);
  testing_support::WriteFile(temp.Path("header.fds"), headerOnly);
  testing_support::WriteFile(temp.Path("empty.fds"), std::vector<uint8_t>());
  testing_support::WriteFile(temp.Path("notes.txt"), std::string(600, 'x'));
  // A folder, so that both tools report "is a folder" for it.
  ASSERT_EQ(mkdir(temp.Path("folder").c_str(), 0755), 0);
  testing_support::WriteFile(temp.Path("locked.gb"), std::string(600, 'x'));
  // With every permission bit cleared, plivet's open fails with "permission denied", both by name
  // and through the mask "lock*".
  ASSERT_EQ(chmod(temp.Path("locked.gb").c_str(), 0), 0);

  // Held as a std::string so that the rows can join it to a string literal with +.
  const std::string notDisk = kNotDisk;
  const TWrongInputRow rows[] = {
      {"quarne", {}, "", "SYNTAX: quarne source.fds\n", 2},
      {"quarne", {"a.fds", "b.fds"}, "", "SYNTAX: quarne source.fds\n", 2},
      {"quarne", {"--help"}, "SYNTAX: quarne source.fds\n", "", 0},
      {"quarne", {"missing.fds"}, "",
       "ERROR: Could not open file for input: missing.fds (not found)\n", 1},
      {"quarne", {"folder"}, "", "ERROR: Could not open file for input: folder (is a folder)\n", 1},
      {"quarne", {"empty.fds"}, "",
       "ERROR: empty.fds is not a Famicom Disk System image (the file is empty)\n", 1},
      {"quarne", {"garbage.fds"}, "",
       ("ERROR: garbage.fds is not a Famicom Disk System image (" + notDisk), 1},
      {"quarne", {"game.nes"}, "", ("ERROR: game.nes is not a Famicom Disk System image (" + notDisk), 1},
      {"quarne", {"header.fds"}, "",
       ("ERROR: header.fds is not a Famicom Disk System image (" + notDisk), 1},
      {"plivet", {}, "", "SYNTAX: plivet filemask\n", 2},
      {"plivet", {"--help"}, "SYNTAX: plivet filemask\n", "", 0},
      // An unquoted mask that the shell turned into names.
      {"plivet", {"game.nes", "notes.txt"}, "", std::string("SYNTAX: plivet filemask\n") + kPlivetQuoteHint, 2},
      {"plivet", {"missing.gb"}, "", "ERROR: Could not open missing.gb (not found)\n", 1},
      {"plivet", {"nowhere/*.gb"}, "", "ERROR: Could not open nowhere/ (not found)\n", 1},
      {"plivet", {"*.gbc"}, "", "ERROR: No file matches *.gbc\n", 1},
      {"plivet", {"folder"}, "", "ERROR: Could not open folder (is a folder)\n", 1},
      {"plivet", {"locked.gb"}, "", "ERROR: Could not open locked.gb (permission denied)\n", 1},
      {"plivet", {"lock*"}, "", "ERROR: Could not open locked.gb (permission denied)\n", 1},
      // Files that are not Game Boy images are passed over without a word.
      {"plivet", {"*.txt"}, "", "", 0},
      {"plivet", {"game.nes"}, "", "", 0},
  };

  // Rows name files by relative path, and the expected messages print those same names, so the run
  // must take place inside the temporary root; the old folder is saved here and restored at the
  // end.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(temp.Root().c_str()), 0);
  for (const TWrongInputRow& row : rows) {
    std::string line = row.Tool;
    for (const std::string& a : row.Args) line += " " + a;
    SCOPED_TRACE(line);
    // Both main routines take (argc, argv, out, err), so either one goes through the same RunTool
    // call.
    bool quarne = std::strcmp(row.Tool, "quarne") == 0;
    TToolRun r = quarne ? RunTool(quarne_Main, "quarne", row.Args) : RunTool(plivet_Main, "plivet", row.Args);
    EXPECT_EQ(r.Out, row.Out);
    EXPECT_EQ(r.Err, row.Err);
    EXPECT_EQ(r.Code, row.Code);
  }
  EXPECT_EQ(chdir(cwd), 0);
}

}  // namespace
