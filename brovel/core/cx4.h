// CX4: the Cx4 graphics coprocessor, run by its commands. The host writes
// parameters into the register page $7F00-$7FFF and a command code into
// $7F4F; the whole command runs inside that write and leaves its results
// in the registers and the chip's 4 KB RAM. A write to $7F47 copies ROM
// into the RAM. The chip has no reset: registers and RAM start at zero at
// program start, keep their contents across resets and loads, and are not
// part of state files.
//
// Commands ($7F4F): $00 with a sub-command in $7F4D (0 BuildSprites, 3
// ClearRAM, 5 TransformPoints, 8 DrawWireframe), $01 ClearAndDraw, $05
// Divide, $0D ScaleVector, $13 PolarToRect, $15 Hypotenuse, $25
// Multiply24, $40 Sum2K, $54 Square24, $5C TestPattern, $89 Identify;
// other values do nothing.
//
// Every RAM offset a command forms is taken modulo 4 KB, and every ROM
// byte (transfer source, sprite piece lists, wireframe lines and points) is
// read through one bounded accessor: bytes outside the ROM image read $FF.
// Conversions from floating point to integers round or truncate
// explicitly (never through the processor's rounding mode); a value out of
// the target's range, an infinity or NaN converts to $8000.
#pragma once

#include <array>
#include <cstdint>

namespace brovel {

constexpr uint32_t kCx4RamSize = 4096;

struct TCx4State {
  uint8_t Registers[256];     // $7F00-$7FFF, little-endian fields
  uint8_t RAM[kCx4RamSize];   // $6000-$6BFF and $7000-$7BFF see $000-$BFF
  uint32_t OamFill;           // next free sprite-table byte during BuildSprites
};
extern TCx4State Cx4;

// floor(65536 sin(i pi / 256)) for i = 0-127.
extern const std::array<uint16_t, 128> Cx4QuarterSine;

// The sine of a 9-bit angle (512 units a turn) as a signed number.
int32_t CX4_Sine(uint32_t angle);

// Bus handlers (no access time): pages $60-$6B and $70-$7B, and page $7F.
uint8_t CX4_ReadRAM(uint8_t bank, uint16_t address);
void CX4_WriteRAM(uint8_t bank, uint16_t address, uint8_t value);
uint8_t CX4_ReadRegister(uint8_t bank, uint16_t address);
void CX4_WriteRegister(uint8_t bank, uint16_t address, uint8_t value);

// The chip row's wiring: the RAM pages and the register page.
void CX4_Wire();

}  // namespace brovel
