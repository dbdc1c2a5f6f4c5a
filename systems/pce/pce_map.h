// PCE_MAP: the PC Engine's memory map. The processor's 64 KB are eight
// 8 KB slots (address bits 15-13, handler entries 0-7); a mapping register
// (MPR) gives each slot one of 256 banks:
//
//   $00-$7F  cartridge ROM: byte ((bank shl 13) + offset) and the image
//            mask, so an image under 8 KB repeats within its slot; writes
//            ignored
//   $F8-$FB  work RAM, the same 8 KB for all four
//   $FF      nothing: the slot keeps what it showed
//   others   open bus: reads leave DataBus as it was, writes ignored
//
// Which bank each slot shows is derived from the MPRs (PCE_ApplyMPRs) and
// not saved.
#pragma once

#include <cstdint>

constexpr uint32_t kPCEWorkRAMSize = 0x2000;

struct TPCEMapState {
  uint32_t SlotBase[8];  // bank shl 13 of the ROM bank a slot shows
};
extern TPCEMapState PCEMap;

// A bank table entry: maps bank into slot (0-7).
using TPCEBankRoutine = void (*)(int slot, uint8_t bank);

// The image loader's step for ".pce" images, after the image span is set:
// every slot open bus until the processor's reset applies the MPRs.
void PCE_MapMemory();
// Slots 0-7 in order: the bank table's routine of MPRn with slot n.
void PCE_ApplyMPRs();
