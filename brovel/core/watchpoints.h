// Debug: the watchpoint table. The inspector's memory page stores an entry
// for a byte the user double-clicks (brovel/shell/ui/watchpoint_window.h)
// and shows it again on the next double click of that byte. Nothing else
// reads the table: the bus, the processors and the line runner never test
// it, so a watched address behaves exactly as any other. Memory only:
// empty at program start, never saved, no delete.
#pragma once

#include <cstdint>

namespace brovel {

constexpr uint32_t kWatchpointCapacity = 256;
constexpr uint32_t kWatchWrite = 0x01000000;  // bit 24
constexpr uint32_t kWatchRead = 0x02000000;   // bit 25
constexpr uint32_t kWatchTrace = 0x04000000;  // bit 26

// Entries in the order they were added: bits 0-23 the address (bank in
// 16-23), bits 24-26 the attributes above, bits 27-31 zero.
struct TWatchpointTable {
  uint32_t Count;
  uint32_t Entries[kWatchpointCapacity];
};
extern TWatchpointTable WatchpointTable;

// Bits 24-31 of the first entry holding the address, or -1.
int32_t Watchpoint_Find(uint32_t address);
// False when the table is full (nothing changes); else appends the entry.
bool Watchpoint_Add(uint32_t entry);
// Stores the entry for its address: an entry already holding the address
// is rewritten in place, else the entry is appended (a full table refuses
// it without a word).
void Watchpoint_Store(uint32_t entry);

}  // namespace brovel
