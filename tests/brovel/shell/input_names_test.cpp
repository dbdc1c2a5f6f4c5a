// The input configuration dialog's key names and key count
// (BrovelInputNames).
#include "brovel/shell/input_names.h"

#include <gtest/gtest.h>

namespace {

using namespace brovel;

TEST(BrovelInputNames, NamesOfKeyCodes) {
  struct TCase {
    uint8_t Code;
    const char* Name;
  };
  const TCase cases[] = {
      {0, "Not Defined"}, {8, "Backspace"},    {13, "Enter"},     {19, "Pause"},      {27, "Escape"},
      {32, "Space"},      {37, "Left"},        {40, "Down"},      {44, "Prtsc"},      {46, "Delete"},
      {'0', "0"},         {'9', "9"},          {'A', "A"},        {'Z', "Z"},         {91, "LWinkey"},
      {93, "AppKey"},     {96, "Numpad 0"},    {105, "Numpad 9"}, {106, "Multiply"},  {107, "Plus"},
      {109, "Minus"},     {111, "Divide"},     {112, "F1"},       {123, "F12"},       {135, "F24"},
      {144, "Num Lock"},  {145, "Scroll Lock"},
      // Codes without a name: "0x" and two upper-case digits.
      {1, "0x01"},        {10, "0x0A"},        {47, "0x2F"},      {58, "0x3A"},       {64, "0x40"},
      {108, "0x6C"},      {136, "0x88"},       {0xBA, "0xBA"},    {0xDB, "0xDB"},     {255, "0xFF"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Input_KeyName(c.Code), c.Name) << int(c.Code);
}

// A key counts once for every field of every record that holds it,
// whichever port that is and whether the port has a device.
TEST(BrovelInputNames, UsageOverEveryRecord) {
  TInputRecords records{};
  records[0] = kDefaultJoypad1;
  records[1] = kDefaultJoypad2;
  records[1].Keys[kKeyB] = 'A';
  records[0].Keys[kKeyX] = 'A';
  const std::array<uint8_t, 256> usage = Input_KeyUsage(records);
  EXPECT_EQ(usage['A'], 3);
  EXPECT_EQ(usage[0x26], 1);         // Up of port 1
  EXPECT_EQ(usage['X'], 0);          // rebound
  EXPECT_EQ(usage[0], 36);           // the three spare records' empty keys
}

}  // namespace
