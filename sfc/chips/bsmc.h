// Satellaview memory pack: a 1 MB flash chip of sixteen 64 KB blocks with
// two 256-byte page buffers, global, compatible and per-block status
// registers, a lock bit and an erase counter per block, an identification
// read and the command set that programs and erases it. The BSC-MCC mapper
// (sfc/chips/bscmcc.h) hands each access over as a device offset and lets
// writes through only while its write-enable bit is set.
//
// The flash array lives only here and in the state block "BSMC": the
// loader fills it from a memory-pack image and nothing writes it to a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/state.h"

constexpr uint32_t kBSMCSize = 0x100000;
constexpr uint32_t kBSMCBlockSize = 1049184;
extern uint8_t BSMCFlash[kBSMCSize];

// Read modes.
enum : uint8_t {
  BSMC_READ_ARRAY = 0,
  BSMC_READ_EXTENDED_STATUS = 1,
  BSMC_READ_COMPATIBLE_STATUS = 2,
  BSMC_READ_PAGE_BUFFER = 3,
  BSMC_READ_IDENTIFICATION = 4,
};

// The chip's registers (the flash array is BSMCFlash), in the order of the
// block "BSMC".
struct TBSMCState {
  uint32_t CommandState = 0;  // 0-19: what the next write does
  uint8_t ReadMode = BSMC_READ_ARRAY;
  uint8_t LastCommand = 0;
  uint8_t Configuration = 0;     // 1-4 (commands $96/$98), kept only
  uint16_t LatchedAddress = 0;   // offset bits 0-15 of a multi-write command
  uint16_t Count = 0;            // low byte, then high byte
  uint8_t GSR = 0;  // bit 7 ready, 5 error, 4 sleep, 0 the selected page buffer
  uint8_t CSR = 0;  // bit 7 ready, bits 4-5 error
  uint8_t ExtendedStatus = 0;
  uint8_t BSR[16] = {};  // per block: bit 7 ready, 6 lock bit as checked, 5 error
  uint8_t PageBuffers[512] = {};
  uint32_t EraseCounters[16] = {};
  uint16_t LockWord = 0;  // bit n: block n may be programmed and erased
};
extern TBSMCState BSMC;

// Erases the whole flash image ($FF).
void BSMC_Clear();
// Copies min(length, 1 MB) bytes into the flash image from offset 0.
void BSMC_Load(const uint8_t* data, size_t length);
// The state machine's power-on values (the array stays).
void BSMC_Reset();
// Resets the chip and registers "BSMC".
void BSMC_Attach();
uint8_t BSMC_Read(uint32_t offset);
void BSMC_Write(uint32_t offset, uint8_t value);
void BSMC_PackBlock(TStatePack& p);
