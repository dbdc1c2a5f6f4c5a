#include "brovel/core/sdd1.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/dma.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/pcb.h"
#include "frame/common.h"
#include "sfc/chips/sdd1_decoder.h"

namespace brovel {

TSDD1State SDD1{};

namespace {

// The image as the loader placed it: its slots raised to a power of two.
uint32_t ImageBytes() {
  const uint32_t bytes = RomSizeTable[Cart.CartLastBank & 127] * kSlotSize;
  return bytes < kRomImageSize ? bytes : kRomImageSize;
}

// Where bank k of a group starts, by the group's register.
uintptr_t GroupBank(uint8_t reg, uint32_t k) {
  return reinterpret_cast<uintptr_t>(RomImage) + (reg & Cart.CartSizeClass) * 0x100000u + k * kSlotSize;
}

void MapBlock(uint32_t group) {
  for (uint32_t k = 0; k < 16; k++)
    Bus.RomBankBase[0x40 + 16 * group + k] = Bus.RomBankBase[0xC0 + 16 * group + k] =
        GroupBank(SDD1.Regs[4 + group], k);
}

// The image offset of a block's first byte, with the bank groups of regs.
uint32_t BlockStart(const uint8_t* regs, uint8_t bank, uint16_t address) {
  const uintptr_t base = (bank & 0x40) ? GroupBank(regs[4 + ((bank >> 4) & 3)], bank & 15) : Bus.RomBankBase[bank];
  return static_cast<uint32_t>((base + address - reinterpret_cast<uintptr_t>(RomImage)) % ImageBytes());
}

// The DMA's hooks: a channel with its enable bit starts a decompression
// (unless a loaded state resumes it), a channel's end turns the output
// off, the transfer's end clears the enables.
void ChannelStart(uint8_t channel) {
  if (Cart.CartChipType != kChipSdd1) return;
  if (SDD1.Resume) {
    SDD1.Resume = 0;
    if (SDD1.Active && SDD1.Channel == channel) return;
    SDD1.Active = 0;
  }
  if (!(SDD1.Regs[1] & (1u << channel))) return;
  SDD1.Channel = channel;
  SDD1_BeginDMA(DMA.Address, DMA.AddressBank, DMA.Count);
}
void ChannelEnd() { SDD1.Active = 0; }
void TransferEnd() { SDD1.Regs[1] = 0; }

// The block of the start cells into the output; the bytes decoded. The
// source is the image: a stream running past its end goes on at its start,
// nothing outside it is read.
uint32_t Decode() {
  const TSDD1Source source{RomImage, ImageBytes(), BlockStart(SDD1.Regs, SDD1.StartBank, SDD1.StartAddress)};
  const uint32_t length = SDD1_OutputLength(RomImage[source.Start], SDD1.StartCount);
  SDD1_Decode(source, SDD1.Output, length);
  return length;
}

}  // namespace

uint32_t SDD1_OutputLength(uint8_t firstByte, uint16_t count) {
  const uint32_t bytes = count ? count : kSDD1OutputSize;
  if ((firstByte >> 6) == SDD1_BYTE_PIXELS) return bytes;
  return (bytes + 1) & ~1u;  // whole words, at most 32,768
}

void SDD1_BeginDMA(uint16_t address, uint8_t bank, uint16_t count) {
  SDD1.StartAddress = address;
  SDD1.StartBank = bank;
  SDD1.StartCount = count;
  Decode();
  SDD1.ReadPointer = 0;
  SDD1.Active = 1;
}

// While the output is on, the decompressing channel's reads take it; HDMA
// (which runs between the channel's units) reads ROM.
uint8_t SDD1_ReadROM(uint8_t bank, uint16_t address) {
  if (!SDD1.Active || DMA.HdmaRunning) return Cart_ReadROM(bank, address);
  LineClock += Bus.BankAccessTime[bank];
  const uint8_t value = SDD1.Output[SDD1.ReadPointer];
  if (SDD1.ReadPointer < kSDD1OutputSize - 1) SDD1.ReadPointer++;
  return Bus.OpenBusValue = value;
}

uint8_t SDD1_ReadReg(uint8_t, uint16_t address) { return SDD1.Regs[address & 7]; }
void SDD1_WriteReg(uint8_t, uint16_t address, uint8_t value) {
  const uint32_t reg = address & 7;
  SDD1.Regs[reg] = value;
  if (reg >= 4) MapBlock(reg - 4);
}

void SDD1_Wire() {
  SDD1 = TSDD1State{};
  Common_FillPointers(Bus.CartBankRead, &SDD1_ReadROM, 512);
  Bus.CartPageRead[0x48] = SDD1_ReadReg;
  Bus.CartPageWrite[0x48] = SDD1_WriteReg;
  DMAChip = {ChannelStart, ChannelEnd, TransferEnd};
}

void SDD1_Reset() {
  SDD1.Regs[0] = SDD1.Regs[1] = 0;
  for (uint8_t g = 0; g < 4; g++) SDD1_WriteReg(0, static_cast<uint16_t>(0x4804 + g), g);
  SDD1.Active = 0;
  SDD1.Resume = 0;
}

void SDD1_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SSDD", 4);
  Common_PutLE32(out + 4, kSSDDChunkBody);
  uint8_t* p = out + 8;
  Common_ZeroBytes(p, kSSDDChunkBody);
  Common_MoveBytes(p, SDD1.Regs, 8);
  p[8] = SDD1.Active;
  p[9] = SDD1.Channel;
  Common_PutLE16(p + 10, SDD1.StartAddress);
  p[12] = SDD1.StartBank;
  Common_PutLE16(p + 13, SDD1.StartCount);
  Common_PutLE32(p + 15, SDD1.ReadPointer);
}

const char* SDD1_CheckState(const uint8_t* p) {
  if (p[8] > 1) return "flag not 0 or 1";
  if (!p[8]) return nullptr;
  if (p[9] > 7) return "channel past 7";
  const uint32_t start = BlockStart(p, p[12], Common_GetLE16(p + 10));
  if (Common_GetLE32(p + 15) >= SDD1_OutputLength(RomImage[start], Common_GetLE16(p + 13)))
    return "read position past the block";
  return nullptr;
}

void SDD1_LoadState(const uint8_t* p, uint32_t) {
  Common_MoveBytes(SDD1.Regs, p, 8);
  for (uint32_t g = 0; g < 4; g++) MapBlock(g);
  SDD1.Active = p[8];
  SDD1.Channel = p[9];
  SDD1.StartAddress = Common_GetLE16(p + 10);
  SDD1.StartBank = p[12];
  SDD1.StartCount = Common_GetLE16(p + 13);
  SDD1.ReadPointer = Common_GetLE32(p + 15);
  SDD1.Resume = SDD1.Active;
  if (SDD1.Active) Decode();
}

}  // namespace brovel
