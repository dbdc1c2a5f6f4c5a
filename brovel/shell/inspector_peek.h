// InspectorPeek: the inspector's reads of the machine's buses. They answer
// what the processor would read but change nothing: no flag is cleared, no
// port or latch steps, no clock is charged and the open-bus byte stays.
#pragma once

#include <cstdint>

namespace brovel {

// The S-CPU's bus at a 24-bit address; mapped := 0 when open bus answered.
// On a SA-1 cartridge the SA-1 unit's state is kept as well (its BW-RAM
// banks step a running character conversion when read).
uint8_t Inspector_PeekByte(uint32_t address, uint8_t& mapped);
// The same as a disassembler read routine.
uint8_t Inspector_PeekCpu(uint8_t bank, uint16_t address);
// The SA-1's own view of the cartridge (its I-RAM at $0000-$07FF, its
// vectors, its register page $2300) at bank:address.
uint8_t Inspector_PeekSa1(uint8_t bank, uint16_t address);

}  // namespace brovel
