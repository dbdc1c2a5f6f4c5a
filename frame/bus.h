// Shared handler tables and bus variables through which the running machine's
// processor and DMA reach memory and I/O, the debugger's untimed read and
// write hooks, and the shared machine buffers.
//
// Handler convention: a handler receives the full address of the access (16
// bits for the 6502 family, 24 bits for the Super Famicom, whose handlers take
// the bank-half index from bits 23-15); a read handler leaves the byte read in
// DataBus, a write handler takes the byte to write from DataBus.
#pragma once

#include <cstdint>

using TBusHandler = void (*)(uint32_t address);

constexpr int kHandlerCount = 768;

extern TBusHandler ReadHandlers[kHandlerCount];
extern TBusHandler WriteHandlers[kHandlerCount];
extern uint32_t AddressBus;
extern uint8_t DataBus;
extern uint8_t BusCycle;
extern uint8_t AccessClass;
// Untimed read of the loaded machine for the debugger: same convention as a
// read handler. Bus_DebugRead presets DataBus to 0, calls it and restores the
// bus afterwards.
extern TBusHandler DebugReadHook;
extern TBusHandler DebugWriteHook;

// Kinds of bus cycle (BusCycle): bit 0 read, bit 6 bus access, bit 7
// program fetch, bit 4 vector.
enum : uint8_t {
  BUS_CYCLE_IDLE = 0x01,     // no access; DataBus unchanged
  BUS_CYCLE_WRITE = 0x40,    // write the byte in DataBus
  BUS_CYCLE_READ = 0x41,     // data, dummy and stack reads
  BUS_CYCLE_VECTOR = 0x51,   // interrupt or reset vector read
  BUS_CYCLE_OPERAND = 0x81,  // operand or other program-byte fetch
  BUS_CYCLE_OPCODE = 0xC1,   // opcode fetch at PC
};

void Bus_ResetHandlers();
// Installs read and write on the table entries first..last (inclusive); a
// nullptr leaves that table as it is.
void Bus_SetHandlers(uint32_t first, uint32_t last, TBusHandler read, TBusHandler write);
void Bus_DefaultRead(uint32_t address);
void Bus_DefaultWrite(uint32_t address);
void Bus_OpenBusRead(uint32_t address);
void Bus_NoWrite(uint32_t address);
uint8_t Bus_DebugRead(uint32_t address24);
// The same at the whole 32-bit address, for processors with 32-bit
// addresses (the ARM).
uint8_t Bus_DebugReadFull(uint32_t address);

// Shared buffers of whichever machine is loaded.
constexpr uint32_t kWorkRAMSize = 0x40000;   // 256 KB
constexpr uint32_t kVideoRAMSize = 0x20000;  // 128 KB
constexpr uint32_t kPageWindowSize = 0x10000;
extern uint8_t WorkRAM[kWorkRAMSize];
extern uint8_t VideoRAM[kVideoRAMSize];
extern uint8_t PageWindow[kPageWindowSize];
extern uint32_t ColorTable[512];
