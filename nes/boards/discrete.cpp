#include "nes/boards/discrete.h"

#include "frame/bus.h"

uint8_t LatchRegister = 0;
TStateBlock LatchBlock;

namespace {

const TLatchBoard* Board = nullptr;

struct LatchInit {
  LatchInit() { State_InitBlock(LatchBlock, "CART", &LatchRegister, 1, Latch_Apply); }
};
LatchInit latchInit;

}  // namespace

void Latch_Attach(const TLatchBoard& board) {
  Board = &board;
  LatchRegister = 0;
  Bus_SetHandlers(0x80, 0xFF, nullptr, Latch_Write);
  if (board.Mirror) NESMirrorHook = board.Mirror;
  State_RegisterBlock(LatchBlock);
}

void Latch_MapUxROM(uint32_t bank, uint32_t last) {
  NES_MapPRG(bank * 0x4000u, 0x80, 0x40);
  NES_MapPRG(last * 0x4000u, 0xC0, 0x40);
}

void Latch_Apply() {
  if (!Board) return;
  Board->Apply(LatchRegister);
  if (Board->Mirror) NESMirrorHook();
}

uint8_t Latch_ConflictValue(uint32_t address) {
  uint8_t value = DataBus;
  ReadHandlers[(address >> 8) & 0xFF](address);
  uint8_t rom = DataBus;
  DataBus = value;
  return value & rom;
}

void Latch_Write(uint32_t address) {
  if (!Board) return;
  uint8_t value = Board->BusConflict ? Latch_ConflictValue(address) : DataBus;
  uint8_t reg = Board->Decode(value);
  if (reg == LatchRegister) return;
  LatchRegister = reg;
  Latch_Apply();
}

void Latch_MirrorAxROM() {
  if (LatchRegister & 0x10)
    NES_MirrorSingleB();
  else
    NES_MirrorSingleA();
}
