// Startup: the program-start calls of Super Brovel's machine, in order.
// Nothing is built by a static constructor: the handler tables and the
// hooks between the units are filled here, once.
#pragma once

namespace brovel {

// BUS_Init, Cart_Init, the B-bus map, the joypad ports, the brightness
// levels, the frame buffer, the frame loop, DMA, the hooks between the
// units (counter latch, HDMA enables, scope, real-time save images) and
// the units the cartridge loader powers on (brovel/core/gamepak.h).
void Brovel_StartUp();

}  // namespace brovel
