/*
 * Formats the header grid's texts with snprintf: masked column and row offsets in upper-case hex,
 * and each cell as two lower-case digits or the raw byte.
 */
#include "brovel/shell/properties_text.h"

#include <cstdio>

namespace brovel {

std::string HeaderGrid_ColumnHead(uint32_t column) {
  char text[8];
  std::snprintf(text, sizeof(text), "+%X", column & 15);
  return text;
}

std::string HeaderGrid_RowHead(uint32_t row) {
  char text[8];
  std::snprintf(text, sizeof(text), "%04X", (row * 16) & 0xFFFF);
  return text;
}

std::string HeaderGrid_CellText(uint8_t value, bool hex) {
  if (!hex) return std::string(1, static_cast<char>(value));
  char text[4];
  std::snprintf(text, sizeof(text), "%02x", value);
  return text;
}

}  // namespace brovel
