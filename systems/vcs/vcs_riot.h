// VCS_RIOT: the Atari 2600's RIOT as RAM and a register file, module
// "VCS-RIOT". It answers in the odd 128-byte entries below $1000 of the
// 13-bit bus: its 128 bytes of RAM where address bit 9 is clear, its ports
// and timer where it is set. The timer does not count and no pad is read.
//
//   RAM: byte (address and $7F), read and write; $FF after power-on
//   port writes, by address and $1F: 0, 8, 16, 24 SWCHA; 1, 9, 17, 25
//        SWACNT; 2, 10, 18, 26 SWCHB; 3, 11, 19, 27 SWBCNT; the edge
//        detect and timer writes (bit 2 set) are ignored
//   port reads, by address and 7: 0-3 the stored SWCHA, SWACNT, SWCHB,
//        SWBCNT; 4-7 (timer and its flags) read 0
//
// State block "RIOT", 137 bytes: the RAM, the four port registers, five
// reserved bytes.
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TVCSRIOTState {
  uint8_t RAM[128];
  uint8_t Ports[4];  // SWCHA, SWACNT, SWCHB, SWBCNT
  uint8_t Reserved[5];
};
static_assert(sizeof(TVCSRIOTState) == 137, "\"RIOT\" is 137 bytes");

extern TVCSRIOTState VCSRIOT;
extern TChipRecord VCSRIOTChip;

// Attach: the state cleared and the RAM filled with $FF, the handlers
// installed, "RIOT" registered.
void VCS_RIOT_Init();
