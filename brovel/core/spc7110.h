// SPC7110: the data-ROM chip, at the level of its registers. Page $48 is a
// 256-byte register file; a few addresses act: the data-ROM ports step
// through the data ROM (the image from 1 MB on) by their modes, $4825 and
// $4827 multiply and divide, $4840-$4842 reach the RTC-4513 clock behind a
// serial port. Nothing is decompressed: $4800 returns what was last
// written to it and each read counts the length register down. The clock
// does not run: it is a 16-register file that the game writes and reads
// back. Pages $60-$7F are the battery RAM, written only while $4830 bit 7
// is set.
//
// SPC7110_Reset clears the register file and the two chip flags (at load
// and from the Reset command); the clock's cells are never reset, loaded
// or saved. Nothing of the chip is in state files.
//
// Data-ROM addresses at or past the loaded image's end read $FF; a signed
// $80000000 / -1 gives the quotient $80000000 and remainder 0; a clock
// read right after a command (no register chosen yet) returns 0 and then
// starts at register 0.
#pragma once

#include <cstdint>

namespace brovel {

struct TSpc7110State {
  uint8_t Regs[256];      // $4800-$48FF
  uint8_t SpcPortOn;      // the data-ROM ports work once $4818 was written
  uint8_t SpcStatusLatch; // a $4806 write: the next $480C read shows bit 7
};
extern TSpc7110State SPC7110;

struct TRtc4513State {
  uint8_t RtcRegs[16];
  uint8_t RtcIndex;       // 0-15, or $FF right after a command
  uint8_t RtcMode;        // the last command byte (3: write mode)
  uint8_t RtcCommandNext; // 1 after a $4840 write
};
extern TRtc4513State RTC4513;

// The data ROM's first byte in the image.
constexpr uint32_t kSpc7110DataRom = 0x100000;

// Page $48 (no access time); the peek returns the stored byte, no action.
uint8_t SPC7110_ReadReg(uint8_t bank, uint16_t address);
void SPC7110_WriteReg(uint8_t bank, uint16_t address, uint8_t value);
uint8_t SPC7110_PeekReg(uint8_t bank, uint16_t address);
// Pages $60-$7F: BatteryRAM[address and SramMask].
uint8_t SPC7110_ReadSram(uint8_t bank, uint16_t address);
void SPC7110_WriteSram(uint8_t bank, uint16_t address, uint8_t value);

// The chip row: the two windows; after the view's copy, the register
// page's peek.
void SPC7110_Wire();
void SPC7110_AfterCopy();
// Register file := 0, then $4831-$4833 := 0, 1, 2; both flags 0.
void SPC7110_Reset();

}  // namespace brovel
