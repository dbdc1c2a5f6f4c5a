// WRAM: Super Brovel's 128 KB of work RAM: banks $7E and $7F and the low
// 8 KB of every system bank, reached by direct indexing from the bus
// tables, and the B-bus port $2180-$2183 with its address WMADD.
//
// The DMA guard: general DMA (brovel/core/dma.h) sets WramDmaGuard to 1
// before each of its A-bus accesses, and every access through the work-RAM
// bank handlers negates it (0 stays 0, 1 becomes $FF, $FF becomes 1);
// while bit 7 is set the port refuses access. So a DMA from work RAM to
// $2180 drops every byte, and a DMA from $2180 into work RAM moves the
// first byte and then reads open bus without stepping WMADD. Outside DMA
// the guard stays 0.
#pragma once

#include <cstdint>

namespace brovel {

constexpr uint32_t kWorkRAMSize = 131072;

struct TWRAMState {
  uint8_t WorkRAM[kWorkRAMSize];
  // The port address: bits 0-16 address WorkRAM; its three low bytes are
  // $2181-$2183, each written whole.
  uint32_t WMADD;
  uint8_t WramDmaGuard;
};
extern TWRAMState WRAM;
inline constexpr uint8_t (&WorkRAM)[kWorkRAMSize] = WRAM.WorkRAM;

// Bank handlers: $7E (and $0000-$1FFF of the system banks) and $7F; 1 line
// unit, the guard negated, a read's byte into OpenBusValue.
uint8_t WRAM_ReadLow(uint8_t bank, uint16_t address);
void WRAM_WriteLow(uint8_t bank, uint16_t address, uint8_t value);
uint8_t WRAM_ReadHigh(uint8_t bank, uint16_t address);
void WRAM_WriteHigh(uint8_t bank, uint16_t address, uint8_t value);
// The port: $2180 read and write, $2181-$2183 write.
uint8_t WRAM_ReadData(uint8_t bank, uint16_t address);
void WRAM_WriteData(uint8_t bank, uint16_t address, uint8_t value);
void WRAM_WriteAddress(uint8_t bank, uint16_t address, uint8_t value);

// Every load: work RAM filled with the byte, the bank and page handlers
// installed, WMADD 0.
void WRAM_Init(uint8_t fill);
// The handlers alone (a state load and the reset keep work RAM).
void WRAM_InstallHandlers();

// The "WRAM" chunk: header (tag, length 131,075), WMADD's three low bytes,
// then work RAM. A load leaves WMADD's fourth byte alone.
constexpr uint32_t kWRAMChunkBody = 3 + kWorkRAMSize;
constexpr uint32_t kWRAMChunkSize = 8 + kWRAMChunkBody;
void WRAM_SaveState(uint8_t* out);
void WRAM_LoadState(const uint8_t* body);

}  // namespace brovel
