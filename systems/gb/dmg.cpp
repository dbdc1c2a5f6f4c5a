#include "systems/gb/dmg.h"

#include "frame/common.h"
#include "frame/state.h"
#include "systems/gb/dmg_apu.h"
#include "systems/gb/dmg_cart.h"
#include "systems/gb/dmg_cpu.h"
#include "systems/gb/dmg_ppu.h"
#include "frame/bus.h"
#include "frame/video.h"

namespace {
// The shade colours: the defaults, then "dmg/palette.bin" over them.
void DMG_LoadShades();
}  // namespace

constinit TChipRecord DMGMachine = Chip_Record("DMG-001", DMG_AttachMachine);

TBusHandler DMGHighReadHandlers[512];
TBusHandler DMGHighWriteHandlers[512];
TDMGDMABus DMGDMABus;
const uint8_t* DMGReadPages[256];
uint32_t DMGShadeColors[4] = {kDMGDefaultShades[0], kDMGDefaultShades[1], kDMGDefaultShades[2],
                              kDMGDefaultShades[3]};

namespace {
constexpr uint32_t kWRAMSize = 0x2000;
constinit TStateBlock wramBlock = State_Block("WRAM", WorkRAM, kWRAMSize);
}  // namespace

// ---- machine ----

// The state list of a Game Boy holds, in order: the cartridge RAM block, the
// controller's block, "CPU1", "WRAM", "PPU1", "VRAM", "APU1" and the event
// block "DMGE" (systems/gb/dmg_cpu.h).
void DMG_AttachMachine() {
  for (const uint8_t*& page : DMGReadPages) page = nullptr;
  DMG_LoadShades();
  DMG_ResetHighTables();
  Chip_Attach(DMGCPUChip);
  DMG_WRAM_Attach();
  Chip_Attach(DMGPPUChip);
  DMG_VRAM_RegisterState();
  Chip_Attach(DMGAPUChip);
  // Last in attach and reset order: the post-boot state when no boot image
  // is present, and the event block.
  Chip_Attach(DMGBootChip);
}

namespace {
void DMG_LoadShades() {
  for (int i = 0; i < 4; i++) DMGShadeColors[i] = kDMGDefaultShades[i];
  uint8_t bytes[16];
  for (int i = 0; i < 4; i++) Common_PutLE32(bytes + 4 * i, kDMGDefaultShades[i]);
  Common_LoadFile(Common_DataFile("dmg/palette.bin"), sizeof(bytes), bytes);
  for (int i = 0; i < 4; i++) DMGShadeColors[i] = Common_GetLE32(bytes + 4 * i) & 0xFFFFFF;
}
}  // namespace

// ---- high tables ----

void DMG_HighNoRead(uint32_t) {}

void DMG_ResetHighTables() {
  Common_FillPointers<TBusHandler>(DMGHighReadHandlers, DMG_HighNoRead, 512);
  Common_FillPointers<TBusHandler>(DMGHighWriteHandlers, Bus_DefaultWrite, 512);
}

// ---- bus ----

void DMG_SetDMABus(TDMGDMABus bus) {
  DMGDMABus = bus;
  DMGCPU.ReadPages = bus.Class == 1 ? CPU_SM83_NoReadPages : DMGReadPages;
}

namespace {
// The rest of the processor's read: the high area and video memory by
// address test, then the page tables, whose two most frequent routines
// (mapped ROM pages and work RAM) are taken inline.
[[gnu::noinline]] uint8_t BusReadSlow(uint16_t address) {
  DataBus = 0xFF;
  if (address >= 0xFE00) {
    if (address < 0xFF80 || address == 0xFFFF) DMG_CPU_SyncRunForRead();
    DMGHighReadHandlers[address & 0x1FF](address);
    return DataBus;
  }
  if ((address >> 13) == 4) return DMG_VRAM_Read(address);
  if (DMGDMABus.Class == 1) return DataBus = DMGDMABus.Byte;
  AccessClass = 1;
  const TBusHandler read = ReadHandlers[address >> 8];
  if (read == DMG_ROMPageRead) return DataBus = PageWindow[address];
  if (read == DMG_WRAM_Read) return DataBus = WorkRAM[address & 0x1FFF];
  read(address);
  return DataBus;
}
}  // namespace

// The processor's read: ROM and work RAM pages as plain bytes while OAM
// DMA leaves the external bus alone, everything else in BusReadSlow.
[[gnu::hot]] uint8_t DMG_BusRead(uint16_t address) {
  const uint8_t* page = DMGReadPages[address >> 8];
  if (page && DMGDMABus.Class != 1) [[likely]] {
    AccessClass = 1;
    return DataBus = page[address & 0xFF];
  }
  return BusReadSlow(address);
}

[[gnu::hot]] void DMG_BusWrite(uint16_t address, uint8_t value) {
  DataBus = value;
  if (address >= 0xFE00) {
    if (address < 0xFF80 || address == 0xFFFF) DMG_CPU_SyncRun();
    DMGHighWriteHandlers[address & 0x1FF](address);
    return;
  }
  if ((address >> 13) == 4) {
    DMG_VRAM_Write(address, value);
    return;
  }
  if (DMGDMABus.Class == 1) return;
  const TBusHandler write = WriteHandlers[address >> 8];
  if (write == DMG_WRAM_Write) {
    WorkRAM[address & 0x1FFF] = value;
    return;
  }
  write(address);
}

uint8_t DMG_DMARead(uint16_t address) {
  DataBus = 0xFF;
  if ((address >> 13) == 4) {
    // The video bus, also while drawing locks video memory (the read gives
    // $FF then and leaves AccessClass alone).
    AccessClass = 3;
    return DMG_VRAM_Read(address);
  }
  AccessClass = 1;
  ReadHandlers[address >> 8](address);
  return DataBus;
}

void DMG_DebugRead(uint32_t address) { DMG_BusRead(static_cast<uint16_t>(address)); }

// ---- work RAM ----

void DMG_WRAM_Read(uint32_t address) { DataBus = WorkRAM[address & 0x1FFF]; }
void DMG_WRAM_Write(uint32_t address) { WorkRAM[address & 0x1FFF] = DataBus; }

void DMG_WRAM_Attach() {
  Common_LoadFile(Common_DataFile("dmg/wram.bin"), kWRAMSize, WorkRAM);
  for (uint32_t page = 0xC0; page <= 0xFF; page++) {
    ReadHandlers[page] = DMG_WRAM_Read;
    WriteHandlers[page] = DMG_WRAM_Write;
    if (page < 0xFE) DMGReadPages[page] = WorkRAM + ((page << 8) & 0x1FFF);
  }
  State_RegisterBlock(wramBlock);
}

void DMG_Init() { DMG_APU_Init(); }
