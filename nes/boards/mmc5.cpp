/*
 * Emulates the MMC5 chip. Writes to $5100-$5130 and $5200-$5206 update the shared record R and
 * remap PRG, the $6000 RAM window and the nametables at once, while CHR is remapped lazily: the
 * write only picks the CHRRemap hook. MMC5_FetchWatch sees every picture-unit read, notes whether
 * the last nametable fetch was a tile byte or an attribute byte, and runs CHRRemap before each
 * pattern fetch. ScanlineWatch, the picture unit's address hook, counts scanlines from runs of
 * address bit 13 and raises the IRQ. Saving and loading both go through BlockBytes with
 * MMC5_PackState. MachineAfterLoad restores power-on values when a load brought no block.
 */
#include "nes/boards/mmc5.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "frame/bus.h"
#include "frame/sram.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"
#include "nes/nes_ppu.h"

TMMC5Regs MMC5Regs;
// The block keeps the layout the record had in memory.
static_assert(sizeof(TMMC5Regs) == kMMC5BlockSize && offsetof(TMMC5Regs, MulProduct) == 2102);

namespace {

TMMC5Regs& R = MMC5Regs;
// Stays NES_NoHook until Write51 or ApplyAll picks an entry of kRemaps by CHRMode.
TNESHook CHRRemap = NES_NoHook;
// An offset with bit 15 set goes to cartridge RAM and one without it goes to battery SRAM. MapRAM
// puts banks 4-7 (offset $8000 and up) on the cartridge side.
uint32_t RAMOffset[256];  // RAM slots: the RAM offset of each CPU page

void ApplyAll();
void AfterLoad();
void BeforeSave();
const char* Check(const uint8_t* data, uint32_t size);
// BeforeSave packs R into this buffer, and AfterLoad unpacks R from it.
uint8_t BlockBytes[kMMC5BlockSize];

}  // namespace

constinit TStateBlock MMC5Block =
    State_Checked(State_ExtraBlock("MMC5", BlockBytes, kMMC5BlockSize, AfterLoad, BeforeSave), Check);

// This one routine both writes and reads the block, so the field order is the block layout. It
// holds 1024 + 1024 + 24 + 2 + 5 + 4 + 18 = 2101 bytes before the zero byte.
void MMC5_PackState(TStatePack& p) {
  p.Bytes(R.FillTable, sizeof(R.FillTable));
  p.Bytes(R.ExRAM, sizeof(R.ExRAM));
  for (uint16_t& bank : R.CHRBank) p.Field(bank);
  p.Field(R.A13History);
  for (uint8_t* b : {&R.FetchKind, &R.LastExRAM, &R.InFrame, &R.Armed, &R.PRGRAMBank})
    p.Field(*b);
  p.Bytes(R.PRGBank, sizeof(R.PRGBank));
  for (uint8_t* b : {&R.CHRUpper, &R.PRGMode, &R.CHRMode, &R.RAMProtect1, &R.RAMProtect2,
                     &R.ExRAMMode, &R.NTMapping, &R.FillTile, &R.FillColour, &R.SplitMode,
                     &R.SplitScroll, &R.SplitBank, &R.LineCounter, &R.IRQCompare, &R.IRQEnable,
                     &R.Multiplicand, &R.Multiplier, &R.Pad})
    p.Field(*b);
  // This padding byte puts MulProduct at byte 2102, the same offset the static_assert checks in
  // the struct.
  p.Zeros(1);
  p.Field(R.MulProduct);
}

namespace {

// ---- PRG ----
void RAMRead(uint32_t address) {
  // Worked example: $6123 with RAM bank 5 gives RAMOffset[$61] = $A100, then $A123; bit 15 is set,
  // so the read goes to cartridge RAM.
  const uint32_t a = RAMOffset[(address >> 8) & 0xFF] + (address & 0xFF);
  if (a & 0x8000)
    NESCartRAMRead(a);
  else
    SRAMReadHandler(a);
}

void RAMWrite(uint32_t address) {
  const uint32_t a = RAMOffset[(address >> 8) & 0xFF] + (address & 0xFF);
  if (a & 0x8000)
    NESCartRAMWrite(a);
  else
    SRAMWriteHandler(a);
}

void MapRAM(uint32_t bank, uint32_t firstPage, uint32_t pages) {
  const uint32_t offset = (bank & 7) * 0x2000u;
  // Pages are 256 bytes, so an 8 KB bank fills 32 consecutive page entries.
  for (uint32_t i = 0; i < pages; i++) RAMOffset[firstPage + i] = offset + i * 256;
  Bus_SetHandlers(firstPage, firstPage + pages - 1, RAMRead, RAMWrite);
}

// A slot of `kb` KB from a bank register: ROM when bit 7 is set (or forced).
void MapSlot(uint8_t reg, uint32_t kb, uint32_t firstPage, bool rom) {
  const uint32_t pages = kb * 4;
  // The ROM offset counts 8 KB banks even for 16 KB and 32 KB slots, which is why ApplyPRG clears
  // the low bits first.
  if (rom || (reg & 0x80))
    NES_MapPRGReadOnly((reg & 0x7Fu) * 0x2000u, firstPage, pages);
  else
    MapRAM(reg & 0x7F, firstPage, pages);
}

void ApplyPRG() {
  const uint8_t* b = R.PRGBank;
  switch (R.PRGMode & 3) {
    case 0:
      // Mode 0 always maps ROM. Example: $5117 = $87 becomes $84, so the 32 KB starts at 8 KB bank
      // 4.
      MapSlot(static_cast<uint8_t>((b[3] & 0x7C) | 0x80), 32, 0x80, true);
      break;
    case 1:
      MapSlot(static_cast<uint8_t>(b[1] & 0xFE), 16, 0x80, false);
      MapSlot(static_cast<uint8_t>(b[3] & 0xFE), 16, 0xC0, true);
      break;
    case 2:
      MapSlot(static_cast<uint8_t>(b[1] & 0xFE), 16, 0x80, false);
      MapSlot(b[2], 8, 0xC0, false);
      // In every mode the $E000 slot is forced to ROM.
      MapSlot(b[3], 8, 0xE0, true);
      break;
    default:
      MapSlot(b[0], 8, 0x80, false);
      MapSlot(b[1], 8, 0xA0, false);
      MapSlot(b[2], 8, 0xC0, false);
      MapSlot(b[3], 8, 0xE0, true);
      break;
  }
}

// Bit 7 of $5113 is ignored here: $6000-$7FFF is always RAM.
void Map6000() { MapRAM(R.PRGRAMBank & 0x7F, 0x60, 0x20); }

// ---- CHR: set A for fetches after a tile fetch, set B after an attribute fetch ----
void MapBanks(const uint8_t* entries, uint32_t count) {
  // Each entry covers 8/count KB, and CHRBank counts in that unit. Example: mode 1 with CHRBank[3]
  // = 5 maps 5 * 4 KB = $5000 into windows 0-3.
  const uint32_t kb = 8 / count;
  for (uint32_t i = 0; i < count; i++) NES_MapCHR((R.CHRBank[entries[i]] & 0x3FFu) * kb * 1024u, i * kb, kb);
}

void RemapMode(uint32_t mode) {
  static const uint8_t kA[4][8] = {{7}, {3, 7}, {1, 3, 5, 7}, {0, 1, 2, 3, 4, 5, 6, 7}};
  // Set B uses only $5128-$512B, repeated so that both 4 KB halves see the same four banks.
  static const uint8_t kB[4][8] = {{11}, {11, 11}, {9, 11, 9, 11}, {8, 9, 10, 11, 8, 9, 10, 11}};
  static const uint8_t kCount[4] = {1, 2, 4, 8};
  // After an attribute fetch in ExRAM mode 1, the 4 KB bank from the tile's ExRAM byte (for
  // example $45 gives bank 5) fills both halves. Otherwise set B is used.
  if (R.FetchKind == 0) {
    MapBanks(kA[mode], kCount[mode]);
  } else if (R.ExRAMMode == 1) {
    NES_MapCHR((R.LastExRAM & 0x3Fu) * 4096u, 0, 4);
    NES_MapCHR((R.LastExRAM & 0x3Fu) * 4096u, 4, 4);
  } else {
    MapBanks(kB[mode], kCount[mode]);
  }
}
void Remap0() { RemapMode(0); }
void Remap1() { RemapMode(1); }
void Remap2() { RemapMode(2); }
void Remap3() { RemapMode(3); }
constexpr TNESHook kRemaps[4] = {Remap0, Remap1, Remap2, Remap3};

// ---- nametables ----
void Nametables() {
  for (uint32_t q = 0; q < 4; q++) {
    uint8_t* p;
    bool writable = true;
    // Two bits per quarter. Example: $44 gives A, B, A, B for quarters 0-3. Pages 12-15 mirror
    // 8-11.
    switch ((R.NTMapping >> (2 * q)) & 3) {
      case 0: p = NESNametableA; break;
      case 1: p = NESNametableB; break;
      case 2: p = R.ExRAM; break;
      default: p = R.FillTable; writable = false; break;
    }
    for (uint32_t s : {8 + q, 12 + q}) {
      NESCHRPages[s] = p;
      if (writable)
        NES_PPUPageSetRAM(s);
      else
        NES_PPUPageSetROM(s);
    }
  }
}

// ---- scanline watch ----
void ScanlineWatch() {
  // With rendering off, the history and the in-frame flag are cleared, so the next frame restarts
  // the count.
  if (!NESPPURendering) {
    R.A13History = 0;
    R.InFrame = 0;
    return;
  }
  if (NESPPUFetchFlag) return;
  R.A13History = static_cast<uint16_t>(((R.A13History << 1) | ((NESPPUBusAddress >> 13) & 1)) & 0xF);
  // Four samples in a row with A13 set arm the watch, and the next different sample counts one
  // line. The first line counted after InFrame was clear only resets the counter. Example: with
  // IRQCompare 3, the IRQ comes on the fourth line counted.
  if (R.A13History == 0xF) {
    R.Armed = 1;
  } else if (R.Armed) {
    R.Armed = 0;
    R.LineCounter++;
    if (!R.InFrame) {
      R.LineCounter = 0;
      R.InFrame = 1;
    } else if (R.LineCounter == R.IRQCompare) {
      // IRQEnable holds only 0 or 1, so this sets IRQ bit 0 only when enabled.
      NESIRQLine |= R.IRQEnable;
    }
  }
}

// ---- registers ----
void Write51(uint32_t address) {
  const uint8_t v = DataBus;
  const uint32_t r = address & 0x3F;
  switch (r) {
    case 0x00: R.PRGMode = v; ApplyPRG(); break;
    // Only the hook changes here; the banks move at the next pattern fetch.
    case 0x01: R.CHRMode = v; CHRRemap = kRemaps[v & 3]; break;
    case 0x02: R.RAMProtect1 = v & 3; break;
    case 0x03: R.RAMProtect2 = v & 3; break;
    case 0x04: R.ExRAMMode = v & 3; break;
    case 0x05: R.NTMapping = v; NESMirrorHook(); break;
    case 0x06:
      R.FillTile = v;
      std::memset(R.FillTable, v, 960);
      break;
    case 0x07:
      R.FillColour = v & 3;
      // The colour is copied into all four 2-bit fields, for example 2 * $55 = $AA.
      std::memset(R.FillTable + 960, R.FillColour * 0x55, 64);
      break;
    case 0x13: R.PRGRAMBank = v; Map6000(); break;
    case 0x14: case 0x15: case 0x16: case 0x17:
      R.PRGBank[r - 0x14] = v;
      ApplyPRG();
      break;
    case 0x30: R.CHRUpper = v; break;
    default:
      // The upper bits come from the last $5130 write, so $5130 must be written before the bank
      // register. The bank is mapped at the next fetch.
      if (r >= 0x20 && r <= 0x2B) R.CHRBank[r - 0x20] = static_cast<uint16_t>(v | (R.CHRUpper << 8));
      break;
  }
}

void Write52(uint32_t address) {
  const uint8_t v = DataBus;
  switch (address & 7) {
    case 0: R.SplitMode = v; break;
    case 1: R.SplitScroll = v; break;
    case 2: R.SplitBank = v; break;
    case 3: R.IRQCompare = v; break;
    case 4: R.IRQEnable = v >> 7; break;
    case 5:
    case 6:
      if ((address & 7) == 5) R.Multiplicand = v; else R.Multiplier = v;
      // Written by either operand register. 255 * 255 = 65025 fits in 16 bits.
      R.MulProduct = static_cast<uint16_t>(R.Multiplicand * R.Multiplier);
      break;
    default: break;
  }
}

void Read52(uint32_t address) {
  switch (address & 7) {
    case 4:
      // Bit 7 is the pending IRQ and bit 6 is InFrame; the low six bits keep the data bus.
      DataBus = static_cast<uint8_t>(((NESIRQLine & 1) << 7) | (R.InFrame << 6) | (DataBus & 0x3F));
      // Reading $5204 acknowledges the IRQ; PeekStatus gives the same value without this step.
      NESIRQLine &= 0xFE;
      break;
    case 5: DataBus = static_cast<uint8_t>(R.MulProduct); break;
    case 6: DataBus = static_cast<uint8_t>(R.MulProduct >> 8); break;
    default: break;
  }
}

// The IRQ status as $5204 reads it, the pending flag left alone.
void PeekStatus(uint32_t address) {
  if (address == 0x5204)
    DataBus = static_cast<uint8_t>(((NESIRQLine & 1) << 7) | (R.InFrame << 6) | (DataBus & 0x3F));
  else
    AccessClass = 0;
}

void ExRAMRead(uint32_t address) {
  // The CPU can read ExRAM only in modes 2 and 3; mode 3 also refuses writes.
  if (R.ExRAMMode >= 2)
    DataBus = R.ExRAM[address & 0x3FF];
  else
    Bus_OpenBusRead(address);
}

void ExRAMWrite(uint32_t address) {
  if (R.ExRAMMode != 3) R.ExRAM[address & 0x3FF] = DataBus;
}

void ApplyAll() {
  Map6000();
  ApplyPRG();
  NESMirrorHook();
  CHRRemap = kRemaps[R.CHRMode & 3];
}

void BeforeSave() {
  State_RunPack(BlockBytes, kMMC5BlockSize, false, MMC5_PackState);
}

// Set by the block's after-load, taken by the machine's after-load: whether
// this load brought the block.
bool loaded = false;

void AfterLoad() {
  State_RunPack(BlockBytes, kMMC5BlockSize, true, MMC5_PackState);
  ApplyAll();
  loaded = true;
}

// Values that select a mode, a colour or a step, and the flags.
const char* Check(const uint8_t* data, uint32_t size) {
  // The record unpacked over the chip's and the chip's put back.
  const TMMC5Regs saved = R;
  State_RunPack(const_cast<uint8_t*>(data), size, true, MMC5_PackState);
  const TMMC5Regs regs = R;
  R = saved;
  if (regs.ExRAMMode > 3 || regs.FillColour > 3) return "mode out of range";
  if (regs.A13History > 0xF || regs.FetchKind > 1) return "fetch watch out of range";
  if (regs.IRQEnable > 1 || regs.InFrame > 1) return "IRQ flag out of range";
  return nullptr;
}

// After power-on, mode 3 with every PRG register's bit 7 set maps ROM in all four slots, and
// NTMapping $FF shows the fill table in every quarter.
void PowerOn() {
  std::memset(&R, 0, sizeof(R));
  R.PRGRAMBank = 0xFF;
  std::memset(R.PRGBank, 0xFF, 4);
  R.PRGMode = 3;
  R.CHRMode = 3;
  R.RAMProtect1 = R.RAMProtect2 = 3;
  R.ExRAMMode = 3;
  R.NTMapping = 0xFF;
  R.FillTile = 0xFF;
  std::memset(R.FillTable, 0xFF, 960);
  R.FillColour = 3;
  std::memset(R.FillTable + 960, 0xFF, 64);
}

// A file without the block finds the chip as after power-on.
void MachineAfterLoad() {
  if (!loaded) {
    PowerOn();
    ApplyAll();
  }
  // Cleared so that the next load starts without the flag.
  loaded = false;
}

void Attach() {
  PowerOn();
  loaded = false;
  NESBoardAfterLoad = MachineAfterLoad;
  // Writes to $5000-$50FF are passed to the default handler, so sound is dropped.
  Bus_SetHandlers(0x50, 0x50, nullptr, Bus_DefaultWrite);
  Bus_SetHandlers(0x51, 0x51, nullptr, Write51);
  Bus_SetHandlers(0x52, 0x52, Read52, Write52);
  Bus_SetHandlers(0x5C, 0x5F, ExRAMRead, ExRAMWrite);
  NESMirrorHook = Nametables;
  NESPPUAddressHook = ScanlineWatch;
  NESPPUMemRead = MMC5_FetchWatch;
  NESRegisterPeek = PeekStatus;
  State_RegisterBlock(MMC5Block);
}

}  // namespace

uint8_t MMC5_FetchWatch(uint32_t address) {
  if (address & 0x2000) {
    const uint32_t o = address & 0x3FF;
    if (o < 0x3C0) {
      R.FetchKind = 0;
      // A tile-byte fetch records its ExRAM byte for the attribute fetch and the CHR choice that
      // follow it.
      R.LastExRAM = R.ExRAM[o];
    } else {
      R.FetchKind = 1;
      // In ExRAM mode 1 the palette comes from the top two bits of the recorded byte. Example: $80
      // gives 2 * $55 = $AA.
      if (R.ExRAMMode == 1) return static_cast<uint8_t>((R.LastExRAM >> 6) * 0x55);
    }
  } else {
    // Pattern fetches remap first, so the bank set follows the last nametable fetch kind.
    CHRRemap();
  }
  return NESPPUReadHandlers[(address >> 10) & 15](address);
}

constinit TChipRecord MMC5Chip = Chip_Record("Nintendo MMC5", Attach, nullptr, ApplyAll);
