/*
 * Holds the colour RAM in VideoRAM: attach clears it, loads the optional data file over it, maps
 * I/O pages 8-11 and registers the "VRAM" block.
 */
#include "systems/c64/c64_colour_ram.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"
#include "systems/c64/c64_map.h"

namespace {

constinit TStateBlock stateBlock = State_Block("VRAM", VideoRAM, kC64ColourRAMSize);

// The $3FF mask repeats the 1 KB in all four pages.
void Read(uint32_t address) { DataBus = VideoRAM[address & 0x3FF]; }
void Write(uint32_t address) { VideoRAM[address & 0x3FF] = DataBus; }

}  // namespace

void C64_ColourRAM_Attach() {
  Common_ZeroBytes(VideoRAM, kC64ColourRAMSize);
  Common_LoadFile(Common_DataFile("c64/vram.bin"), kC64ColourRAMSize, VideoRAM);
  C64_InstallIO(8, 11, Read, Read, Write);
  State_RegisterBlock(stateBlock);
}
