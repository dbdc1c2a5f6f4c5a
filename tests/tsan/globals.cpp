// The few emulator globals the transfer threads read, for the
// ThreadSanitizer program that runs them without the emulator.
#include "frame/sram.h"
#include "sfc/copier.h"

uint8_t SWCHeader[kCopierHeaderSize];
uint8_t GD3Header[kCopierHeaderSize];
uint8_t SRAMBuffer[kSRAMBufferSize];
int32_t SRAMSize = 1;
