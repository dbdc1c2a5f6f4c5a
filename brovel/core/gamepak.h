// Gamepak: the cartridge loader. Cart_Load turns an image file into a
// running machine: it reads the file (with or without a 512-byte copier
// header, split over several files, interleaved or not, Game Doctor sets,
// iNES images), places the ROM in RomImage in 64 KB slots, detects the map
// and the chip (brovel/core/pcb.h), looks the image up in "Brovel.db"
// (brovel/core/gamedb.h), composes the cartridge view of the bus tables
// with the battery-RAM and chip windows, reads the battery file
// (brovel/core/battery.h), sets the region, copies the view into the live
// tables and powers every unit on in a fixed order; then it describes the
// image (brovel/core/cart_info.h).
//
// Layout work is done once here, so every ROM handler is one table load
// and one add: a LoROM bank fills both halves of its slot, missing banks
// are mirrored up to a power of two, and RomBankBase points each bank at
// its slot.
//
// Hook points for the units still to come (work RAM, picture, DMA, sound,
// NES mode, frame loop, trace log: cores III-V) are in CartUnits; the
// window's side (repaint, save-as question, inspector) is in CartShell.
// Every hook holds an empty routine (or nullptr where that says "not
// there") until its owner installs its own at program start.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "brovel/core/bus.h"
#include "frame/common.h"

namespace brovel {

// ---- image buffers ----

constexpr uint32_t kRomImageSize = 12u << 20;    // 192 slots of 64 KB
constexpr uint32_t kBatteryRAMSize = 256u << 10;
constexpr uint32_t kSlotSize = 0x10000;
// Fixed areas of RomImage.
constexpr uint32_t kNesPrgOffset = 0x100000;   // NES PRG data, up to 2 MB
constexpr uint32_t kNesChrOffset = 0x300000;   // NES CHR data, up to 1 MB
constexpr uint32_t kGameboyOffset = 0x400000;  // Super Game Boy cartridge, 4 MB; also the extended-map probe
constexpr uint32_t kBsxRomOffset = 0x800000;   // "BS-X.SFC", 1 MB
constexpr uint32_t kNesPrgLimit = kNesChrOffset - kNesPrgOffset;
constexpr uint32_t kNesChrLimit = kGameboyOffset - kNesChrOffset;

// Filled with $FF at every load.
extern uint8_t RomImage[kRomImageSize];
// The cartridge's battery-backed RAM (and an SA-1 cartridge's BW-RAM).
extern uint8_t BatteryRAM[kBatteryRAMSize];
// The image's 512-byte copier header: FFE / Super Wild Card (bytes 0-1
// size, byte 2 flags, bytes 8-10 $AA $BB type) or Game Doctor.
extern uint8_t CopierHeader[512];

// Offsets in the 32-byte copy of the internal header ($FFC0-$FFDF).
enum : uint8_t {
  kHdrTitle = 0,        // 21 bytes
  kHdrMap = 21,         // $FFD5
  kHdrRomType = 22,     // $FFD6
  kHdrRomSize = 23,     // $FFD7
  kHdrSramSize = 24,    // $FFD8
  kHdrCountry = 25,     // $FFD9
  kHdrLicensee = 26,    // $FFDA
  kHdrVersion = 27,     // $FFDB
  kHdrComplement = 28,  // u16
  kHdrChecksum = 30,    // u16
};

// Host address of ROM byte (bank, address).
using TRomAddressOf = const uint8_t* (*)(uint8_t bank, uint16_t address);

// The cartridge's cells: set by every load, read by the units, the window
// and the state file.
struct TCartState {
  uint8_t GameLoaded;      // 1 once image data was placed; no frame runs while 0
  uint8_t CartHiRom;       // 1 HiROM layout
  uint8_t CartAllowDeinterleave;
  uint8_t CartGd3;         // Game Doctor header
  uint8_t NesMode;         // iNES image
  uint8_t CartChipType;    // chip code (brovel/core/pcb.h)
  uint8_t CartBattery;     // battery RAM present
  uint8_t BsxBaseUnit;     // the Satellaview base unit is part of the machine
  uint8_t CartBoardId;     // board number from the database (0 none)
  uint8_t DspVariant;      // 1-4: the DSP-n program
  uint32_t SramSize;       // bytes, at most kBatteryRAMSize
  uint32_t SramMask;       // SramSize - 1, within BatteryRAM
  uint16_t CartChecksum;   // computed over the image
  uint16_t ChecksumStart;  // $8000: upper 32 KB of each slot only
  uint32_t CartLastBank;   // last slot that received data, 0-127
  uint32_t CartSizeClass;  // 1 MB blocks (raised to a power of two) less one
  uint32_t RomCrc32;       // standard CRC-32 of the image data
  uint8_t CartDbRecord[256];
  int32_t CartDbValue = -1;  // -1 unknown
  uint32_t ImageSize;      // bytes of image data, all parts
  uint32_t HeaderBytes;    // copier (512) and iNES (16) header bytes
  std::string CartFileName;
  uint32_t CartFileDate;   // DOS date-time of the image file
  std::string BatteryFileName;
  uint8_t SplitLastPart;   // 1: no further part follows
  uint32_t SplitIndex;     // part open now, 1 = the chosen file
  TRomAddressOf RomAddressOf;
  // Offsets into BatteryRAM of the battery RAM seen by Cart_ReadSramLo in a
  // bank, by bank and 3.
  uint32_t SramBankBase[4];
  uint8_t CartHeader[32];
  TShortStr CartTitle;     // the title made readable (Cart_TitleText)
  // Region (step 17): the picture unit takes its STAT78 from Stat78 at its
  // reset; the frame loop reads the two line counts.
  uint8_t Stat78 = 0x63;          // $73 PAL, $63 NTSC
  uint16_t SoundLineLimit = 244;  // 294 PAL, 244 NTSC
  uint16_t LinesPerFrame = 262;   // 312 PAL, 262 NTSC
  // Game Doctor cells (brovel/core/gd3.h).
  uint8_t Gd3MaxRomCode;
  std::string Gd3FileName;
  uint8_t Gd3BankOrder[256];
  // The image file while a load reads it (nullptr otherwise).
  FILE* ImageFile;
};
extern TCartState Cart;

// The NES unit's cells that the loader fills (iNES images).
struct TNesCartState {
  uint8_t Header[16];       // copy of the iNES header
  uint16_t NameTableMask;   // $27FF, $2BFF or $2FFF
  uint8_t* PrgData;         // RomImage + kNesPrgOffset
  uint8_t* ChrData;         // RomImage + kNesChrOffset
  uint8_t Mapper;           // (byte 7 and $F0) or (byte 6 >> 4)
};
extern TNesCartState NesCart;

// RomSizeTable[n]: the smallest power of two greater than n.
extern const std::array<uint8_t, 128> RomSizeTable;

// ---- hook points ----

// The machine's units the loader calls. Each unit installs its routines
// when it starts up; until then they do nothing (nullptr handlers leave
// the view's entries as they are).
struct TCartUnits {
  // GFX_ClearFrameBuffer: the picture is cleared at step 5.
  void (*ClearFrameBuffer)();
  // WRAM_Init(fill) at power-on, and the 128 KB work-RAM array that the
  // memory-pack bytes and "autoexec.bin" go into (nullptr: no work RAM yet,
  // both are left out).
  void (*WorkRamInit)(uint8_t fill);
  uint8_t* WorkRam;
  // Power-on of the Super Famicom units (PPU_Reset, DMA_PowerOn) and of the
  // sound unit (APU_Reset; APU_ResetCore alone after a ".GB" load).
  void (*PpuReset)();
  void (*DmaPowerOn)();
  void (*ApuReset)();
  void (*ApuResetCore)();
  // The SA-1 unit: Sa1Running := 0 at every load's chip detection.
  void (*Sa1Stop)();
  // NES mode: its bus handlers for all 512 bank entries, NES_MapperInit
  // and Picture_DecodePatterns after the image is read, Picture_Reset at
  // power-on.
  TBusReadHandler NesBusRead;
  TBusWriteHandler NesBusWrite;
  void (*NesMapperInit)();
  void (*NesDecodePatterns)();
  void (*NesPictureReset)();
  // NES mode after a state load: its register pages and line hook back in
  // place of the Super Famicom's the loaded chunks installed.
  void (*NesStateLoaded)();
  // The frame loop: FrameCounter := 0 and no frame in progress at power-on.
  void (*ResetFrameCounter)();
  // The trace log: a load restarts tracing (TraceState := 1 when tracing
  // is on) and writes the image's description through these two.
  void (*RestartTrace)();
  void (*TraceWriteLine)(const std::string& line);  // adds CR LF
  void (*TraceWriteText)(const std::string& text);
};
extern TCartUnits CartUnits;

// The window's side of a load.
struct TCartShell {
  // After the frame bitmap was cleared (step 5).
  void (*Repaint)();
  // The save dialog of the trimmed copy: the image's file name and the
  // folder to start in; returns the chosen name, empty when cancelled.
  // Headless it answers empty: nothing is written.
  std::string (*AskTrimmedName)(const std::string& fileName, const std::string& folder);
  // The description texts changed (the properties window shows them).
  void (*ShowDescription)();
  // The inspector refreshes itself when it is open (end of a load, after a
  // state was read).
  void (*RefreshInspector)();
};
extern TCartShell CartShell;

// ---- the load ----

// Loads the image; true when it now runs. Every failure is reported
// through Host_MessageBox. A file that cannot be opened or that the machine
// cannot run (empty, a copier header alone, an SPC music file, a copier
// header of another type, an iNES image without program, too large or cut
// short; a file that starts with the iNES signature is an iNES image
// whatever its length, never a copier header and what follows), and
// an outgoing battery file the user stops at, leave the loaded cartridge
// running as it was; later failures leave the load where it stopped.
bool Cart_Load(const std::string& name);

// Reads count bytes of image data from the open file, continuing into the
// next part (".2", ".3" ...) of a split image; bytes read.
uint32_t Cart_ReadSplit(uint8_t* buffer, uint32_t count);

// 3 "GAME DOCTOR SF 3", 2 $AA $BB at bytes 8-9, 1 any other header.
uint8_t Cart_CopierHeaderKind(const uint8_t* header);
// The title made readable: bytes below 32 and $FF become blanks, trailing
// blanks are left out.
void Cart_TitleText(const uint8_t* title21, TShortStr& out);
// The first byte of list is its length.
bool Cart_ByteInList(const uint8_t* list, uint8_t value);
// The smallest power of two not below n (n >= 1).
uint32_t Cart_NextPowerOfTwo(uint32_t n);
// 16-bit sum of the bytes from start to $FFFF of each of count slots.
uint16_t Cart_SumSlots(uint32_t count, uint32_t start);
// RomBankBase[bank] + address.
const uint8_t* Cart_RomAddress(uint8_t bank, uint16_t address);
inline uint16_t Cart_HeaderWord(uint8_t offset) {
  return static_cast<uint16_t>(Cart.CartHeader[offset] | (Cart.CartHeader[offset + 1] << 8));
}

// ---- bus handlers of the cartridge ----

// $6000-$7FFF chip windows, 8 KB a bank: BatteryRAM[(bank x $2000 +
// address - $6000) and SramMask]; 1 line unit.
uint8_t Cart_ReadSramHi(uint8_t bank, uint16_t address);
void Cart_WriteSramHi(uint8_t bank, uint16_t address, uint8_t value);
// Bank entries: BatteryRAM[SramBankBase[bank and 3] + (address and
// SramMask)], kept within BatteryRAM; 1 line unit.
uint8_t Cart_ReadSramLo(uint8_t bank, uint16_t address);
void Cart_WriteSramLo(uint8_t bank, uint16_t address, uint8_t value);
// $46 at $C1B2, $08 at $C1BC, else 0; no time, open bus unchanged.
uint8_t Cart_ReadXbandStatus(uint8_t bank, uint16_t address);
void Cart_IgnoreWrite(uint8_t bank, uint16_t address, uint8_t value);
uint8_t Cart_ReadConst80(uint8_t bank, uint16_t address);
// The 8 KB cartridge-RAM window of pages $60-$7F (BatteryRAM[address and
// $1FFF]) and the bank-linear RAM of banks $70/$71 (BatteryRAM[(bank x
// $10000 + address) and SramMask]); no time. Super FX cartridges, the
// boards that carry its RAM, NES images and one special image use them.
uint8_t SFX_ReadRAM8K(uint8_t bank, uint16_t address);
void SFX_WriteRAM8K(uint8_t bank, uint16_t address, uint8_t value);
uint8_t SFX_ReadRAMBank(uint8_t bank, uint16_t address);
void SFX_WriteRAMBank(uint8_t bank, uint16_t address, uint8_t value);

// Sets the (bank) half entries of the cartridge view: lo = $0000-$7FFF
// (entry bank), hi = $8000-$FFFF (entry 256 + bank). nullptr leaves a table.
void Cart_SetBanks(uint32_t first, uint32_t last, bool lo, bool hi, TBusReadHandler read, TBusWriteHandler write);
void Cart_SetPages(uint32_t first, uint32_t last, TBusReadHandler read, TBusWriteHandler write);

}  // namespace brovel
