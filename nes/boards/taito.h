// The Taito boards: the X1-005 (128 bytes of RAM inside the chip) and X1-017
// (guarded windows of the battery RAM), registers in CPU page $7E; and the
// TC0190 family (TC0190, TC0350 with a fetch-pattern scanline counter,
// TC0690 with an A12 counter) with the "PAL16R4" mirroring add-on.
#pragma once

#include <cstdint>

struct TX1005Regs {
  uint8_t CHR[6];   // 0-1: 2 KB pairs, 2-5: 1 KB pages; bit 7 nametables on the FM board
  uint8_t Mirror;
  uint8_t PRG[3];
  uint8_t RAMEnable;  // $A3 opens the RAM
  uint8_t RAM[128];
};
static_assert(sizeof(TX1005Regs) == 139);
extern TX1005Regs X1005Regs;  // "X105"

struct TX1017Regs {
  uint8_t CHR[6];
  uint8_t Control;  // bit 0 mirroring, bit 1 CHR inversion
  uint8_t PRG[3];
  uint8_t RAMEnable[3];  // $CA, $69, $84 open the three windows
};
static_assert(sizeof(TX1017Regs) == 13);
extern TX1017Regs X1017Regs;  // "X117"

struct TTC0190Regs {
  uint8_t CHR[6];
  uint8_t PRG[2];
  uint8_t Counter;
  uint8_t Enable;  // low byte of the address of the last $C002/$C003 write
  uint8_t Reload;
  uint8_t Mirror;  // TC0690
};
static_assert(sizeof(TTC0190Regs) == 12);
extern TTC0190Regs TC0190Regs;  // "T190" (8 bytes), "T350", "T690" (12 bytes)

// Shared by the TC0190 family: the register writes of $8000-$BFFF and the
// re-apply of PRG ($C000 = 62, $E000 = 63) and CHR.
void TC0190_Write8000(uint32_t address);
void TC0190_WriteA000(uint32_t address);
void TC0190_ApplyBanks();
void TC0190_MirrorFromPRG();  // bit 6 of PRG 0: 1 horizontal
