/*
 * Maps the PC's 1 MB physical memory and its 1024 I/O ports onto the shared bus handler tables,
 * with every value passing through DataBus. IBM_MapMemory must run before any access: it loads the
 * BIOS into the page window, points the 32 read pages of 32 KB at RAM or the window, and routes
 * four handler slots from kIBMPortHandlerBase to the port tables. Reads use a page pointer when it
 * is set and the page's handler otherwise; writes always go through handlers.
 */
#include "systems/ibmpc/ibm_bus.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/rom.h"

const uint8_t* IBMReadPages[32];
TIBMPortRead IBM_PortReadTable[1024];
TIBMPortWrite IBM_PortWriteTable[1024];
uint16_t IBMLoggedPort = 0;

namespace {

// With 32 KB pages, pages 30 and 31 cover $F0000-$FFFFF, the top 64 KB.
constexpr uint32_t kBIOSFirstPage = 30;

void ReadZero(uint32_t) { DataBus = 0; }
void Ignore(uint32_t) {}

void RAMRead(uint32_t address) { DataBus = RomArena[address & (kIBMMemorySize - 1)]; }
void RAMWrite(uint32_t address) { RomArena[address & (kIBMMemorySize - 1)] = DataBus; }
// The BIOS pages read the image; writes reach the RAM beneath.
void BIOSRead(uint32_t address) { DataBus = PageWindow[address & 0xFFFF]; }

// Only the low 10 bits pick an entry, so port $7F8 reaches the same routine as $3F8.
void PortDispatchRead(uint32_t port) { DataBus = IBM_PortReadTable[port & 0x3FF](static_cast<uint16_t>(port)); }
void PortDispatchWrite(uint32_t port) { IBM_PortWriteTable[port & 0x3FF](static_cast<uint16_t>(port), DataBus); }

}  // namespace

void IBM_MapMemory() {
  // The window may hold another machine's bytes: a missing or short BIOS
  // leaves zeros.
  Common_ZeroBytes(PageWindow, kPageWindowSize);
  const std::string bios = Common_DataFile("ibm/bios.bin");
  Log_FileNotFound(Common_LoadFile(bios, kPageWindowSize, PageWindow), bios);

  // The machine's memory is the first 1 MB of the arena; nothing else may be
  // handed out there.
  if (RomNext < ImageBase + kIBMMemorySize) Rom_TakeBlock(static_cast<uint32_t>(ImageBase + kIBMMemorySize - RomNext));

  Common_FillPointers<TBusHandler>(WriteHandlers, Ignore, kHandlerCount);
  Common_FillPointers<TBusHandler>(ReadHandlers, ReadZero, kHandlerCount);
  // These partial fills run after the full ones, so handler slots from kIBMPortHandlerBase on keep
  // Ignore and ReadZero.
  Common_FillPointers<TBusHandler>(WriteHandlers, RAMWrite, kIBMPortHandlerBase);
  Common_FillPointers<TBusHandler>(ReadHandlers, RAMRead, kIBMPortHandlerBase);
  ReadHandlers[kBIOSFirstPage] = BIOSRead;
  ReadHandlers[kBIOSFirstPage + 1] = BIOSRead;
  for (uint32_t page = 0; page < 32; page++)
    IBMReadPages[page] = page < kBIOSFirstPage ? RomArena + (page << 15) : PageWindow + ((page - kBIOSFirstPage) << 15);
  Common_FillPointers<TIBMPortWrite>(IBM_PortWriteTable, IBM_PortIgnore, 1024);
  Common_FillPointers<TIBMPortRead>(IBM_PortReadTable, IBM_PortReadZero, 1024);
  for (uint32_t i = 0; i < 4; i++) {
    ReadHandlers[kIBMPortHandlerBase + i] = PortDispatchRead;
    WriteHandlers[kIBMPortHandlerBase + i] = PortDispatchWrite;
  }
}

[[gnu::hot]] uint8_t IBM_ReadByte(uint32_t physical) {
  physical &= kIBMMemorySize - 1;
  if (const uint8_t* page = IBMReadPages[physical >> 15]) return page[physical & 0x7FFF];
  ReadHandlers[physical >> 15](physical);
  return DataBus;
}

[[gnu::hot]] void IBM_WriteByte(uint32_t physical, uint8_t value) {
  physical &= kIBMMemorySize - 1;
  DataBus = value;
  WriteHandlers[physical >> 15](physical);
}

void IBM_DebugRead(uint32_t address) { DataBus = IBM_ReadByte(address); }

uint8_t IBM_PortRead(uint16_t port) {
  // Cleared first so a handler that sets nothing reads as 0.
  DataBus = 0;
  // Port $3F8 >> 8 gives 3, the fourth dispatch slot.
  ReadHandlers[kIBMPortHandlerBase + (port >> 8)](port);
  return DataBus;
}

void IBM_PortWrite(uint16_t port, uint8_t value) {
  DataBus = value;
  WriteHandlers[kIBMPortHandlerBase + (port >> 8)](port);
}

void IBM_SetPortRead(uint16_t port, TIBMPortRead routine) {
  // A null routine leaves the entry as it was.
  if (routine) IBM_PortReadTable[port & 0x3FF] = routine;
}

void IBM_SetPortWrite(uint16_t port, TIBMPortWrite routine) {
  if (routine) IBM_PortWriteTable[port & 0x3FF] = routine;
}

uint8_t IBM_LogPortRead(uint16_t port) {
  // Records the port and logs it; the read gives 0.
  IBMLoggedPort = port;
  TShortStr line("PORT R ");
  Common_PStrAppendHexWordL(line, port);
  Log_Line(line);
  return 0;
}

uint8_t IBM_PortReadZero(uint16_t) { return 0; }
void IBM_PortIgnore(uint16_t, uint8_t) {}
