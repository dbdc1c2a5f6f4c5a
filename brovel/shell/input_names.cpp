/*
 * Names host key codes, first from a fixed table and then by code ranges, and counts the key
 * bindings across the five port records.
 */
#include "brovel/shell/input_names.h"

#include <cstdio>

namespace brovel {

namespace {

struct TKeyName {
  uint8_t Code;
  const char* Name;
};

constexpr TKeyName kKeyNames[] = {
    {0, "Not Defined"}, {8, "Backspace"},  {9, "Tab"},        {13, "Enter"},       {16, "Shift"},
    {17, "Ctrl"},       {18, "Alt"},       {19, "Pause"},     {20, "Caps Lock"},   {27, "Escape"},
    {32, "Space"},      {33, "Page Up"},   {34, "Page Down"}, {35, "End"},         {36, "Home"},
    {37, "Left"},       {38, "Up"},        {39, "Right"},     {40, "Down"},        {44, "Prtsc"},
    {45, "Insert"},     {46, "Delete"},    {91, "LWinkey"},   {92, "RWinkey"},     {93, "AppKey"},
    {106, "Multiply"},  {107, "Plus"},     {109, "Minus"},    {110, "Decimal"},    {111, "Divide"},
    {144, "Num Lock"},  {145, "Scroll Lock"},
};

}  // namespace

std::string Input_KeyName(uint8_t code) {
  for (const TKeyName& key : kKeyNames)
    if (key.Code == code) return key.Name;
  // Digits and capital letters name themselves: code 65 gives "A".
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, static_cast<char>(code));
  if (code >= 96 && code <= 105) return "Numpad " + std::to_string(code - 96);
  // Codes 112-135 are F1 to F24: 123 gives "F12".
  if (code >= 112 && code <= 135) return 'F' + std::to_string(code - 111);
  char text[5];
  // Five bytes hold "0x", two digits and the terminator; code 200 gives "0xC8".
  std::snprintf(text, sizeof(text), "0x%02X", code);
  return text;
}

std::array<uint8_t, 256> Input_KeyUsage(const TInputRecords& records) {
  std::array<uint8_t, 256> usage{};
  for (const TJoypadConfig& record : records)
    for (uint8_t key : record.Keys) usage[key]++;
  return usage;
}

}  // namespace brovel
