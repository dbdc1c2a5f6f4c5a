// What libraries print on standard error while the sound and joystick
// layers start goes to the log, not to the terminal.
#include "shell/ui/stderr_to_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/console.h"
#include "tests/support/test_support.h"

namespace {

TEST(StderrToLog, LinesWrittenMeanwhileGoToTheLogOnly) {
  testing_support::TempFolders temp;
  const std::string terminal = temp.Path("terminal.txt");
  // The terminal the program was started from, as a file.
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  FILE* file = std::fopen(terminal.c_str(), "w");
  ASSERT_NE(file, nullptr);
  ASSERT_GE(dup2(fileno(file), STDERR_FILENO), 0);
  testing_support::LogCapture log;
  ConsoleColour = 12;
  {
    TStderrToLog quiet;
    std::fprintf(stderr, "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n");
    const char raw[] = "written past stdio\n\n";
    EXPECT_EQ(write(STDERR_FILENO, raw, sizeof(raw) - 1), static_cast<ssize_t>(sizeof(raw) - 1));
  }
  EXPECT_EQ(ConsoleColour, 12);  // the caller's colour goes on
  std::fprintf(stderr, "after\n");
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::fclose(file);

  std::vector<uint8_t> seen = testing_support::ReadFile(terminal);
  EXPECT_EQ(std::string(seen.begin(), seen.end()), "after\n");
  const std::vector<std::pair<uint8_t, std::string>> expected = {
      {7, "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'"}, {7, "written past stdio"}};
  EXPECT_EQ(log.Lines(), expected);
}

}  // namespace
