// NES-EVENT: an MMC1 driving two 128 KB PRG chips and a free-running CPU
// cycle counter that raises the IRQ once bits 29 and 27 are both set.
// CHR0 bit 4 holds the counter in reset, bit 3 picks the chip, bits 2-1 the
// first chip's 32 KB bank. The counter is saved as "CART" (4 bytes,
// little-endian).
#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/mmc1.h"
#include "nes/nes_mapper.h"

uint32_t EventCounter = 0;

namespace {

uint8_t* FirstChip = nullptr;
uint8_t* SecondChip = nullptr;

void ApplyFirst() {
  if (MMC1Regs.CHR0 & 0x10) EventCounter = 0;
  if ((MMC1Regs.CHR0 & 0x08) == 0) {
    NESPRGBase = FirstChip;
    NES_MapPRG((MMC1Regs.CHR0 & 6u) * 0x4000u, 0x80, 0x80);
  }
}

void ApplySecond() {
  if (MMC1Regs.CHR0 & 0x08) {
    NESPRGBase = SecondChip;
    MMC1_GenericPRG(0);
  }
}

void ApplyAll() {
  ApplySecond();
  ApplyFirst();
  NESMirrorHook();
}

uint8_t CounterBytes[4];

void BeforeSave() {
  TStatePack p(CounterBytes, sizeof(CounterBytes), false);
  p.Field(EventCounter);
}

void AfterLoad() {
  TStatePack p(CounterBytes, sizeof(CounterBytes), true);
  p.Field(EventCounter);
  ApplyAll();
}

constinit TStateBlock Block = State_Block("CART", CounterBytes, 4, AfterLoad, BeforeSave);

void CycleWatch() {
  MMC1_CycleWatch();
  if (MMC1Regs.CHR0 & 0x10) return;
  EventCounter++;
  NESIRQLine = static_cast<uint8_t>((NESIRQLine & 0xFE) | (((EventCounter >> 29) & (EventCounter >> 27)) & 1));
}

// PRG hook: the second chip; CHR hook: the first chip (CHR0 writes run both).
const TMMC1Board kBoard = {ApplySecond, ApplyFirst, true};

void Attach() {
  MMC1_AttachBoard(kBoard);
  EventCounter = 0;
  FirstChip = NESPRGBase;
  SecondChip = NESPRGBase + (0x20000u & NESPRGMask);  // stays inside a smaller image
  NESPRGMask &= 0x1FFFF;
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  NESCPUCycleHook = CycleWatch;
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord NESEventChip = Chip_Record("NES-EVENT", Attach, nullptr, ApplyAll);
