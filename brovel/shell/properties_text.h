// PropertiesText: the texts of the game-pak properties window's copier
// header page: a grid of the 512 header bytes, 32 rows of 16, shown as
// hexadecimal or as characters (the space key switches).
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

constexpr uint32_t kHeaderGridRows = 32;
constexpr uint32_t kHeaderGridColumns = 16;

// "+0" ... "+F".
std::string HeaderGrid_ColumnHead(uint32_t column);
// "0000", "0010" ... "01F0": the offset of the row's first byte.
std::string HeaderGrid_RowHead(uint32_t row);
// Two lower-case hexadecimal digits, or the byte itself as one character.
std::string HeaderGrid_CellText(uint8_t value, bool hex);

}  // namespace brovel
