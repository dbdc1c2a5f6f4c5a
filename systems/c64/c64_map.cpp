/*
 * Builds the processor's page table from the firmware images, the cartridge banks and the
 * processor port. Page 0 routes $0000/$0001 to the port registers, and a write to either one
 * rebuilds the map at once. I/O pages pass the full address to one of 16 per-page routines chosen
 * by address bits 11-8. C64_InitMemoryMap sets RAM and the VIC-II's character ROM once;
 * C64_UpdateMemoryMap then lays the overlays over the processor's pages.
 */
#include "systems/c64/c64_map.h"

#include "frame/common.h"
#include "systems/c64/c64_cpu.h"

uint8_t C64_KernalROM[kC64KernalSize];
uint8_t C64_BasicROM[kC64BasicSize];
uint8_t C64_CharROM[kC64CharSize];
uint8_t C64_ROML[kC64CartAreaSize];
uint8_t C64_ROMH[kC64CartAreaSize];

TC64Cartridge C64Cart;

TBusHandler C64_IOReadTable[16];
TBusHandler C64_IOWriteTable[16];
TBusHandler C64_IOPeekTable[16];

namespace {

// Entries of the VIC-II's view of memory in the read table.
constexpr uint32_t kVICView = 256;

void KernalRead(uint32_t address) { DataBus = C64_KernalROM[address & 0x1FFF]; }
void BasicRead(uint32_t address) { DataBus = C64_BasicROM[address & 0x1FFF]; }
void CharRead(uint32_t address) { DataBus = C64_CharROM[address & 0xFFF]; }
// ROMLBank is a byte offset, so bank 3 (0x6000) read at $8123 gives C64_ROML[0x6123].
void ROMLRead(uint32_t address) { DataBus = C64_ROML[C64Cart.ROMLBank + (address & 0x1FFF)]; }
void ROMHRead(uint32_t address) { DataBus = C64_ROMH[C64Cart.ROMHBank + (address & 0x1FFF)]; }

// Address $D405 picks entry 4, so every $D4xx address reaches the SID's routine.
void IORead(uint32_t address) { C64_IOReadTable[(address >> 8) & 0x0F](address); }
void IOWrite(uint32_t address) { C64_IOWriteTable[(address >> 8) & 0x0F](address); }

// Page 0: the processor port answers at $0000 and $0001 (the RAM beneath
// them is never reached), RAM everywhere else.
void Page0Read(uint32_t address) {
  address &= 0xFF;
  if (address == 0)
    DataBus = C64CPU.PortDDR;
  else if (address == 1)
    DataBus = C64_PortValue();
  else
    DataBus = WorkRAM[address];
}

void Page0Write(uint32_t address) {
  address &= 0xFF;
  if (address > 1) {
    WorkRAM[address] = DataBus;
    return;
  }
  if (address == 0)
    C64CPU.PortDDR = DataBus;
  else
    C64CPU.PortData = DataBus;
  // The port's LORAM, HIRAM and CHAREN bits choose the overlays, so the map must follow each
  // change of PortDDR or PortData.
  C64_UpdateMemoryMap();
}

}  // namespace

void C64_RAMRead(uint32_t address) { DataBus = WorkRAM[address & 0xFFFF]; }
void C64_RAMWrite(uint32_t address) { WorkRAM[address & 0xFFFF] = DataBus; }
void C64_IONoRead(uint32_t) { AccessClass = 0; }
void C64_IONoWrite(uint32_t) {}

void C64_InstallIO(uint32_t first, uint32_t last, TBusHandler read, TBusHandler peek, TBusHandler write) {
  for (uint32_t entry = first; entry <= last; entry++) {
    C64_IOReadTable[entry] = read;
    C64_IOPeekTable[entry] = peek;
    C64_IOWriteTable[entry] = write;
  }
}

void C64_InitMemoryMap() {
  C64Cart = TC64Cartridge{};
  // Entries 0-511 cover both the processor's pages and the VIC-II's 256 pages.
  Bus_SetHandlers(0, 2 * 256 - 1, C64_RAMRead, C64_RAMWrite);
  Bus_SetHandlers(kVICView + 0x10, kVICView + 0x1F, CharRead, nullptr);
  Bus_SetHandlers(kVICView + 0x90, kVICView + 0x9F, CharRead, nullptr);
  C64_InstallIO(0, 15, C64_IONoRead, C64_IONoRead, C64_IONoWrite);
}

void C64_UpdateMemoryMap() {
  // Pages 1-255 are reset to RAM first so that no overlay from the previous configuration
  // survives.
  Bus_SetHandlers(0x01, 0xFF, C64_RAMRead, C64_RAMWrite);
  ReadHandlers[0] = Page0Read;
  WriteHandlers[0] = Page0Write;
  const uint8_t mode = C64Cart.Mode;
  if (mode == C64_CART_ULTIMAX) {
    // In Ultimax mode pages $00-$0F stay RAM and every other page reads the default, then ROML,
    // ROMH and I/O are laid over it.
    Bus_SetHandlers(0x10, 0xFF, Bus_DefaultRead, Bus_NoWrite);
    Bus_SetHandlers(0x80, 0x9F, ROMLRead, nullptr);
    Bus_SetHandlers(0xE0, 0xFF, ROMHRead, nullptr);
    Bus_SetHandlers(0xD0, 0xDF, IORead, IOWrite);
    return;
  }
  const uint8_t port = C64_PortValue();
  const bool loram = port & 1;
  const bool hiram = port & 2;
  const bool charen = port & 4;
  // The usual port value $37 sets all three bits: BASIC, I/O and KERNAL.
  if (hiram && loram) {
    if (mode == C64_CART_8K || mode == C64_CART_16K) Bus_SetHandlers(0x80, 0x9F, ROMLRead, nullptr);
    Bus_SetHandlers(0xA0, 0xBF, mode == C64_CART_16K ? ROMHRead : BasicRead, nullptr);
  } else if (hiram && mode == C64_CART_16K) {
    Bus_SetHandlers(0xA0, 0xBF, ROMHRead, nullptr);
  }
  // With HIRAM and LORAM both clear, $D000-$DFFF stays RAM whatever CHAREN says.
  if (hiram || loram) {
    if (charen)
      Bus_SetHandlers(0xD0, 0xDF, IORead, IOWrite);
    else
      Bus_SetHandlers(0xD0, 0xDF, CharRead, nullptr);
  }
  if (hiram) Bus_SetHandlers(0xE0, 0xFF, KernalRead, nullptr);
}

void C64_DebugRead(uint32_t address) {
  address &= 0xFFFF;
  const TBusHandler read = ReadHandlers[address >> 8];
  // IORead would run the chips' processor reads, which can clear registers, so pages mapped to I/O
  // take the peek routine.
  if (read == IORead)
    C64_IOPeekTable[(address >> 8) & 0x0F](address);
  else
    read(address);
}

uint8_t C64_Peek(uint16_t address) {
  // The bus value is restored so that a peek leaves the running processor's data bus as it was.
  const uint8_t saved = DataBus;
  C64_DebugRead(address);
  const uint8_t value = DataBus;
  DataBus = saved;
  return value;
}
