/*
 * Emulates the S-DD1's bank switching and its hand-off of decoded data to DMA. A write to
 * $4804-$4807 remaps one 16-bank group of $C0-$FF at once. ROM reads in the chip's bank halves go
 * through SFC_SDD1_ReadROM. SFC_SDD1_StartDecompression decodes the whole requested block into
 * SDD1.Buffer in one call, and the starting channel's general DMA then reads from ReadPointer on.
 * The save state keeps the source, length and pointer but not the buffer, so a load decodes the
 * block again.
 */
#include "sfc/chips/sdd1.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/image.h"
#include "frame/rom.h"
#include "sfc/chips/sdd1_decoder.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_dma.h"
#include "sfc/sfc_state.h"

constinit TChipRecord SDD1Chip =
    Chip_Record("SFC-SDD1", SFC_SDD1_Attach, SFC_SDD1_ClearRegisters, SFC_SDD1_ResetChip);
constinit TSDD1State SDD1{};

namespace {

constexpr uint32_t kBlockSize = 8;
// Four registers, Active, ReadPointer (2), Channel, Source (2), SourceBank and Length (2): 4 + 1 +
// 2 + 1 + 2 + 1 + 2 = 13 bytes.
constexpr uint32_t kExtraSize = 13;
uint8_t blockData[kBlockSize];
uint8_t extraData[kExtraSize];

void PackBlock() { State_RunPack(blockData, kBlockSize, false, SFC_SDD1_PackBlock); }
void PackExtra() { State_RunPack(extraData, kExtraSize, false, SFC_SDD1_PackExtraBlock); }

void MapAllGroups() {
  for (int g = 0; g < 4; g++) SFC_SDD1_MapGroup(g);
}

// The block "SDD1" holds only the bank registers. A file without "SDDX"
// (saved before it existed) resumes no decompression and has the other
// registers at their power-on values.
void AfterLoad() {
  State_RunPack(blockData, kBlockSize, true, SFC_SDD1_PackBlock);
  // SFCBankMap is not part of the state, so the loaded bank registers reach the bus only through
  // this remap.
  MapAllGroups();
  std::memset(SDD1.Registers, 0, sizeof(SDD1.Registers));
  SDD1.Active = SDD1.Channel = SDD1.SourceBank = 0;
  SDD1.ReadPointer = SDD1.Source = SDD1.Length = 0;
}

// The compressed block at bank:address, read from the ROM image only: the
// 64 KB of a bank taken as one piece, wrapping at the end of the image.
TSDD1Source SourceAt(uint8_t bank, uint16_t address) {
  uint32_t size = CartImage.Size;
  uint32_t room = Rom_BytesFrom(CartImage.Data);
  // A zero or oversized image size is replaced by the readable byte count, or by 1 when there are
  // none. This keeps the modulo below from dividing by zero and keeps the start below the size.
  if (size == 0 || size > room) size = room ? room : 1;
  const int64_t offset = (SFCBankMap[bank * 2u] - CartImage.Data) + static_cast<int64_t>(address);
  // The double modulo also brings a negative offset into range: with size 0x100000, an offset of
  // -16 gives 0xFFFF0.
  const int64_t start = ((offset % size) + size) % size;
  return {CartImage.Data, size, static_cast<uint32_t>(start)};
}

void Decode() {
  const TSDD1Source source = SourceAt(SDD1.SourceBank, SDD1.Source);
  // The count is at most 65536 (byte pixels with length 0, or units with length 65535), so it
  // always fits the buffer.
  const uint32_t count = SDD1_DecodedLength(source.Data[source.Start], SDD1.Length);
  SDD1_Decode(source, SDD1.Buffer, count);
}

void AfterLoadExtra() {
  State_RunPack(extraData, kExtraSize, true, SFC_SDD1_PackExtraBlock);
  if (!SDD1.Active) return;
  // Maps first because SourceAt reads the source through SFCBankMap, which must match the loaded
  // bank registers. The loaded ReadPointer then resumes inside the rebuilt buffer.
  MapAllGroups();
  Decode();
}

// The decoded bytes go to one DMA channel of eight.
const char* CheckExtra(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SFC_SDD1_PackExtraBlock,
      [] { return SDD1.Active > 1 || SDD1.Channel > 7 ? "decompression flag or channel out of range" : nullptr; },
      SDD1.Registers, SDD1.Active, SDD1.ReadPointer, SDD1.Channel, SDD1.Source, SDD1.SourceBank, SDD1.Length);
}

constinit TStateBlock sdd1Block = State_Block("SDD1", blockData, kBlockSize, AfterLoad, PackBlock);
constinit TStateBlock extraBlock = State_Checked(
    State_ExtraBlock("SDDX", extraData, kExtraSize, AfterLoadExtra, PackExtra), CheckExtra);

void ReadRegister(uint32_t address) {
  const uint32_t r = address & 0xFF;
  if (r < 4) DataBus = SDD1.Registers[r];
  else if (r < 8) DataBus = SDD1.Banks[r - 4];
  else Bus_DefaultRead(address);
}

void WriteRegister(uint32_t address) {
  const uint32_t r = address & 0xFF;
  if (r < 4) {
    SDD1.Registers[r] = DataBus;
  } else if (r < 8) {
    SDD1.Banks[r - 4] = DataBus;
    // Remaps at once, so the next read of that group's banks sees the new block.
    SFC_SDD1_MapGroup(static_cast<int>(r - 4));
  }
}

}  // namespace

void SFC_SDD1_PackBlock(TStatePack& p) {
  p.Zeros(4);
  p.Bytes(SDD1.Banks, 4);
}

void SFC_SDD1_PackExtraBlock(TStatePack& p) {
  p.Bytes(SDD1.Registers, 4);
  p.Field(SDD1.Active);
  p.Field(SDD1.ReadPointer);
  p.Field(SDD1.Channel);
  p.Field(SDD1.Source);
  p.Field(SDD1.SourceBank);
  p.Field(SDD1.Length);
}

void SFC_SDD1_MapGroup(int group) {
  uint32_t block = SDD1.Banks[group & 3];
  for (uint32_t j = 0; j < 16; j++) {
    uint32_t bank = 0xC0 + 16 * static_cast<uint32_t>(group & 3) + j;
    // Each 1 MB block spans 32 page indices, two per bank. With Banks[1] = 5, bank $D3 gets pages
    // 5 x 32 + 6 = 166 and 167.
    SFCBankMap[bank * 2] = SFC_ROMPage(block * 32 + 2 * j);
    SFCBankMap[bank * 2 + 1] = SFC_ROMPage(block * 32 + 2 * j + 1);
  }
}

void SFC_SDD1_ClearRegisters() { Common_ZeroBytes(SDD1.Registers, sizeof(SDD1.Registers)); }

void SFC_SDD1_Attach() {
  SDD1 = TSDD1State{};
  Bus_ResetHandlers();
  SFC_SetBankHalfReads(SFC_SDD1_ReadROM, 0x00 * 2 + 1, 64);
  SFC_SetBankHalfReads(SFC_SDD1_ReadROM, 0x80 * 2 + 1, 64);
  SFC_SetBankHalfReads(SFC_SDD1_ReadROM, 0xC0 * 2, 64);
  SFC_SetBankHalfReads(SFC_SDD1_ReadROM, 0xC0 * 2 + 1, 64);
  Bus_SetHandlers(0x48, 0x48, ReadRegister, WriteRegister);
  State_RegisterBlock(sdd1Block);
  State_RegisterBlock(extraBlock);
}

void SFC_SDD1_ResetChip() {
  for (int g = 0; g < 4; g++) SDD1.Banks[g] = static_cast<uint8_t>(g);
  MapAllGroups();
  SDD1.Active = 0;
}

void SDD1_MapSRAM() {
  constexpr uint32_t first = kSFCBankHalfBase + 0x70 * 2;
  Bus_SetHandlers(first, first + 7, SFC_SRAMRead32K, SFC_SRAMWrite32K);
}

void SFC_SDD1_StartDecompression(uint16_t address, uint8_t bank, uint16_t length, uint8_t channel) {
  SDD1.Source = address;
  SDD1.SourceBank = bank;
  SDD1.Length = length;
  SDD1.Channel = channel;
  Decode();
  // Decode reads Source, SourceBank and Length from SDD1, so they are stored before it runs.
  // Clearing $4801 afterwards leaves every channel reading ROM until decoding is enabled again.
  SDD1.ReadPointer = 0;
  SDD1.Registers[1] = 0;
  SDD1.Active = 1;
}

void SFC_SDD1_ReadROM(uint32_t address) {
  AccessClass = SFC_CLASS_ROM;
  DataBus = SFC_SDD1_ROMByte(address);
}
