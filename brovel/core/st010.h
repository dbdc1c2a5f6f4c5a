// ST010: the cartridge coprocessor with 4 KB of battery-backed RAM that
// the S-CPU fills with parameters, a command number ($0020) and a start
// bit (bit 7 of $0021); the command runs inside the write that sets the
// bit, leaves its results in the same RAM and clears $0020-$0021. It is
// emulated by its commands: direction angles, a sort, multiplications, a
// scaling, rotation and perspective tables, a vehicle-steering step.
//
// All of the chip's state is in BatteryRAM (brovel/core/gamepak.h), so it
// lives in the battery file and the state files; the chip has no reset of
// its own. Words are signed 16-bit, little-endian, at RAM offsets.
//
// Also here: the ST018 stub, two handlers on page $38 that answer $81 at
// $3804 and 0 elsewhere.
#pragma once

#include <cstdint>

namespace brovel {

struct TSt010Tables {
  int16_t Sine[256];          // round(32767 * sin(i * 360/256))
  uint8_t Atan[32 * 32];      // by 32 y + x
  int16_t Perspective[176];   // decreasing from 896 to 43
};
extern TSt010Tables St010Tables;

// Builds St010Tables (program start).
void ST010_Init();

// BatteryRAM[address and SramMask]; no access time.
uint8_t ST010_Read(uint8_t bank, uint16_t address);
// Stores the byte; then, with the start bit set, runs the command in
// $0020 and clears $0020-$0021.
void ST010_Write(uint8_t bank, uint16_t address, uint8_t value);
// The chip row's wiring: the low halves of banks $68-$6F and $E8-$EF.
void ST010_Wire();

// The sort takes at most this many entries (keys $0040-$007F, values
// $0080-$00BF): a larger count would run the keys into the values.
constexpr uint16_t kSt010SortLimit = 32;

// ST018: page $38.
uint8_t ST018_ReadStub(uint8_t bank, uint16_t address);
void ST018_WriteStub(uint8_t bank, uint16_t address, uint8_t value);
void ST018_Wire();

}  // namespace brovel
