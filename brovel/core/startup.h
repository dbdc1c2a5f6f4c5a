// Startup: the program-start calls of Super Brovel's machine, in order,
// and the power-on of the Super Famicom units a cartridge load makes.
// Nothing is built by a static constructor: the handler tables, hooks and
// row tables are filled here, once.
#pragma once

#include <cstdint>

namespace brovel {

// BUS_Init, Cart_Init, the B-bus map, the joypad ports, the brightness
// levels, the frame buffer, the frame loop, DMA, and the hooks between
// the units (counter latch, HDMA enables, scope, real-time save images).
void Brovel_StartUp();

// The units' power-on in the loader's order: work RAM (filled with the
// byte), the picture unit, the CPU I/O registers, DMA, then the S-CPU
// (its reset vector read through the bus as composed).
void Brovel_PowerOn(uint8_t workRamFill);

}  // namespace brovel
