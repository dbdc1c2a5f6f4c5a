#include <gtest/gtest.h>

#include <string>

#include "frame/log.h"
#include "tests/support/test_support.h"

namespace {

// "log.txt" holds printable text only; the terminal gets the bytes as they
// were, for its own glyphs.
TEST(LogFile, BytesOutsidePrintableAsciiAreWrittenAsDots) {
  testing_support::TempFolders temp;
  testing_support::LogCapture capture;
  ASSERT_TRUE(Log_Open(temp.Path("log.txt")));
  const std::string title("GAME\0\x01\x7F\x80\xFFok~ ", 13);
  Log_Line(TShortStr(std::string_view(title)));
  Log_Text(TShortStr(std::string_view(title)));
  Log_Close();
  std::vector<uint8_t> bytes = testing_support::ReadFile(temp.Path("log.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "GAME.....ok~ \r\nGAME.....ok~ ");
  EXPECT_EQ(capture.Lines().at(0).second, title);
}

}  // namespace
