// DMG: the Game Boy as a whole: the machine record "DMG-001"
// whose attach hook builds the machine, the processor's bus with the
// OAM-DMA collision, the two 512-entry handler tables of $FE00-$FFFF, the
// 8 KB work RAM and the four shade colours.
//
// Time base: 4 scheduler ticks per dot, 16 per machine cycle; a line is
// 1,824 ticks, a frame 280,896.
#pragma once

#include <cstdint>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"

constexpr uint32_t kDMGTicksPerDot = 4;
constexpr uint32_t kDMGTicksPerCycle = 16;
constexpr uint32_t kDMGTicksPerLine = 1824;
constexpr uint32_t kDMGTicksPerFrame = 280896;

extern TChipRecord DMGMachine;

// Handlers of $FE00-$FFFF, index = address and $1FF; same convention as the
// page tables (a read leaves the byte in DataBus, a write takes it from
// there).
extern TBusHandler DMGHighReadHandlers[512];
extern TBusHandler DMGHighWriteHandlers[512];

// The byte that OAM DMA read last and the access class of that read (0 open
// bus, 1 external bus, 3 video bus); both 0 while no DMA runs.
struct TDMGDMABus {
  uint8_t Byte;
  uint8_t Class;
};
extern TDMGDMABus DMGDMABus;
// Sets DMGDMABus; while OAM DMA holds the external bus (class 1) the
// processor reads no page as plain bytes.
void DMG_SetDMABus(TDMGDMABus bus);

// The pages the processor reads as plain bytes (the 256 bytes of the page;
// nullptr: through the page tables): the ROM pages already copied into
// PageWindow and work RAM $C000-$FDFF. Kept beside every change of those
// pages' read handlers.
extern const uint8_t* DMGReadPages[256];

// Shades 0-3 (lightest first) as 0x00RRGGBB.
extern uint32_t DMGShadeColors[4];
constexpr uint32_t kDMGDefaultShades[4] = {0xF0F080, 0xD0D060, 0xA0A040, 0x000000};

// Program start (the machine row's Init): builds the sound unit's
// synthesizers.
void DMG_Init();
void DMG_AttachMachine();
// Reads the pad once per host frame; defined by the CPU I/O unit.
void DMG_PollJoypad();

uint8_t DMG_BusRead(uint16_t address);
void DMG_BusWrite(uint16_t address, uint8_t value);
// OAM DMA's source read: no collision test; $FE00-$FFFF reach the page
// tables (work RAM), $8000-$9FFF the picture unit's locked reader.
uint8_t DMG_DMARead(uint16_t address);
// DebugReadHook of the Game Boy: the processor's read.
void DMG_DebugRead(uint32_t address);

void DMG_ResetHighTables();
// Empty read of the high tables: the byte stays the $FF the bus preset.
void DMG_HighNoRead(uint32_t address);

void DMG_WRAM_Read(uint32_t address);
void DMG_WRAM_Write(uint32_t address);
// Loads "dmg/wram.bin" (when present) into the work RAM, installs the
// handlers on pages $C0-$FF and registers "WRAM".
void DMG_WRAM_Attach();

// The Game Boy as the loader, the frame loop and the shell see it
// (dmg_system.cpp).
struct TMachineRecord;
extern const TMachineRecord DMGMachineRecord;
// The properties window's serial: none (the header has none).
void Info_DMGVersionText(TShortStr& out);
