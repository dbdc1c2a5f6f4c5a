/*
 * Keeps the NES cartridge mapping tables and the memories the mapping points into. NES_ResetMapper
 * returns every table and hook to its start-up value, and a board then maps PRG, CHR and
 * nametables through the routines below. On the CPU side a PRG page is copied into PageCache on
 * its first read and served from there afterwards. On the picture side, sixteen 1 KB slots each
 * pair a host pointer with a read and a write routine. A cartridge RAM window of up to 32 KB can
 * also be opened.
 */
#include "nes/nes_mapper.h"

#include <cstring>

#include "frame/sram.h"

namespace {
// The start-up pattern of CHR RAM: 256-byte runs of $FF and $00.
void NES_FillCHRRAMPattern(uint8_t* buffer, uint32_t size);
}  // namespace

uint8_t* NESPRGBase = PageWindow;
uint32_t NESPRGSize = 0;
uint32_t NESPRGMask = 0;
// Holds the unmasked offset; NESPRGMask is applied only when the page is copied, so a remap can
// record any offset.
uint32_t NESPRGPageOffset[256];

uint8_t* NESCHRBase = nullptr;
uint32_t NESCHRSize = 0;
uint32_t NESCHRMask = 0;
uint8_t* NESCHRPages[16];
TPPUReadProc NESPPUReadHandlers[16];
TPPUWriteProc NESPPUWriteHandlers[16];
TCHRMapProc NESCHRMapProcs[16];
uint8_t NESPPUWriteValue = 0;
alignas(64) uint8_t NESCHRRAM[kNESCHRRAMSize];
alignas(64) uint8_t NESFourScreenRAM[kNESFourScreenRAMSize];

TNESHook NESMirrorHook = NES_NoHook;
TNESHook NESCPUCycleHook = NES_NoHook;
TNESHook NESPPUAddressHook = NES_NoHook;
uint16_t NESPPUBusAddress = 0;
uint8_t NESPPUFetchFlag = 0;
uint8_t NESIRQLine = 0;
TPPUReadProc NESPPUMemRead = NES_PPURead;
TPPUWriteProc NESPPUMemWrite = NES_PPUWrite;

alignas(64) uint8_t NESCartRAM[kNESCartRAMSize];
uint32_t NESCartRAMMask = 0;
TBusHandler NESCartRAMRead = Bus_OpenBusRead;
TBusHandler NESCartRAMWrite = Bus_NoWrite;

constinit TStateBlock NESCHRRAMBlock = State_Block("CRAM", NESCHRRAM, kNESCHRRAMSize);
constinit TStateBlock NESVRAMBlock = State_Block("VRAM", VideoRAM + 0x2000, 2048);
constinit TStateBlock NESFourScreenBlock = State_Block("4SCR", NESFourScreenRAM, kNESFourScreenRAMSize);
constinit TStateBlock NESCartRAMBlock = State_Block("PRAM", NESCartRAM, 1024);

void NES_NoHook() {}

TBusHandler NESRegisterPeek = nullptr;
TNESHook NESBoardAfterLoad = NES_NoHook;

namespace {

}  // namespace

void NES_ResetMapper() {
  NESPRGBase = PageWindow;
  NESPRGSize = 0;
  NESPRGMask = 0;
  std::memset(NESPRGPageOffset, 0, sizeof(NESPRGPageOffset));
  // The 8 KB of CHR RAM is the default CHR space, and every slot starts as writable RAM. Slots
  // 8-15 alias CHR RAM through slot & 7 until a mirroring routine points them at the nametables.
  NESCHRBase = NESCHRRAM;
  NESCHRSize = kNESCHRRAMSize;
  NESCHRMask = kNESCHRRAMSize - 1;
  for (uint32_t slot = 0; slot < 16; slot++) {
    NESCHRMapProcs[slot] = NES_MapCHRPage;
    NESCHRPages[slot] = NESCHRRAM + (slot & 7) * 1024;
    NES_PPUPageSetRAM(slot);
  }
  NESPPUWriteValue = 0;
  NESMirrorHook = NES_NoHook;
  NESRegisterPeek = nullptr;
  NESBoardAfterLoad = NES_NoHook;
  NESCPUCycleHook = NES_NoHook;
  NESPPUAddressHook = NES_NoHook;
  NESPPUBusAddress = 0;
  NESPPUFetchFlag = 0;
  NESIRQLine = 0;
  NESPPUMemRead = NES_PPURead;
  NESPPUMemWrite = NES_PPUWrite;
  // Closes the RAM window and zeroes its whole buffer, so nothing from a previous image remains.
  NES_ClearCartRAM();
}

// ---------------------------------------------------------------- PRG

void NES_MapPRG(uint32_t offset, uint32_t firstPage, uint32_t pageCount) {
  // CPU pages wrap at 256. Each page reverts to NES_PRGFirstRead, so the next read copies fresh
  // PRG instead of the stale cache. For example, offset $4000, first page $80 and count $40 map
  // CPU $8000-$BFFF onto PRG $4000-$7FFF.
  for (uint32_t i = 0; i < pageCount; i++) {
    uint32_t page = (firstPage + i) & 0xFF;
    NESPRGPageOffset[page] = offset;
    ReadHandlers[page] = NES_PRGFirstRead;
    offset += 256;
  }
}

void NES_MapPRGReadOnly(uint32_t offset, uint32_t firstPage, uint32_t pageCount) {
  // NES_MapPRG leaves WriteHandlers untouched, which keeps board register writes on those pages;
  // this variant also ignores writes.
  NES_MapPRG(offset, firstPage, pageCount);
  for (uint32_t i = 0; i < pageCount; i++) WriteHandlers[(firstPage + i) & 0xFF] = Bus_NoWrite;
}

void NES_PRGFirstRead(uint32_t address) {
  uint32_t page = (address >> 8) & 0xFF;
  // The handler is switched before the copy, so every later read of this page takes the one-load
  // path.
  ReadHandlers[page] = NES_PRGCacheRead;
  // The loader keeps NESPRGSize within the image and a multiple of 256, so
  // a page copy never leaves the PRG ROM.
  std::memcpy(PageCache + page * 256, NESPRGBase + (NESPRGPageOffset[page] & NESPRGMask), 256);
  // PageCache mirrors the whole CPU address space, so it is indexed by the full address rather
  // than by the page offset.
  DataBus = PageCache[address & 0xFFFF];
  AccessClass = 1;
}

void NES_PRGCacheRead(uint32_t address) {
  DataBus = PageCache[address & 0xFFFF];
  AccessClass = 1;
}

// ---------------------------------------------------------------- CHR

void NES_MapCHR(uint32_t offset, uint32_t firstSlot, uint32_t slotCount) {
  for (uint32_t i = 0; i < slotCount; i++) {
    uint32_t slot = (firstSlot + i) & 15;
    // Each slot maps through its own routine, so a board can replace the mapping of individual
    // slots. Slots wrap at 16, and each slot advances the offset by 1 KB.
    NESCHRMapProcs[slot](offset, slot);
    offset += 1024;
  }
}

void NES_MapCHRPage(uint32_t offset, uint32_t slot) {
  // Out-of-range banks wrap. With the 8 KB CHR RAM (mask $1FFF), offset $2400 lands at $0400.
  NESCHRPages[slot & 15] = NESCHRBase + (offset & NESCHRMask);
}

void NES_SetCHRPagePointer(uint32_t& slot, uint8_t*& pointer) {
  NESCHRPages[slot & 15] = pointer;
  slot += 1;
  pointer += 1024;
}

void NES_SetNametablePointer(uint32_t& quarter, uint8_t*& pointer) {
  NESCHRPages[8 + (quarter & 3)] = pointer;
  NESCHRPages[12 + (quarter & 3)] = pointer;
  quarter += 1;
  pointer += 1024;
}

void NES_SetPPUPageKinds(uint16_t mask) {
  for (uint32_t slot = 0; slot < 16; slot++) {
    // Bit i selects ROM for slot i. For example, $00FF makes the pattern tables read-only and
    // leaves the nametables writable.
    if (mask & (1u << slot))
      NES_PPUPageSetROM(slot);
    else
      NES_PPUPageSetRAM(slot);
  }
}

void NES_PPUPageSetROM(uint32_t slot) {
  NESPPUReadHandlers[slot & 15] = NES_PPUPageRead;
  NESPPUWriteHandlers[slot & 15] = NES_PPUIgnoreWrite;
}

void NES_PPUPageSetRAM(uint32_t slot) {
  // The ROM and RAM kinds differ only in the write routine.
  NESPPUReadHandlers[slot & 15] = NES_PPUPageRead;
  NESPPUWriteHandlers[slot & 15] = NES_PPUPageWrite;
}

void NES_PPUPageWritable(uint32_t slot) { NESPPUWriteHandlers[slot & 15] = NES_PPUPageWrite; }

void NES_PPUPageReadOnly(uint32_t slot) { NESPPUWriteHandlers[slot & 15] = NES_PPUIgnoreWrite; }

// ---------------------------------------------------------------- access

uint8_t NES_PPURead(uint32_t address) {
  // Bits 10-13 select the slot. Higher bits are ignored, so $4400 reads slot 1, and the page
  // routine masks the offset to 1 KB itself.
  return NESPPUReadHandlers[(address >> 10) & 15](address);
}

void NES_PPUWrite(uint32_t address) { NESPPUWriteHandlers[(address >> 10) & 15](address); }

uint8_t NES_PPUPeek(uint32_t address) {
  // Masking before the call ensures that a board's slot routine never sees an address above $3FFF.
  return NESPPUReadHandlers[(address >> 10) & 15](address & 0x3FFF);
}

uint8_t NES_PPUPageRead(uint32_t address) {
  return NESCHRPages[(address >> 10) & 15][address & 0x3FF];
}

void NES_PPUPageWrite(uint32_t address) {
  NESCHRPages[(address >> 10) & 15][address & 0x3FF] = NESPPUWriteValue;
}

void NES_PPUIgnoreWrite(uint32_t) {}

uint8_t NES_NTReadA(uint32_t address) { return NESNametableA[address & 0x3FF]; }
uint8_t NES_NTReadB(uint32_t address) { return NESNametableB[address & 0x3FF]; }
void NES_NTWriteA(uint32_t address) { NESNametableA[address & 0x3FF] = NESPPUWriteValue; }
void NES_NTWriteB(uint32_t address) { NESNametableB[address & 0x3FF] = NESPPUWriteValue; }

// ---------------------------------------------------------------- nametables

uint32_t NES_NTSlotA(uint32_t slot) {
  // Sets the slot and the slot four above it, so quarter 8-11 and its mirror 12-15 change
  // together. Returning slot + 1 lets the calls chain.
  for (uint32_t s : {slot & 15, (slot + 4) & 15}) {
    NESPPUReadHandlers[s] = NES_NTReadA;
    NESPPUWriteHandlers[s] = NES_NTWriteA;
    NESCHRPages[s] = NESNametableA;  // for code that reads the pointer directly
  }
  return slot + 1;
}

uint32_t NES_NTSlotB(uint32_t slot) {
  for (uint32_t s : {slot & 15, (slot + 4) & 15}) {
    NESPPUReadHandlers[s] = NES_NTReadB;
    NESPPUWriteHandlers[s] = NES_NTWriteB;
    NESCHRPages[s] = NESNametableB;
  }
  return slot + 1;
}

// The innermost call runs first, giving A, B, A, B on slots 8-11 (vertical). The horizontal
// variant gives A, A, B, B.
void NES_MirrorVertical() { NES_NTSlotB(NES_NTSlotA(NES_NTSlotB(NES_NTSlotA(8)))); }

void NES_MirrorHorizontal() { NES_NTSlotB(NES_NTSlotB(NES_NTSlotA(NES_NTSlotA(8)))); }

void NES_MirrorSingleA() { NES_NTSlotA(NES_NTSlotA(NES_NTSlotA(NES_NTSlotA(8)))); }

void NES_MirrorSingleB() { NES_NTSlotB(NES_NTSlotB(NES_NTSlotB(NES_NTSlotB(8)))); }

void NES_MirrorVHAB(uint8_t mode) {
  switch (mode & 3) {
    case 0: NES_MirrorVertical(); break;
    case 1: NES_MirrorHorizontal(); break;
    case 2: NES_MirrorSingleA(); break;
    default: NES_MirrorSingleB(); break;
  }
}

void NES_MirrorFourScreen() {
  // The pointers only take effect through the page routines; a mirroring
  // setter that ran earlier (a board's reset) left its own routines in these
  // slots, so put the page routines back first.
  for (uint32_t slot = 8; slot < 16; slot++) NES_PPUPageSetRAM(slot);
  // Quarters 0 and 1 take the console's two nametables. Quarters 2 and 3 take consecutive 1 KB
  // halves of the four-screen RAM, because the pointer advances between the last two calls.
  uint32_t quarter = 0;
  uint8_t* p = NESNametableA;
  NES_SetNametablePointer(quarter, p);
  p = NESNametableB;
  NES_SetNametablePointer(quarter, p);
  p = NESFourScreenRAM;
  NES_SetNametablePointer(quarter, p);
  NES_SetNametablePointer(quarter, p);
}

// ---------------------------------------------------------------- memories

namespace {
void NES_FillCHRRAMPattern(uint8_t* buffer, uint32_t size) {
  // Bit 8 alternates every 256 bytes: bytes 0-255 are $FF, bytes 256-511 are $00, and so on.
  for (uint32_t i = 0; i < size; i++) buffer[i] = (i & 0x100) ? 0x00 : 0xFF;
}
}  // namespace

uint8_t* NES_InitCHRRAM() {
  NES_FillCHRRAMPattern(NESCHRRAM, kNESCHRRAMSize);
  State_RegisterBlock(NESCHRRAMBlock);
  return NESCHRRAM;
}

void NES_RegisterVRAMBlock() { State_RegisterBlock(NESVRAMBlock); }

void NES_InitFourScreenRAM() {
  std::memset(NESFourScreenRAM, 0, sizeof(NESFourScreenRAM));
  State_RegisterBlock(NESFourScreenBlock);
}

void NES_SetCartRAM(uint32_t sizeCode) {
  // Code 5 (32 KB) is the largest that fits NESCartRAM. For example, code 3 gives 8 KB with mask
  // $1FFF, so $6000-$7FFF index bytes $0000-$1FFF.
  if (sizeCode > 5) sizeCode = 5;
  NESCartRAMMask = (1024u << sizeCode) - 1;
  NESCartRAMRead = NES_CartRAMRead;
  NESCartRAMWrite = NES_CartRAMWrite;
  // The window is the cartridge's work RAM: part of the machine's state.
  NESCartRAMBlock.Size = NESCartRAMMask + 1;
  State_RegisterBlock(NESCartRAMBlock);
}

void NES_ClearCartRAM() {
  NESCartRAMRead = Bus_OpenBusRead;
  NESCartRAMWrite = Bus_NoWrite;
  NESCartRAMMask = 0;
  std::memset(NESCartRAM, 0, sizeof(NESCartRAM));
}

void NES_CartRAMRead(uint32_t address) { DataBus = NESCartRAM[address & NESCartRAMMask]; }

void NES_CartRAMWrite(uint32_t address) { NESCartRAM[address & NESCartRAMMask] = DataBus; }

// Both routines pass the offset within an 8 KB window, so any CPU address maps to 0-$1FFF of the
// save RAM.
void NES_SRAMRead8K(uint32_t address) { SRAMReadHandler(address & 0x1FFF); }

void NES_SRAMWrite8K(uint32_t address) { SRAMWriteHandler(address & 0x1FFF); }
