// What the NES / Famicom machine offers the loader, the frame loop, the shell
// and the debugger: the umbrella over the units in nes/.
//
//   nes_machine.h  machine records "NES", iNES / NINA / disk loaders, headers
//   nina.h         NINA header texts for the header report
//   nes_mapper.h   cartridge page mapping, hooks and the IRQ line
//   nes_cpu.h      processor, bus, work RAM, $4016 / $4017 ports
//   nes_apu.h      sound unit (NES_APU_ClocksForSamples, NES_APU_ReadSamples)
//   nes_ppu.h      picture unit
//   nes_palette.h  colours, NES_LoadPalette
#pragma once

#include "nes/nes_apu.h"
#include "nes/nes_cpu.h"
#include "nes/nes_machine.h"
#include "nes/nes_mapper.h"
#include "nes/nes_palette.h"
#include "nes/nes_ppu.h"
#include "nes/nina.h"
