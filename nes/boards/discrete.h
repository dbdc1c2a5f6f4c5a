// The one-latch boards: a single register written anywhere in $8000-$FFFF.
// Each board unit supplies how a written byte becomes the register and how
// the register maps the cartridge; the register byte, its "CART" save block
// and the write handler live here, since only one board is attached at a time.
#pragma once

#include <cstdint>

#include "frame/state.h"
#include "nes/nes_mapper.h"

struct TLatchBoard {
  bool BusConflict;                // the written byte is ANDed with the ROM byte
  uint8_t (*Decode)(uint8_t value);  // byte (after any conflict) -> register
  void (*Apply)(uint8_t reg);      // maps PRG / CHR from the register
  TNESHook Mirror;                 // the board's mirroring routine (AxROM), or nullptr
};

extern uint8_t LatchRegister;
extern TStateBlock LatchBlock;  // "CART", 1 byte

// The attach of a latch board: register 0, write handler on pages $80-$FF,
// mirroring hook (when the board has one), "CART" block.
void Latch_Attach(const TLatchBoard& board);
// Reset hook and after-load action: applies the register as it stands.
void Latch_Apply();
void Latch_Write(uint32_t address);
// The written byte (DataBus) ANDed with the ROM byte at the same address, read
// through the page's read handler. DataBus keeps the written byte.
uint8_t Latch_ConflictValue(uint32_t address);
// A switched 16 KB bank at $8000 and the last bank `last` fixed at $C000
// (the UxROM boards).
void Latch_MapUxROM(uint32_t bank, uint32_t last);
// Single-screen mirroring from register bit 4 (the AxROM boards).
void Latch_MirrorAxROM();
