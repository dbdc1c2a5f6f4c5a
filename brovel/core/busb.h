// BUSB: the B bus's register map, the wiring through which the picture,
// sound-port and work-RAM units are reached at $2100-$21FF. BusB_Read and
// BusB_Write (brovel/core/bus.h) dispatch through Bus.BBusRead and
// Bus.BBusWrite by the register's low byte; the processor reaches them as
// page $21's handlers, DMA and HDMA directly.
//
// Map (open bus: OpenBusRead / OpenBusWrite, 1 line unit; "picture open
// bus": the first picture chip's last-read byte, brovel/core/ppu.h):
//   $2100-$2104 INIDISP, OBJSEL, OAMADDL, OAMADDH, OAMDATA; reads open
//               bus, $2104 picture open bus
//   $2105-$2114 backgrounds; reads $2105, $2106, $2108-$210A, $2114
//               picture open bus, the others open bus
//   $2115-$2119 video-memory ports; reads $2115, $2116, $2118, $2119
//               picture open bus, $2117 open bus
//   $211A-$2120 Mode 7; reads $211A picture open bus, the others open bus
//   $2121-$2122 CGADD, CGDATA; reads open bus
//   $2123-$212F windows and screens; reads $2124-$2126, $2128-$212A
//               picture open bus, the others open bus
//   $2130-$2133 CGWSEL, CGADSUB, COLDATA, SETINI; reads open bus
//   $2134-$213F reads: MPYL, MPYM, MPYH, SLHV, OAM data, VRAM data (2),
//               CGRAM data, OPHCT, OPVCT, STAT77, STAT78; writes open bus
//   $2140-$217F the sound ports 0-3, every 4 addresses (open bus until
//               the sound unit installs its handlers)
//   $2180-$2183 work-RAM data and WMADD; reads of $2181-$2183 open bus
//   $2184-$21FF open bus
#pragma once

#include <cstdint>

namespace brovel {

// Program start, after Cart_Init: the whole map; then the video-memory
// ports of the current VMAINC.
void BUSB_Init();

// Page $21 for the debugger's peek (Bus.SysPagePeek): what the S-CPU's read
// would return, with the read ports' steps undone: the work-RAM port's
// address, the video-memory address and prefetch, the sprite-memory and
// palette addresses, the counter latches and flip-flops, and the picture
// chips' open-bus bytes stay as they were. While a general DMA holds the
// page on open bus it answers what that handler answers.
uint8_t BusB_Peek(uint8_t bank, uint16_t address);

}  // namespace brovel
