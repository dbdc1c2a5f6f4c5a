/*
 * Holds the empty record that CurrentMachine points to while no machine is loaded, and decodes a
 * test program's status block.
 */
#include "frame/machine.h"

constinit const TMachineRecord NoMachine = {
    .System = sysNone,
    .Name = "none",
};
constinit const TMachineRecord* CurrentMachine = &NoMachine;

bool TestReport_Signed(const uint8_t* block) { return block[1] == 0xDE && block[2] == 0xB0 && block[3] == 0x61; }

std::string TestReport_Text(const uint8_t* block, uint32_t size) {
  std::string text;
  // Reading stops at a zero byte or at size, so a size of 4 or less gives empty text.
  for (uint32_t i = 4; i < size && block[i]; i++) {
    const uint8_t c = block[i];
    text += (c < 32 || c > 126) ? ' ' : static_cast<char>(c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
