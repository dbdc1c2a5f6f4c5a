// Helpers shared by the board tests of the later boards: images by mapper
// number or NINA custom code, register writes without the cycles around
// them, single CPU cycles and picture-unit fetches for the IRQ counters, and
// the serial EEPROM's lines.
#pragma once

#include <gtest/gtest.h>

#include "tests/nes/boards/nes_test_image.h"

namespace nes_test {

// An iNES image of the mapper, 16 KB PRG units and 8 KB CHR units.
inline bool LoadMapper(int mapper, uint8_t prg16 = 16, uint8_t chr8 = 32, uint8_t b6 = 0) {
  return LoadINES(prg16, chr8, static_cast<uint8_t>(((mapper & 15) << 4) | b6),
                  static_cast<uint8_t>(mapper & 0xF0));
}

// NINA class 14 with a custom code and subtype; 256 KB PRG, 256 KB CHR.
inline bool LoadCustom(uint8_t code, uint8_t sub = 0, uint8_t sizes = 0x88, uint8_t ram40 = 0) {
  return LoadNINA(14 << 4, code, sub, sizes, 0x80, ram40);
}

// A register write without the cycles of the instruction around it.
inline void Poke(uint16_t address, uint8_t value) {
  DataBus = value;
  WriteHandlers[address >> 8](address);
}

inline uint8_t Peek(uint16_t address) {
  ReadHandlers[address >> 8](address);
  return DataBus;
}

// CPU cycles in which the board sees no access it reacts to.
inline void Cycles(int n) {
  for (int i = 0; i < n; i++) {
    BusCycle = 0x41;
    NESCPUCycleHook();
  }
}

// A picture-unit dot that fetched from the address (the flag of the dot
// before the hook shows a read), or one that fetched nothing.
inline void FetchDot(uint16_t address) {
  NESPPUBusAddress = address;
  NESPPUFetchFlag = 0;
  NESPPUAddressHook();
}
inline void IdleDot() {
  NESPPUFetchFlag = 0x80;
  NESPPUAddressHook();
}

// Takes the state block with this tag out of the list while it lives (a
// file saved meanwhile is one written before the block existed), and puts
// it back at the end.
class WithoutBlock {
 public:
  explicit WithoutBlock(const char* tag) {
    for (TStateBlock* b = State_BlockList(); b && b->Next; b = b->Next) {
      if (std::memcmp(b->Next->Tag, tag, 4) == 0) {
        block_ = b->Next;
        b->Next = block_->Next;
        return;
      }
    }
    ADD_FAILURE() << "no block " << tag;
  }
  ~WithoutBlock() {
    if (block_) State_RegisterBlock(*block_);
  }
  WithoutBlock(const WithoutBlock&) = delete;
  WithoutBlock& operator=(const WithoutBlock&) = delete;

 private:
  TStateBlock* block_ = nullptr;
};

// The serial EEPROM of the LZ93D50 boards, bit by bit: SCL and SDA levels
// written to $800D, start and stop conditions, bits and bytes (each byte
// with its acknowledge clock), and a bit read back on $6000 bit 4.
inline void Lines(int scl, int sda) { Poke(0x800D, static_cast<uint8_t>(0x80 | (scl << 5) | (sda << 6))); }
inline void StartCondition() {
  Lines(0, 1);
  Lines(1, 1);
  Lines(1, 0);
  Lines(0, 0);
}
inline void StopCondition() {
  Lines(0, 0);
  Lines(1, 0);
  Lines(1, 1);
}
inline void SendBit(int bit) {
  Lines(0, bit);
  Lines(1, bit);
  Lines(0, bit);
}
inline void SendByte(uint8_t v) {
  for (int i = 0; i < 8; i++) SendBit((v >> i) & 1);
  SendBit(1);  // acknowledge clock
}
inline int ReadBit() {
  Lines(0, 1);
  Lines(1, 1);
  int bit = (Peek(0x6000) >> 4) & 1;
  Lines(0, 1);
  return bit;
}

}  // namespace nes_test
