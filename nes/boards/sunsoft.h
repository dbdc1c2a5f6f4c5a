// The Sunsoft boards: Sunsoft-1 to Sunsoft-4 and the Sunsoft-5 / FME-7.
#pragma once

#include <cstdint>

struct TSunsoft5Regs {
  uint8_t Cmd[16];   // the parameters of commands 0-15 (14-15: the counter, little-endian)
  uint8_t Command;   // bits 3-0 select the command
  uint8_t Reserved[17];
};
static_assert(sizeof(TSunsoft5Regs) == 34);
extern TSunsoft5Regs Sunsoft5Regs;  // "SSF5"

extern uint8_t Sunsoft12Reg;  // "SSF1", "SSF2": the register

struct TSunsoft3Regs {
  uint8_t CHR[4];
  uint8_t PRG;
  uint8_t Mirror;
  uint8_t Control;     // bit 4 counting; bit 7 the counter-write toggle
  uint8_t Counter[2];  // little-endian
};
static_assert(sizeof(TSunsoft3Regs) == 9);
extern TSunsoft3Regs Sunsoft3Regs;  // "SSF3"

struct TSunsoft4Regs {
  uint8_t CHR[4];
  uint8_t Control;  // bit 0 arrangement, bit 4 nametables from CHR ROM
  uint8_t PRG;
  uint8_t NTROM[2];
};
static_assert(sizeof(TSunsoft4Regs) == 8);
extern TSunsoft4Regs Sunsoft4Regs;  // "SSF4"
