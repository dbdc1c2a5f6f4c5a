// Watches a Game Boy test program's report, in either of its two forms:
// - the status protocol at $A000: status byte (0x80 while running, below
//   0x80 the result, 0 = passed), the signature DE B0 61 at $A001-$A003 and
//   a zero-terminated text from $A004, read from the cartridge RAM itself so
//   that a program that has switched its RAM off is still read;
// - serial text: every byte in SB when $81 is written to SC; "Passed" gives
//   status 0, "Failed" status 1.
// One small helper so that the lead's shared runner harness can take it over.
#pragma once

#include <cstdint>
#include <string>

#include "frame/bus.h"
#include "frame/sram.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_cpu.h"

namespace gbwatch {

inline std::string SerialText;
inline TBusHandler SerialWrite = nullptr;

inline void WatchSC(uint32_t address) {
  if (DataBus == 0x81) SerialText.push_back(static_cast<char>(DMGIO.SB));
  SerialWrite(address);
}

// After GamePak_Load: start collecting serial text.
inline void Install() {
  SerialText.clear();
  SerialWrite = DMGHighWriteHandlers[0xFF02 & 0x1FF];
  DMGHighWriteHandlers[0xFF02 & 0x1FF] = WatchSC;
}

struct TReport {
  bool Done = false;
  int Status = 0x80;
  std::string Text;
};

inline TReport Poll() {
  TReport r;
  const uint8_t* ram = SRAMBuffer;
  if (SRAMSize >= 4 && ram[1] == 0xDE && ram[2] == 0xB0 && ram[3] == 0x61) {
    for (int i = 4; i < SRAMSize && i < 0x2000 && ram[i]; i++) r.Text.push_back(static_cast<char>(ram[i]));
    r.Status = ram[0];
    r.Done = ram[0] < 0x80;
    return r;
  }
  r.Text = SerialText;
  if (SerialText.find("Passed") != std::string::npos) {
    r.Done = true;
    r.Status = 0;
  } else if (SerialText.find("Failed") != std::string::npos) {
    r.Done = true;
    r.Status = 1;
  }
  return r;
}

}  // namespace gbwatch
