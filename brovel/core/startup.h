// Startup: the program-start calls of Super Brovel's machine, in order.
// Nothing is built by a static constructor: the handler tables and the
// hooks between the units are filled here, once.
#pragma once

namespace brovel {

// BUS_Init, Cart_Init, the B-bus map, the joypad ports, the brightness
// levels, the frame buffer, the frame loop, DMA, the hooks between the
// units (counter latch, HDMA enables, scope, real-time save images) and
// the units the cartridge loader powers on (brovel/core/gamepak.h) and
// the NES mode's routines (brovel/core/nes_picture.h).
void Brovel_StartUp();

// The machine's part of the Reset command (nothing without a cartridge):
// the reset of a SA-1, SPC7110, Super FX, S-DD1 or DSP cartridge chip,
// then the picture unit (NES mode: its own), the I/O registers and DMA's
// handlers (a running transfer is dropped, the channel registers stay),
// the sound unit and the S-CPU from its reset vector. Work RAM, video
// memory and the cartridge view are kept.
void Brovel_Reset();

}  // namespace brovel
