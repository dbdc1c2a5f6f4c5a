// The input configuration dialog's Qt-free side: the names of host
// virtual-key codes and the count of how often each key is bound over the
// port records the dialog edits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "brovel/core/joypad.h"

namespace brovel {

// The dialog edits five port records: ports 1 and 2 and three more that no
// tab reaches and that are written back unchanged.
constexpr uint32_t kInputRecords = 5;
using TInputRecords = std::array<TJoypadConfig, kInputRecords>;

// The name of a virtual-key code ("Space", "Numpad 3", "F12", "A" ...);
// a code without a name is "0x" and its two upper-case hexadecimal digits.
std::string Input_KeyName(uint8_t code);

// How often each key code occurs among the twelve keys of every record.
std::array<uint8_t, 256> Input_KeyUsage(const TInputRecords& records);

}  // namespace brovel
