// Checks of the Super Famicom's state records before a file is applied
// (TStateBlock::Check, frame/state.h). A unit lists its fields once, in a
// pack routine that unpacks into its live records; its check unpacks the
// record's bytes there too, looks at the values, and puts the records back
// as they were, so a refused file changes nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "frame/state.h"

// Unpacks the record through pack into the records named (objects or
// arrays the pack routine writes), returns what look() finds wrong
// (nullptr: nothing), and restores the records byte for byte.
template <class TLook, class... TRecords>
const char* SFC_CheckUnpacked(const uint8_t* data, uint32_t size, TStatePackRoutine pack, TLook look,
                              TRecords&... records) {
  static_assert((std::is_trivially_copyable_v<TRecords> && ...), "records are kept as bytes");
  std::vector<uint8_t> kept;
  kept.reserve((sizeof(TRecords) + ...));
  const auto keep = [&kept](const auto& r) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
    kept.insert(kept.end(), bytes, bytes + sizeof(r));
  };
  (keep(records), ...);
  // An unpacking pack only reads the bytes.
  State_RunPack(const_cast<uint8_t*>(data), size, true, pack);
  const char* wrong = look();
  size_t at = 0;
  const auto restore = [&kept, &at](auto& r) {
    std::memcpy(reinterpret_cast<uint8_t*>(&r), kept.data() + at, sizeof(r));
    at += sizeof(r);
  };
  (restore(records), ...);
  return wrong;
}
