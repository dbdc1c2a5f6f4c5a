/*
 * Decodes the mapper's control registers and turns them into bus handlers. Writes at $5000-$5FFF
 * of banks $01-$0D set bits of MCC.Pending, and a write in bank $0E copies them into MCC.Bits and
 * calls MCC_UpdateMaps. MCC_UpdateMaps first gives every bank half a default device, then lets the
 * layout bits and the base-ROM bits override parts of that map; later Map calls win. The same pass
 * fills MCCOffsets, through which the pack and PSRAM handlers turn a bus address into a device
 * offset. Handlers and offsets derive from MCC.Bits alone, so a state load restores only the two
 * bit sets and rebuilds the maps.
 */
#include "sfc/chips/bscmcc.h"

#include "frame/bus.h"
#include "frame/sram.h"
#include "sfc/chips/bsmc.h"
#include "sfc/chips/psram.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord BSCMCCChip = Chip_Record("BSC-MCC", MCC_Attach);
constinit TMCCState MCC{};
uint32_t MCCOffsets[512];

namespace {

constexpr uint32_t kBlockSize = 4;
uint8_t blockData[kBlockSize];

void PackState() { State_RunPack(blockData, kBlockSize, false, MCC_PackBlock); }
// The handlers and MCCOffsets are not in the block, so they are rebuilt from the loaded bits;
// without this a load would keep the previous run's maps.
void AfterLoad() {
  State_RunPack(blockData, kBlockSize, true, MCC_PackBlock);
  MCC_UpdateMaps();
}
constinit TStateBlock mccBlock = State_Block("BMCC", blockData, kBlockSize, AfterLoad, PackState);

inline bool Bit(int n) { return (MCC.Bits >> n) & 1; }

inline uint32_t DeviceOffset(uint32_t address) {
  // The bank-half index is address bits 15-23: $21:8123 uses entry $43, which the 32K layout sets
  // to $21 x $8000, giving device offset $108123.
  return MCCOffsets[(address >> 15) & 0x1FF] + (address & 0x7FFF);
}

void PSRAMRead(uint32_t address) { DataBus = PSRAM_Read(DeviceOffset(address)); }
void PSRAMWrite(uint32_t address) { PSRAM_Write(DeviceOffset(address), DataBus); }
void PackRead(uint32_t address) { DataBus = BSMC_Read(DeviceOffset(address)); }
void PackWrite(uint32_t address) { BSMC_Write(DeviceOffset(address), DataBus); }

enum TDevice { kOpenBus, kPack, kPSRAM, kBaseROM };
enum THalves { kLower = 1, kUpper = 2, kBoth = 3 };

// The handlers of count banks from first on, in the halves given. Banks
// $7E-$7F (work RAM) are never touched.
void Map(uint32_t first, uint32_t count, THalves halves, TDevice device) {
  // kReads is indexed by TDevice, so its order must follow the enum.
  static constexpr TBusHandler kReads[4] = {Bus_OpenBusRead, PackRead, PSRAMRead, SFC_ROMRead};
  TBusHandler write = Bus_NoWrite;
  if (device == kPSRAM) write = PSRAMWrite;
  // The pack's write permission is read from bit 12 when the map is built, so a change of that bit
  // takes effect only at the next MCC_UpdateMaps.
  if (device == kPack && Bit(12)) write = PackWrite;
  for (uint32_t bank = first; bank < first + count && bank < 256; bank++) {
    if (bank == 0x7E || bank == 0x7F) continue;
    for (uint32_t half = 0; half < 2; half++) {
      if (!(halves & (1 << half))) continue;
      // Half 0 is offsets $0000-$7FFF and half 1 is $8000-$FFFF, matching the bank-half index
      // DeviceOffset uses.
      const uint32_t entry = kSFCBankHalfBase + bank * 2 + half;
      Bus_SetHandlers(entry, entry, kReads[device], write);
    }
  }
}

// Banks $00-$3F and $80-$BF answer at $5000-$5FFF: banks $00-$0F the
// control bits, $10-$17 the battery RAM; the others are open bus.
void ReadRegister(uint32_t address) {
  const uint32_t bank = (address >> 16) & 0xFF;
  if (bank <= 0x0E) {
    const int n = bank == 0x0E ? 14 : static_cast<int>(bank);
    // Bit 7 carries the control bit; bits 0-6 keep the open-bus value already on the bus.
    DataBus = static_cast<uint8_t>((DataBus & 0x7F) | (Bit(n) << 7));
  } else if (bank >= 0x10 && bank <= 0x17) {
    AccessClass = SFC_CLASS_SRAM;
    // Bank $10 starts the RAM at 0 and each further bank adds $1000; SRAMMask then folds the
    // offset into the RAM's size.
    const uint32_t offset = ((bank - 0x10) * 0x1000 + (address & 0xFFF)) & SRAMMask;
    DataBus = SRAMBuffer[offset & (kSRAMBufferSize - 1)];
  }
}

void WriteRegister(uint32_t address) {
  const uint32_t bank = (address >> 16) & 0xFF;
  // Only bit 7 of the written byte counts. Bank $00, bank $0F and banks above $17 ignore writes,
  // so Pending bits 0, 14 and 15 keep their reset values.
  if (bank >= 0x01 && bank <= 0x0D) {
    const uint16_t bit = static_cast<uint16_t>(1u << bank);
    MCC.Pending = static_cast<uint16_t>((MCC.Pending & ~bit) | ((DataBus & 0x80) ? bit : 0));
  } else if (bank == 0x0E) {
    // All sixteen pending bits are copied at once, so a layout changed by several register writes
    // never shows half done.
    MCC.Bits = MCC.Pending;
    MCC_UpdateMaps();
  } else if (bank >= 0x10 && bank <= 0x17) {
    AccessClass = SFC_CLASS_SRAM;
    const uint32_t offset = ((bank - 0x10) * 0x1000 + (address & 0xFFF)) & SRAMMask;
    SRAMBuffer[offset & (kSRAMBufferSize - 1)] = DataBus;
  }
}

void Layout32K() {
  if (Bit(9)) Map(Bit(11) ? 0x40 : 0x00, 0x20, kBoth, kOpenBus);
  // Bits 5 and 6 pick one of four 32-bank windows: 0, $20, $40 or $60.
  const uint32_t window = 0x20u * Bit(5) + 0x40u * Bit(6);
  if (Bit(3)) {
    Map(0x70, 0x0E, kLower, kPSRAM);
    Map(window, 16, kBoth, kPSRAM);
  }
  if (Bit(10)) Map(Bit(11) ? 0xC0 : 0x80, 0x20, kBoth, kOpenBus);
  if (Bit(4)) {
    Map(0xF0, 0x10, kLower, kPSRAM);
    Map(0x80 + window, 16, kBoth, kPSRAM);
  }
  // In this layout both halves of a bank name the same 32 KB of the device, bank x $8000, so the
  // upper half mirrors the lower.
  for (uint32_t bank = 0; bank < 256; bank++) MCCOffsets[2 * bank] = MCCOffsets[2 * bank + 1] = bank * 0x8000;
}

// PSRAM in the region from first ($00 or $80): 8 banks in the window and
// the 8 banks $40 above them, then the region's lower halves.
void PSRAMRegion64K(uint32_t first) {
  // Here bits 5 and 6 pick 0, $10, $20 or $30.
  const uint32_t window = 0x10u * Bit(5) + 0x20u * Bit(6);
  Map(first + window, 8, kBoth, kPSRAM);
  Map(first + window + 0x40, 8, kBoth, kPSRAM);
  // These calls come after the window mappings and override them. With a window of 0, banks
  // $00-$07 first get PSRAM in both halves, then their lower halves turn open bus, so only
  // $00-$07:8000-$FFFF stay PSRAM.
  Map(first, 0x20, kLower, kOpenBus);
  Map(first + 0x20, 0x20, kLower, kPSRAM);
}

// An open-bus hole: 16 banks and the 16 banks $40 above them.
void Hole64K(uint32_t first) {
  Map(first, 0x10, kBoth, kOpenBus);
  Map(first + 0x40, 0x10, kBoth, kOpenBus);
}

void Layout64K() {
  if (Bit(9)) Hole64K(Bit(11) ? 0x20 : 0x00);
  if (Bit(3)) PSRAMRegion64K(0x00);
  if (Bit(10)) Hole64K(Bit(11) ? 0xA0 : 0x80);
  if (Bit(4)) PSRAMRegion64K(0x80);
  // Each bank half gets its own 32 KB of device space, k x $8000, so one bank spans 64 KB.
  for (uint32_t k = 0; k < 512; k++) MCCOffsets[k] = k * 0x8000;
}

}  // namespace

void MCC_PackBlock(TStatePack& p) {
  p.Field(MCC.Bits);
  p.Field(MCC.Pending);
}

void MCC_UpdateMaps() {
  // Defaults: the lower halves of $00-$3F and $80-$BF are open bus, while their upper halves and
  // all of $40-$7D and $C0-$FF are the pack. The layout and base-ROM calls below override parts of
  // this.
  Map(0x00, 0x40, kLower, kOpenBus);
  Map(0x00, 0x40, kUpper, kPack);
  Map(0x80, 0x40, kLower, kOpenBus);
  Map(0x80, 0x40, kUpper, kPack);
  Map(0x40, 0x3E, kBoth, kPack);
  Map(0xC0, 0x40, kBoth, kPack);
  if (Bit(2)) Layout64K();
  else Layout32K();
  // Bits 7 and 8 map the base cartridge's ROM last, so they win over any layout.
  if (Bit(7)) Map(0x00, 0x40, kUpper, kBaseROM);
  if (Bit(8)) Map(0x80, 0x40, kUpper, kBaseROM);
}

void MCC_Reset() {
  // A default-constructed state holds the reset bits in both sets.
  MCC = TMCCState{};
  MCC_UpdateMaps();
}

void MCC_Attach() {
  PSRAM_Attach();
  BSMC_Attach();
  MCC_Reset();
  // Pages $50-$5F take the register and battery-RAM handlers, which sort accesses by bank.
  Bus_SetHandlers(0x50, 0x5F, ReadRegister, WriteRegister);
  SFC_ForwardPages6000();
  State_RegisterBlock(mccBlock);
}
