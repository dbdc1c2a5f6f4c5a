// RTS: real-time saves (".rts"), the copier's snapshot of a running game:
// a 512-byte header (zero but $AA $BB $08 at bytes 8-10) and a 256 KB
// image:
//   $00000 work RAM; below the saved stack pointer a 4-byte frame (P, PC,
//          PB) that the restoring code pulls like a return from interrupt
//   $20000 video memory as 32,768 little-endian words
//   $3E000 the processor record (DB, P, A, X, Y, S lowered by 4, D, 0), and
//          again at $3E020
//   $3E100 B-bus register image ($21rr), $3E200 CPU I/O image ($42rr),
//   $3E300 DMA image ($43rr)
//   $3E400 palette memory, $3E600 sprite memory
//   $3F000 the cartridge record
//   every other byte the fill pattern $FF $FF $00 $00.
// The writer and reader work in a buffer of their own and reach the file
// through the file layer; the sound unit, the battery RAM and the
// cartridge's chips keep their state.
//
// The three register images persist between saves: the picture unit's
// reset clears bytes 0-63 of the B-bus image, the CPU I/O reset bytes 0-31
// of its image, DMA's power-on sets its image to $FF. The writer fills
// the bytes of the registers the reader re-applies from what the units
// hold (a register written twice: its high byte); COLDATA and the sound
// ports, which hold no one byte to write back, keep what the image held.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

constexpr uint32_t kRTSHeaderSize = 512;
constexpr uint32_t kRTSImageSize = 262144;

struct TRTSState {
  uint8_t BBusImage[256];  // byte r: register $21r
  uint8_t IOImage[256];    // byte r: register $42r
  uint8_t DMAImage[256];   // byte r: register $43r
  // The file as written or read: the header, then the image.
  uint8_t File[kRTSHeaderSize + kRTSImageSize];
};
extern TRTSState RTS;

// Writes a real-time save of the running machine; the machine is not
// changed. A file that cannot be written is reported (log line and box)
// and the old one stays.
void Cart_WriteRTS(const std::string& name);
// Restores one over whatever is loaded. A missing file or one with another
// header does nothing; an unreadable one is reported; an image shorter
// than 256 KB shows "Unexpected end of file " and applies nothing.
void Cart_ReadRTS(const std::string& name);

}  // namespace brovel
