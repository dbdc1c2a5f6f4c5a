// IBM_BUS: the IBM PC's memory and I/O-port map.
//
// Memory: 20-bit physical addresses in 32 KB pages; a byte is read through
// ReadHandlers[address bits 19-15] and written through WriteHandlers[...]
// (a read handler leaves the byte in DataBus, a write handler takes it from
// there). Pages 0-29 are RAM (the first 1 MB of the ROM arena, so a loaded
// ".286" image is the memory from address 0), page 22 the display
// adapter's text memory (ibm_mda), pages 30-31 read the BIOS image in
// PageWindow and write the RAM beneath it.
//
// Ports: entry 512 + (port bits 15-8) of the same tables; entries 512-515
// (ports $000-$3FF) dispatch through two per-port tables of 1024 routines
// each, which the chips fill at attach. Every other port reads 0 and
// ignores writes.
#pragma once

#include <cstdint>

using TIBMPortRead = uint8_t (*)(uint16_t port);
using TIBMPortWrite = void (*)(uint16_t port, uint8_t value);

constexpr uint32_t kIBMMemorySize = 0x100000;
constexpr uint32_t kIBMPortHandlerBase = 512;

// The memory pages as plain bytes where a page's read handler is a plain
// array read (RAM, the BIOS), nullptr where the handler does more (the
// adapter's mirrored page). Whoever installs a page's read handler sets its
// entry; the processor reads through it and falls back on the handler.
extern const uint8_t* IBMReadPages[32];

extern TIBMPortRead IBM_PortReadTable[1024];
extern TIBMPortWrite IBM_PortWriteTable[1024];
// The port of the last IBM_LogPortRead.
extern uint16_t IBMLoggedPort;

// Loader step for ".286" images: the BIOS into PageWindow (cleared first,
// so a missing "ibm/bios.bin" leaves zeros, logged as not found), then the
// handler and port tables. The machine's attach hook runs after it.
void IBM_MapMemory();

// Memory at a physical address (cut to 20 bits).
uint8_t IBM_ReadByte(uint32_t physical);
void IBM_WriteByte(uint32_t physical, uint8_t value);
// DebugReadHook of the machine: IBM_ReadByte of the address's low 20 bits,
// the byte left in DataBus. No memory read changes any state.
void IBM_DebugRead(uint32_t address);

uint8_t IBM_PortRead(uint16_t port);
void IBM_PortWrite(uint16_t port, uint8_t value);
// Store a routine in the per-port table at port and $3FF; nullptr leaves
// the entry as it is.
void IBM_SetPortRead(uint16_t port, TIBMPortRead routine);
void IBM_SetPortWrite(uint16_t port, TIBMPortWrite routine);
// A port read that logs "PORT R " and the port as four lower-case hex
// digits; it reads 0.
uint8_t IBM_LogPortRead(uint16_t port);
// The empty port routines every entry starts with.
uint8_t IBM_PortReadZero(uint16_t port);
void IBM_PortIgnore(uint16_t port, uint8_t value);

// A chip's save block as the chip's state moves in and out of it, field by
// field, little-endian: one routine per chip walks its fields once and the
// cursor's direction decides whether they are stored or loaded.
struct TIBMBlockCursor {
  uint8_t* At;
  bool Save;

  void Byte(uint8_t& v) {
    if (Save)
      *At = v;
    else
      v = *At;
    At++;
  }
  void Word(uint16_t& v) {
    if (Save) {
      At[0] = static_cast<uint8_t>(v);
      At[1] = static_cast<uint8_t>(v >> 8);
    } else {
      v = static_cast<uint16_t>(At[0] | At[1] << 8);
    }
    At += 2;
  }
  void Bytes(uint8_t* v, int count) {
    for (int i = 0; i < count; i++) Byte(v[i]);
  }
  void Skip(int count) {
    if (Save)
      for (int i = 0; i < count; i++) At[i] = 0;
    At += count;
  }
};
