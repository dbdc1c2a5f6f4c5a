/*
 * Appends entries to a fixed array in order; a lookup compares only bits 0-23, so attributes never
 * affect matching and the first match wins. Store rewrites that first match in place or appends.
 */
#include "brovel/core/watchpoints.h"

namespace brovel {

TWatchpointTable WatchpointTable{};

namespace {

// Index of the first entry holding the address, or -1.
int32_t IndexOf(uint32_t address) {
  for (uint32_t i = 0; i < WatchpointTable.Count; i++)
    if ((WatchpointTable.Entries[i] & 0xFFFFFF) == (address & 0xFFFFFF)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

int32_t Watchpoint_Find(uint32_t address) {
  const int32_t i = IndexOf(address);
  // Entry $037E0010 gives 3.
  return i < 0 ? -1 : static_cast<int32_t>(WatchpointTable.Entries[i] >> 24);
}

bool Watchpoint_Add(uint32_t entry) {
  if (WatchpointTable.Count >= kWatchpointCapacity) return false;
  WatchpointTable.Entries[WatchpointTable.Count++] = entry;
  return true;
}

void Watchpoint_Store(uint32_t entry) {
  const int32_t i = IndexOf(entry);
  if (i >= 0)
    WatchpointTable.Entries[i] = entry;
  else
    Watchpoint_Add(entry);
}

}  // namespace brovel
