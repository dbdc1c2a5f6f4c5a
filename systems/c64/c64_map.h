// C64_MAP: the Commodore 64's memory map. The firmware images (KERNAL,
// BASIC, character ROM), the cartridge areas ROML and ROMH with the banks the
// cartridge hardware selects, the processor's 256 pages in the shared
// handler tables (entries 0-255) as the processor port and the cartridge
// lines select them, the VIC-II's view of memory (read entries 256-511) and
// the I/O area $D000-$DFFF, which dispatches per page to the chips.
//
// Memory configurations by port bits 1-0 (HIRAM, LORAM) and the cartridge
// mode:
//   HIRAM LORAM  $8000-$9FFF      $A000-$BFFF            $D000-$DFFF  $E000-$FFFF
//     1     1    ROML (8K, 16K)   BASIC; ROMH (16K)      I/O or char  KERNAL
//     1     0    RAM              ROMH (16K), else RAM   I/O or char  KERNAL
//     0     1    RAM              RAM                    I/O or char  RAM
//     0     0    RAM              RAM                    RAM          RAM
// Port bit 2 (CHAREN) 1 gives I/O, 0 the character ROM (writes reach RAM).
// ROM pages are read-only overlays: writes go to the RAM underneath. An
// Ultimax cartridge maps ROML at $8000, ROMH at $E000 and I/O, leaves
// $1000-$7FFF and $A000-$CFFF unmapped, and ignores the port.
#pragma once

#include <cstdint>

#include "frame/bus.h"

constexpr uint32_t kC64KernalSize = 0x2000;
constexpr uint32_t kC64BasicSize = 0x2000;
constexpr uint32_t kC64CharSize = 0x1000;
constexpr uint32_t kC64BankSize = 0x2000;
constexpr uint32_t kC64CartBanks = 64;
constexpr uint32_t kC64CartAreaSize = kC64CartBanks * kC64BankSize;  // 512 KB each
constexpr uint32_t kC64WorkRAMSize = 0x10000;

// Cartridge modes (the EXROM and GAME lines).
enum : uint8_t {
  C64_CART_NONE = 0,
  C64_CART_ULTIMAX = 1,  // GAME low, EXROM high
  C64_CART_8K = 2,       // EXROM low, GAME high
  C64_CART_16K = 3,      // both low
};

extern uint8_t C64_KernalROM[kC64KernalSize];
extern uint8_t C64_BasicROM[kC64BasicSize];
extern uint8_t C64_CharROM[kC64CharSize];
extern uint8_t C64_ROML[kC64CartAreaSize];
extern uint8_t C64_ROMH[kC64CartAreaSize];

// What the cartridge hardware selects.
struct TC64Cartridge {
  uint8_t Mode;       // C64_CART_...
  uint32_t ROMLBank;  // byte offset of the bank at $8000 (bank x 8192)
  uint32_t ROMHBank;  // byte offset of the bank at $A000 or $E000
};
extern TC64Cartridge C64Cart;

// The I/O area: one routine per page $D0-$DF, receiving the full address.
// Entries 0-3 VIC-II, 4-7 SID, 8-11 colour RAM, 12 CIA 1, 13 CIA 2, 14 and
// 15 the cartridge's I/O areas. The peek table holds the debugger's reads:
// the same bytes without the side effects of the processor's reads.
extern TBusHandler C64_IOReadTable[16];
extern TBusHandler C64_IOWriteTable[16];
extern TBusHandler C64_IOPeekTable[16];

// A chip's routines in I/O entries first to last: the processor's read, the
// debugger's read and the write.
void C64_InstallIO(uint32_t first, uint32_t last, TBusHandler read, TBusHandler peek, TBusHandler write);

// Cartridge mode 0; every processor and VIC-II page RAM, the VIC-II's view
// with the character ROM at $1000-$1FFF and $9000-$9FFF; the cartridge I/O
// pages to their defaults (writes ignored, reads leave the bus as it was).
void C64_InitMemoryMap();
// Rebuilds the processor's pages from the port and the cartridge mode.
void C64_UpdateMemoryMap();

// The plain RAM page handlers (the processor event reads RAM inline).
void C64_RAMRead(uint32_t address);
void C64_RAMWrite(uint32_t address);
// Cartridge I/O pages without a cartridge routine.
void C64_IONoRead(uint32_t address);
void C64_IONoWrite(uint32_t address);

// DebugReadHook of the machine: the processor's view of memory without side
// effects; $0000/$0001 give the port registers, I/O pages go through the
// peek table.
void C64_DebugRead(uint32_t address);
// The same as a byte (the rest of the bus untouched).
uint8_t C64_Peek(uint16_t address);
