/*
 * Emulates the cartridge controllers behind the ROM area $0000-$7FFF and the RAM window
 * $A000-$BFFF. An attach routine installs handlers on the 256-byte pages $00-$7F and $A0-$BF and
 * registers its registers as a state block whose after-load hook re-maps the banks; a reset either
 * clears the registers and re-maps or only re-maps. Handlers get the address and move the byte
 * through DataBus, and bank changes end in MBC_MapBank0 or MBC_MapBank1. Cartridge RAM goes
 * through the slots set by the "SRAM" record, while MBC2 and MBC3 keep their own bytes, also kept
 * in a controller file when the battery flag is set. DMG_ControllerFor picks the record from the
 * cartridge type byte.
 */
#include "systems/gb/dmg_mbc.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "platform/host.h"
#include "systems/gb/dmg_cart.h"

// Shared by MBC1, MBC5, MBC6 and MBC7: [0] RAM enable, [1] ROM bank, [2] RAM bank or upper bits,
// [3] mode or bank bit 8.
uint8_t MBCRegisters[4];
// [0] RAM enable, [1] ROM bank, [4..515] the 512 RAM cells, which are also the controller file's
// contents.
uint8_t MBC2Block[516];
// [0] RAM enable, [1] ROM bank, [2] RAM or clock select, [3] last $6000-$7FFF write, [4..10] the
// clock bytes written to the controller file.
uint8_t MBC3Block[11];

namespace {

// One block, set up again with the tag and data of whichever of these controllers attaches.
TStateBlock sharedBlock;  // MBC1, MBC2, MBC3, MBC5, MBC6, MBC7, Camera
uint8_t mmm01Regs[6];     // control, bank, RAM bank, mode, base, mask complement
uint8_t cameraRegs[4];    // enable, bank, RAM bank / register select, last $6000 value
uint8_t tama5Regs[4];     // register 0, register 1, reserved, selected register
uint8_t huc1Regs[1];
uint8_t huc3Regs[10];     // mode, bank, RAM bank, -, data, -, 1, -, -, -

// The enable register is stored whole; only a low nibble of $A opens the RAM, so $0A and $FA both
// enable.
inline bool RAMEnabled(uint8_t enable) { return (enable & 0x0F) == 0x0A; }
// Keeps the offset inside the 8K window: $A123 gives $0123.
inline uint32_t Offset(uint32_t address) { return address & 0x1FFF; }

// The cartridge RAM through the battery store's slots (DataBus convention).
inline void RAMRead(uint32_t address) { SRAMReadHandler(address); }
inline void RAMWrite(uint32_t address) { SRAMWriteHandler(address); }
// A read that nothing answers: the bus's $FF, class open bus.
inline void OpenRead() {
  DataBus = 0xFF;
  AccessClass = 0;
}

// Pages are address shr 8, so $00-$7F cover $0000-$7FFF.
void InstallROMWrites(TBusHandler write) {
  for (uint32_t p = 0x00; p <= 0x7F; p++) WriteHandlers[p] = write;
}
// A null handler leaves the page's current handler in place.
void InstallRAMWindow(TBusHandler read, TBusHandler write) {
  for (uint32_t p = 0xA0; p <= 0xBF; p++) {
    if (read) ReadHandlers[p] = read;
    if (write) WriteHandlers[p] = write;
  }
}
void RegisterShared(const char* tag, void* data, uint32_t size, TStateHook afterLoad) {
  State_InitBlock(sharedBlock, tag, data, size, afterLoad);
  State_RegisterBlock(sharedBlock);
}

// ---- "SRAM" ----

// A battery file larger than the cartridge RAM is not read, and the file is
// not written back over at detach.
void RAMAttach() {
  // The handlers must be set before any controller maps RAM accesses onto them.
  SRAMReadHandler = SRAM_Read;
  SRAMWriteHandler = SRAM_Write;
  std::memset(SRAMBuffer, 0, kSRAMBufferSize);
  SRAM_RegisterState();
  uint64_t size = 0;
  if (RAMFile.Enabled && Host_FileSize(RAMFile.Name, size) == HOST_READ_OK &&
      size > static_cast<uint64_t>(SRAMSize)) {
    Log_FileError("Battery file larger than the cartridge RAM, not used: ", RAMFile.Name);
    RAMFile.Enabled = false;
  }
}

// ---- the ".mbc" file ----

// Read aside first: a read that fails midway leaves the controller's memory
// as it was, and the file is kept (never written over while it stays the
// controller file). Every failure is reported.
void ReadControllerFile(uint8_t* data, size_t size) {
  // Without the battery flag the memory keeps what attach put there, zeroes for both users.
  if (!DMGBatteryFlag) return;
  uint8_t file[512];
  // A short file copies only the bytes it holds; the rest of the memory stays as it was.
  if (size > sizeof(file)) size = sizeof(file);
  size_t got = 0;
  switch (Host_ReadFile(DMGControllerFile, file, size, got)) {
    case HOST_READ_MISSING:
      break;
    case HOST_READ_FAILED:
      Host_ReportFileFailure(HOST_FILE_READ, "Unable to read controller file", DMGControllerFile);
      break;
    case HOST_READ_OK:
      std::memcpy(data, file, got);
      break;
  }
}
void WriteControllerFile(const uint8_t* data, size_t size) {
  // The file is written whole in one atomic replace, so a failed write leaves the old one.
  if (!DMGBatteryFlag || DMGControllerFile.empty()) return;
  if (!Host_WriteFileAtomic(DMGControllerFile, data, size))
    Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write controller file", DMGControllerFile);
}

// ---- MBC1 ----

void MBC1Remap() {
  // Bank 0 is turned into 1 before the upper bits are added; with [1] = 0, [2] = 2 and mode 0 the
  // bank is 1 + 64 = 65.
  uint32_t b = MBCRegisters[1] & 0x1F;
  if (b == 0) b = 1;
  if (!(MBCRegisters[3] & 1)) b += (MBCRegisters[2] & 3) * 32u;
  MBC_MapBank1(b);
}
void MBC1Write(uint32_t address) {
  const uint8_t v = DataBus;
  uint8_t* r = MBCRegisters;
  uint8_t value;
  int index;
  // Address shr 13 picks the register: $0000-$1FFF enable, $2000-$3FFF bank low 5 bits,
  // $4000-$5FFF 2 bits, $6000-$7FFF mode.
  switch (address >> 13) {
    case 0: r[0] = v; return;
    case 1: index = 1; value = v & 0x1F; break;
    case 2: index = 2; value = v & 3; break;
    default: index = 3; value = v & 1; break;
  }
  // An unchanged value skips the re-map; the enable register never needs one.
  if (r[index] == value) return;
  r[index] = value;
  MBC1Remap();
}
uint32_t MBC1RAMAddress(uint32_t address) {
  // In mode 1 register 2 picks the RAM bank: [2] = 3 and $A123 give $6123; in mode 0 only bank 0
  // is reached.
  return (MBCRegisters[3] & 1) ? ((MBCRegisters[2] & 3u) << 13) + Offset(address) : Offset(address);
}
void MBC1RAMRead(uint32_t address) {
  if (RAMEnabled(MBCRegisters[0])) RAMRead(MBC1RAMAddress(address));
}
void MBC1RAMWrite(uint32_t address) {
  if (RAMEnabled(MBCRegisters[0])) RAMWrite(MBC1RAMAddress(address));
}
void MBC1Attach() {
  InstallROMWrites(MBC1Write);
  InstallRAMWindow(MBC1RAMRead, MBC1RAMWrite);
  RegisterShared("MBC1", MBCRegisters, 4, MBC1Remap);
}
void MBC1Reset() {
  std::memset(MBCRegisters, 0, 4);
  MBC1Remap();
}

// ---- MBC2 ----

void MBC2Remap() {
  // Only the low four bits count, and bank 0 becomes 1.
  uint32_t b = MBC2Block[1] & 0x0F;
  if (b == 0) b = 1;
  MBC_MapBank1(b);
}
void MBC2Write(uint32_t address) {
  // Only $0000-$3FFF is decoded: below $2000 is the enable, above it a write counts only when
  // address bit 8 is set ($2100 switches, $2000 does not).
  if (address >= 0x4000) return;
  if (address < 0x2000) {
    MBC2Block[0] = DataBus;
    return;
  }
  if (address & 0x100) {
    MBC2Block[1] = DataBus;
    MBC2Remap();
  }
}
void MBC2RAMRead(uint32_t address) {
  // Each cell holds four bits, so the upper four read as 1: a stored $05 reads $F5; the window
  // repeats every $200 bytes.
  if (RAMEnabled(MBC2Block[0])) DataBus = MBC2Block[4 + (address & 0x1FF)] | 0xF0;
  else OpenRead();
}
void MBC2RAMWrite(uint32_t address) {
  if (RAMEnabled(MBC2Block[0])) MBC2Block[4 + (address & 0x1FF)] = DataBus;
}
void MBC2Attach() {
  // Zeroed before the file read so a missing or short file starts from zero.
  std::memset(MBC2Block, 0, sizeof(MBC2Block));
  ReadControllerFile(MBC2Block + 4, 512);
  InstallROMWrites(MBC2Write);
  InstallRAMWindow(MBC2RAMRead, MBC2RAMWrite);
  RegisterShared("MBC2", MBC2Block, sizeof(MBC2Block), MBC2Remap);
}
void MBC2Detach() { WriteControllerFile(MBC2Block + 4, 512); }
void MBC2Reset() {
  std::memset(MBC2Block, 0, 4);
  MBC2Remap();
}

// ---- MBC3 ----

void MBC3Remap() {
  // Seven bank bits, with bank 0 turned into 1.
  uint32_t b = MBC3Block[1] & 0x7F;
  if (b == 0) b = 1;
  MBC_MapBank1(b);
}
void MBC3Write(uint32_t address) {
  const uint8_t v = DataBus;
  switch (address >> 13) {
    case 0: MBC3Block[0] = v; break;
    case 1:
      if (MBC3Block[1] != v) {
        MBC3Block[1] = v;
        MBC3Remap();
      }
      break;
    case 2: MBC3Block[2] = v; break;
    default: MBC3Block[3] = v; break;
  }
}
// Selects $08-$0C reach the clock bytes, never the battery RAM.
inline bool ClockSelected() { return MBC3Block[2] >= 0x08 && MBC3Block[2] <= 0x0C; }
void MBC3RAMRead(uint32_t address) {
  if (!RAMEnabled(MBC3Block[0])) return;
  // Select $08 reaches MBC3Block[4], $0C reaches MBC3Block[8]; any other select reaches RAM bank
  // (select and 3).
  if (ClockSelected()) DataBus = MBC3Block[4 + MBC3Block[2] - 0x08];
  else RAMRead(((MBC3Block[2] & 3u) << 13) + Offset(address));
}
void MBC3RAMWrite(uint32_t address) {
  if (!RAMEnabled(MBC3Block[0])) return;
  if (ClockSelected()) MBC3Block[4 + MBC3Block[2] - 0x08] = DataBus;
  else RAMWrite(((MBC3Block[2] & 3u) << 13) + Offset(address));
}
void MBC3Attach() {
  std::memset(MBC3Block, 0, sizeof(MBC3Block));
  InstallROMWrites(MBC3Write);
  InstallRAMWindow(MBC3RAMRead, MBC3RAMWrite);
  RegisterShared("MBC3", MBC3Block, sizeof(MBC3Block), MBC3Remap);
  // Registration comes before the file read, which only fills the clock bytes.
  ReadControllerFile(MBC3Block + 4, 7);
}
void MBC3Detach() { WriteControllerFile(MBC3Block + 4, 7); }
void MBC3Reset() {
  std::memset(MBC3Block, 0, 4);
  MBC3Remap();
}

// ---- MBC5, MBC6 ----

void MBC5Remap() { MBC_MapBank1(((MBCRegisters[3] & 1u) << 8 | MBCRegisters[1]) & 0x1FF); }
void MBC5Write(uint32_t address) {
  const uint8_t v = DataBus;
  // $0000-$1FFF enable, $2000-$2FFF bank low byte (re-mapped at once), $3000-$3FFF bank bit 8,
  // $4000-$5FFF RAM bank; $6000-$7FFF is ignored.
  if (address < 0x2000) {
    MBCRegisters[0] = v;
  } else if (address < 0x3000) {
    if (MBCRegisters[1] != v) {
      MBCRegisters[1] = v;
      MBC5Remap();
    }
  } else if (address < 0x4000) {
    MBCRegisters[3] = v & 1;
  } else if (address < 0x6000) {
    MBCRegisters[2] = v;
  }
}
inline uint32_t MBC5RAMAddress(uint32_t address) {
  // Sixteen 8K RAM banks: bank 2 and $A010 give $4010.
  return ((MBCRegisters[2] & 0x0Fu) << 13) + Offset(address);
}
void MBC5RAMRead(uint32_t address) {
  if (RAMEnabled(MBCRegisters[0])) RAMRead(MBC5RAMAddress(address));
}
// Differs from MBC5RAMRead only in answering open bus while the RAM is disabled.
void MBC6RAMRead(uint32_t address) {
  if (RAMEnabled(MBCRegisters[0])) RAMRead(MBC5RAMAddress(address));
  else OpenRead();
}
void MBC5RAMWrite(uint32_t address) {
  if (RAMEnabled(MBCRegisters[0])) RAMWrite(MBC5RAMAddress(address));
}
void MBC5Attach() {
  InstallROMWrites(MBC5Write);
  InstallRAMWindow(MBC5RAMRead, MBC5RAMWrite);
  RegisterShared("MBC5", MBCRegisters, 4, MBC5Remap);
}
void MBC6Attach() {
  InstallROMWrites(MBC5Write);
  InstallRAMWindow(MBC6RAMRead, MBC5RAMWrite);
  RegisterShared("MBC6", MBCRegisters, 4, MBC5Remap);
}
void MBC5Reset() {
  std::memset(MBCRegisters, 0, 4);
  MBC5Remap();
}

// ---- MBC7 ----

void MBC7Remap() { MBC_MapBank1(MBCRegisters[1]); }
void MBC7Write(uint32_t address) {
  if (address < 0x2000) {
    MBCRegisters[0] = DataBus;
  } else if (address < 0x4000 && MBCRegisters[1] != DataBus) {
    MBCRegisters[1] = DataBus;
    MBC7Remap();
  }
}
void MBC7RAMRead(uint32_t address) {
  // One 8K page only: every address maps through Offset.
  if (RAMEnabled(MBCRegisters[0])) RAMRead(Offset(address));
  else OpenRead();
}
void MBC7RAMWrite(uint32_t address) {
  if (RAMEnabled(MBCRegisters[0])) RAMWrite(Offset(address));
}
void MBC7Attach() {
  InstallROMWrites(MBC7Write);
  InstallRAMWindow(MBC7RAMRead, MBC7RAMWrite);
  RegisterShared("MBC7", MBCRegisters, 4, MBC7Remap);
}
void MBC7Reset() {
  std::memset(MBCRegisters, 0, 4);
  MBC7Remap();
}

// ---- MMM01 ----

void MMM01Remap() {
  // The mask complement in [5] confines the bank to the bits left free by the lock; before a lock
  // [5] is 0, so part is always 1.
  uint32_t part = mmm01Regs[1] & mmm01Regs[5] & 0x1F;
  if (part == 0) part = 1;
  // The base in [4] is added: base $20 and part 5 give bank $25.
  MBC_MapBank1(mmm01Regs[4] + part);
}
void MMM01AfterLoad() {
  MBC_MapBank0(mmm01Regs[4]);
  MMM01Remap();
}
// Fixes the outer base once: the mask keeps bits 5-6 plus the mode bits (mode shr 1) and $1E, and
// the base is the bank register under it. With mode 0 and register 1 = $25 the base is $20 and [5]
// becomes $9F.
void MMM01Lock() {
  uint32_t a = mmm01Regs[1];
  const uint8_t m = mmm01Regs[3];
  // Mode bit 6 takes bits 5-6 of the base from the RAM bank register instead.
  if (m & 0x40) a = (a & 0x1F) | ((mmm01Regs[2] & 3u) << 5);
  const uint8_t mask = static_cast<uint8_t>(((m >> 1) & 0x1E) | 0x60);
  mmm01Regs[4] = static_cast<uint8_t>(a & mask);
  mmm01Regs[5] = static_cast<uint8_t>(~mask);
  MBC_MapBank0(mmm01Regs[4]);
  MMM01Remap();
}
void MMM01Write(uint32_t address) {
  const uint8_t v = DataBus;
  switch (address >> 13) {
    case 0:
      mmm01Regs[0] = v;
      // After a lock [5] always has bits 0 and 7 set, so the lock is taken once until a reset
      // clears it.
      if ((v & 0x40) && mmm01Regs[5] == 0) MMM01Lock();
      break;
    case 1:
      mmm01Regs[1] = v;
      MMM01Remap();
      break;
    case 2: mmm01Regs[2] = v; break;
    default: mmm01Regs[3] = v; break;
  }
}
void MMM01RAMRead(uint32_t address) {
  if (RAMEnabled(mmm01Regs[0])) RAMRead(Offset(address));
  else OpenRead();
}
void MMM01RAMWrite(uint32_t address) {
  if (RAMEnabled(mmm01Regs[0])) RAMWrite(Offset(address));
}

constinit TStateBlock mmm01Block = State_Block("MMMO", mmm01Regs, sizeof(mmm01Regs), MMM01AfterLoad);

void MMM01Attach() {
  InstallROMWrites(MMM01Write);
  InstallRAMWindow(MMM01RAMRead, MMM01RAMWrite);
  State_RegisterBlock(mmm01Block);
}
void MMM01Reset() {
  std::memset(mmm01Regs, 0, sizeof(mmm01Regs));
  // Base $FE with part 1 gives bank $FF; both are cut to 7 bits, so $0000 shows bank 126 and $4000
  // bank 127.
  mmm01Regs[4] = 0xFE;
  MMM01Remap();
  MBC_MapBank0(0xFE);
}

// ---- Camera ----

void CameraRemap() {
  uint32_t b = cameraRegs[1] & 0x7F;
  if (b == 0) b = 1;
  MBC_MapBank1(b);
}
void CameraWrite(uint32_t address) {
  const uint8_t v = DataBus;
  switch (address >> 13) {
    case 0: cameraRegs[0] = v; break;
    case 1:
      cameraRegs[1] = v;
      CameraRemap();
      break;
    case 2: cameraRegs[2] = v; break;
    default: cameraRegs[3] = v; break;
  }
}
inline uint32_t CameraRAMAddress(uint32_t address) {
  return ((cameraRegs[2] & 0x0Fu) << 13) + Offset(address);
}
void CameraRAMRead(uint32_t address) {
  // Bit 4 of the RAM bank register shuts off the RAM: reads give 0 with access class 0 and writes
  // are dropped.
  if (cameraRegs[2] & 0x10) {
    DataBus = 0;
    AccessClass = 0;
    return;
  }
  RAMRead(CameraRAMAddress(address));
}
void CameraRAMWrite(uint32_t address) {
  if (cameraRegs[2] & 0x10) return;
  // Only writes test the enable; reads reach the RAM whenever bit 4 is clear.
  if (RAMEnabled(cameraRegs[0])) RAMWrite(CameraRAMAddress(address));
}
void CameraAttach() {
  std::memset(cameraRegs, 0, sizeof(cameraRegs));
  InstallROMWrites(CameraWrite);
  InstallRAMWindow(CameraRAMRead, CameraRAMWrite);
  RegisterShared("MGB6", cameraRegs, sizeof(cameraRegs), CameraRemap);
}

// ---- TAMA5 ----

void TAMA5Remap() { MBC_MapBank1(static_cast<uint8_t>((tama5Regs[0] & 0x0F) + tama5Regs[1] * 16)); }
void TAMA5RAMWrite(uint32_t address) {
  // Odd addresses select a register; even addresses write the selected one, and only selects 0 and
  // 1 are stored and re-map.
  if (address & 1) {
    tama5Regs[3] = DataBus;
    return;
  }
  if (tama5Regs[3] < 2) {
    tama5Regs[tama5Regs[3]] = DataBus;
    TAMA5Remap();
  }
}
void TAMA5RAMRead(uint32_t address) {
  if (address & 1) OpenRead();
  else DataBus = tama5Regs[3] == 10 ? 0xF1 : 0xF0;
}

constinit TStateBlock tama5Block = State_Block("TAMA", tama5Regs, sizeof(tama5Regs), TAMA5Remap);

void TAMA5Attach() {
  std::memset(tama5Regs, 0, sizeof(tama5Regs));
  InstallRAMWindow(TAMA5RAMRead, TAMA5RAMWrite);
  State_RegisterBlock(tama5Block);
}

// ---- HuC1 ----

constinit TStateBlock huc1Block = State_Block("HUC1", huc1Regs, sizeof(huc1Regs));

void HUC1Attach() {
  huc1Regs[0] = 0;
  State_RegisterBlock(huc1Block);
}

// ---- HuC3 ----

void HUC3Remap() { MBC_MapBank1(huc3Regs[1]); }
void HUC3Write(uint32_t address) {
  const uint8_t v = DataBus;
  switch (address >> 13) {
    case 0: huc3Regs[0] = v; break;
    case 1:
      huc3Regs[1] = v;
      HUC3Remap();
      break;
    case 2: huc3Regs[2] = v; break;
    default: break;
  }
}
void HUC3RAMWrite(uint32_t) {
  // Register 0's low nibble picks what the window does; only $0B stores the byte.
  if ((huc3Regs[0] & 0x0F) == 0x0B) huc3Regs[4] = DataBus;
}
void HUC3RAMRead(uint32_t) {
  const uint8_t data = huc3Regs[4];
  // Each mode sets fixed bits over the stored byte: with $0B a stored $12 reads $92, with $0C it
  // reads $11; any other mode reads $FF.
  switch (huc3Regs[0] & 0x0F) {
    case 0x0B: DataBus = data | 0x80; break;
    case 0x0C: DataBus = (data & 0xF0) | 0x81; break;
    case 0x0D: DataBus = data | 0x83; break;
    case 0x0E: DataBus = (data & 0xF0) | 0x80; break;
    default: DataBus = 0xFF; break;
  }
}

constinit TStateBlock huc3Block = State_Block("HUC3", huc3Regs, sizeof(huc3Regs), HUC3Remap);

void HUC3Attach() {
  std::memset(huc3Regs, 0, sizeof(huc3Regs));
  // Attach zeroes the block but sets [6] to 1.
  huc3Regs[6] = 1;
  InstallROMWrites(HUC3Write);
  InstallRAMWindow(HUC3RAMRead, HUC3RAMWrite);
  State_RegisterBlock(huc3Block);
}

}  // namespace

constinit TChipRecord DMGRAMChip = Chip_Record("SRAM", RAMAttach);
constinit TChipRecord MBC1Chip = Chip_Record("MBC1", MBC1Attach, nullptr, MBC1Reset);
constinit TChipRecord MBC2Chip = Chip_Record("MBC2", MBC2Attach, MBC2Detach, MBC2Reset);
constinit TChipRecord MBC3Chip = Chip_Record("MBC3", MBC3Attach, MBC3Detach, MBC3Reset);
constinit TChipRecord MBC5Chip = Chip_Record("MBC5", MBC5Attach, nullptr, MBC5Reset);
constinit TChipRecord MBC6Chip = Chip_Record("MBC6", MBC6Attach, nullptr, MBC5Reset);
constinit TChipRecord MBC7Chip = Chip_Record("MBC7", MBC7Attach, nullptr, MBC7Reset);
constinit TChipRecord MMMO1Chip = Chip_Record("MMMO1", MMM01Attach, nullptr, MMM01Reset);
// Camera, TAMA5 and HuC3 resets only re-map the bank from the registers as they stand.
constinit TChipRecord CameraChip = Chip_Record("Camera", CameraAttach, nullptr, CameraRemap);
constinit TChipRecord TAMA5Chip = Chip_Record("TAMA5", TAMA5Attach, nullptr, TAMA5Remap);
constinit TChipRecord HUC1Chip = Chip_Record("HUC1", HUC1Attach);
constinit TChipRecord HUC3Chip = Chip_Record("HUC3", HUC3Attach, nullptr, HUC3Remap);

// Types with no controller record, $00, $08 and $09 among them, give nullptr.
TChipRecord* DMG_ControllerFor(uint8_t t) {
  if (t >= 0x01 && t <= 0x03) return &MBC1Chip;
  if (t == 0x05 || t == 0x06) return &MBC2Chip;
  if (t >= 0x0B && t <= 0x0D) return &MMMO1Chip;
  if (t >= 0x0F && t <= 0x13) return &MBC3Chip;
  if (t >= 0x19 && t <= 0x1E) return &MBC5Chip;
  if (t == 0x20) return &MBC6Chip;
  if (t == 0x22) return &MBC7Chip;
  if (t == 0xFC) return &CameraChip;
  if (t == 0xFD) return &TAMA5Chip;
  if (t == 0xFE) return &HUC3Chip;
  if (t == 0xFF) return &HUC1Chip;
  return nullptr;
}

// Banks are 16K; the bank number keeps 7 bits, so at most 128 banks and bank 130 maps as 2. The 64
// pages start at $0000 for bank 0 and at $4000 for bank 1.
void MBC_MapBank0(uint32_t bank) { DMG_MapROMPages((bank & 127) * 16384u, 0x00, 64); }
void MBC_MapBank1(uint32_t bank) { DMG_MapROMPages((bank & 127) * 16384u, 0x40, 64); }
