// NES_Mapper: the seam between the NES machine and its cartridge.
//
// CPU side: PRG ROM is seen through ReadHandlers in 256-byte pages. A mapped
// page is copied into PageCache on its first read and read from there after
// that, so a PRG read is one indexed load. Remapping a page re-arms the copy.
//
// Picture-unit side: the 16 KB PPU space is sixteen 1 KB slots, each with a
// read and a write routine and a host pointer. Slots 0-7 are the pattern
// tables, 8-15 the nametables (12-15 mirror 8-11).
//
// Boards talk to the machine only through the routines, hooks and variables
// below; interrupts only through bit 0 of NESIRQLine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bus.h"
#include "frame/state.h"

using TNESHook = void (*)();
// A PPU read routine takes the PPU address and returns the byte; a write
// routine takes the address and writes NESPPUWriteValue.
using TPPUReadProc = uint8_t (*)(uint32_t address);
using TPPUWriteProc = void (*)(uint32_t address);
// Maps one 1 KB slot from a CHR offset.
using TCHRMapProc = void (*)(uint32_t offset, uint32_t slot);

constexpr uint32_t kNESCHRRAMSize = 8192;
constexpr uint32_t kNESCartRAMSize = 32768;
constexpr uint32_t kNESFourScreenRAMSize = 2048;

// The routine that does nothing: default of every hook.
void NES_NoHook();

// ---- CPU side ----
extern uint8_t* NESPRGBase;
extern uint32_t NESPRGSize;
extern uint32_t NESPRGMask;
extern uint32_t NESPRGPageOffset[256];  // PRG offset last mapped at each CPU page (unmasked)
// The lazily filled image of the CPU address space (shared with the other
// machines that fill ROM pages on first read).
inline constexpr auto& PageCache = PageWindow;

// ---- picture-unit side ----
extern uint8_t* NESCHRBase;
extern uint32_t NESCHRSize;
extern uint32_t NESCHRMask;
extern uint8_t* NESCHRPages[16];
extern TPPUReadProc NESPPUReadHandlers[16];
extern TPPUWriteProc NESPPUWriteHandlers[16];
extern TCHRMapProc NESCHRMapProcs[16];
extern uint8_t NESPPUWriteValue;
extern uint8_t NESCHRRAM[kNESCHRRAMSize];
// The console's 2 KB of nametable memory: VideoRAM $2000-$27FF.
inline uint8_t* const NESNametableA = VideoRAM + 0x2000;
inline uint8_t* const NESNametableB = VideoRAM + 0x2400;
// The cartridge's extra 2 KB of the four-screen arrangement (quarters 2, 3).
// Kept apart from the battery RAM so that neither disturbs the other.
extern uint8_t NESFourScreenRAM[kNESFourScreenRAMSize];

// ---- hooks and lines ----
// The board's (or disk unit's) read of its registers whose reads act
// ($4030-$4031, $4800-$4FFF, $5204), without the act, for the debugger;
// nullptr: those show as empty cells. Cleared with the mapper state.
extern TBusHandler NESRegisterPeek;
// Run by the processor's block after every state load, after the board's
// records (a board attaches before the machine, so its records come first
// in every file): a board whose block a file may lack sets what it lacks.
// Cleared with the mapper state.
extern TNESHook NESBoardAfterLoad;
extern TNESHook NESMirrorHook;      // applies the current nametable arrangement
extern TNESHook NESCPUCycleHook;    // once per CPU bus cycle, before the access
extern TNESHook NESPPUAddressHook;  // at the start of every picture-unit dot
extern uint16_t NESPPUBusAddress;   // address the picture unit last put on its bus
extern uint8_t NESPPUFetchFlag;     // $80 from dot start until that dot's memory read
extern uint8_t NESIRQLine;          // bit 0 boards, bits 6-7 the sound unit
// The picture unit's memory access routines (NES_PPURead / NES_PPUWrite by
// default). Boards that react to fetched addresses replace them; viewers
// must not use them (see NES_PPUPeek).
extern TPPUReadProc NESPPUMemRead;
extern TPPUWriteProc NESPPUMemWrite;

// ---- cartridge RAM window ($6000-$7FFF) ----
extern uint8_t NESCartRAM[kNESCartRAMSize];
extern uint32_t NESCartRAMMask;
extern TBusHandler NESCartRAMRead;
extern TBusHandler NESCartRAMWrite;

// ---- state blocks owned here ----
extern TStateBlock NESCHRRAMBlock;     // "CRAM"
extern TStateBlock NESVRAMBlock;       // "VRAM"
extern TStateBlock NESFourScreenBlock; // "4SCR"
extern TStateBlock NESCartRAMBlock;    // "PRAM"

// ---- PRG mapping ----
void NES_MapPRG(uint32_t offset, uint32_t firstPage, uint32_t pageCount);
void NES_MapPRGReadOnly(uint32_t offset, uint32_t firstPage, uint32_t pageCount);
void NES_PRGFirstRead(uint32_t address);
void NES_PRGCacheRead(uint32_t address);

// ---- CHR mapping ----
void NES_MapCHR(uint32_t offset, uint32_t firstSlot, uint32_t slotCount);
void NES_MapCHRPage(uint32_t offset, uint32_t slot);
// Points slot at pointer, then advances slot by one and pointer by 1 KB so
// that calls chain over a run of slots.
void NES_SetCHRPagePointer(uint32_t& slot, uint8_t*& pointer);
// Points nametable quarter (0-3) and its mirror at pointer, then advances
// quarter by one and pointer by 1 KB.
void NES_SetNametablePointer(uint32_t& quarter, uint8_t*& pointer);
void NES_SetPPUPageKinds(uint16_t mask);
void NES_PPUPageSetROM(uint32_t slot);
void NES_PPUPageSetRAM(uint32_t slot);
void NES_PPUPageWritable(uint32_t slot);
void NES_PPUPageReadOnly(uint32_t slot);

// ---- PPU memory access ----
uint8_t NES_PPURead(uint32_t address);
void NES_PPUWrite(uint32_t address);
// Side-effect-free read of the PPU space for the debugger's viewers: the
// slot routines only, never a board's fetch watcher.
uint8_t NES_PPUPeek(uint32_t address);
uint8_t NES_PPUPageRead(uint32_t address);
void NES_PPUPageWrite(uint32_t address);
void NES_PPUIgnoreWrite(uint32_t address);
uint8_t NES_NTReadA(uint32_t address);
uint8_t NES_NTReadB(uint32_t address);
void NES_NTWriteA(uint32_t address);
void NES_NTWriteB(uint32_t address);

// The picture unit's fetch: NESPPUMemRead(address), with the default access
// routines taken inline. A slot that reads through its page pointer or one of
// the two console nametables is read directly; anything else (a board's fetch
// watcher, a board's own slot routine) is called as usual. NametableFirst
// only orders the tests, for fetches that usually land on a nametable.
template <bool NametableFirst = false>
inline uint8_t NES_PPUFetch(uint32_t address) {
  if (NESPPUMemRead != NES_PPURead) return NESPPUMemRead(address);
  const uint32_t slot = (address >> 10) & 15;
  const TPPUReadProc read = NESPPUReadHandlers[slot];
  if constexpr (!NametableFirst) {
    if (read == NES_PPUPageRead) return NESCHRPages[slot][address & 0x3FF];
  }
  if (read == NES_NTReadA) return NESNametableA[address & 0x3FF];
  if (read == NES_NTReadB) return NESNametableB[address & 0x3FF];
  if constexpr (NametableFirst) {
    if (read == NES_PPUPageRead) return NESCHRPages[slot][address & 0x3FF];
  }
  return read(address);
}

// ---- nametable arrangements ----
uint32_t NES_NTSlotA(uint32_t slot);  // returns slot + 1
uint32_t NES_NTSlotB(uint32_t slot);
void NES_MirrorVertical();
void NES_MirrorHorizontal();
void NES_MirrorSingleA();
void NES_MirrorSingleB();
void NES_MirrorFourScreen();
// The two-bit mirroring field most boards have: 0 vertical, 1 horizontal,
// 2 single screen A, 3 single screen B (higher bits ignored).
void NES_MirrorVHAB(uint8_t mode);

// ---- memories ----
// Fills NESCHRRAM with the start-up pattern, registers "CRAM" and returns it.
uint8_t* NES_InitCHRRAM();
// Registers "VRAM" (the 2 KB of nametable memory).
void NES_RegisterVRAMBlock();
// Clears the four-screen memory and registers "4SCR".
void NES_InitFourScreenRAM();
void NES_SetCartRAM(uint32_t sizeCode);
void NES_ClearCartRAM();
void NES_CartRAMRead(uint32_t address);
void NES_CartRAMWrite(uint32_t address);
void NES_SRAMRead8K(uint32_t address);
void NES_SRAMWrite8K(uint32_t address);

// Puts every table and hook of this unit back to its start-up value (the
// loaders call it before they set up an image).
void NES_ResetMapper();
