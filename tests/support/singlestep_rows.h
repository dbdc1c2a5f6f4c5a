// Rows for the single-step runner written in a test file instead of read
// from vector files: a tiny program in the processor's ROM, the registers
// and memory before it, and what changes after a number of steps. A row
// becomes the case object the runner reads (registers by name in
// "initial" and "final", memory as [address, value] pairs in "ram", the
// step count in "steps").
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/json_lite.h"
#include "tests/support/singlestep.h"

namespace singlestep {

struct TRowRegister {
  const char* Name;
  int64_t Value;
};
struct TRowByte {
  uint32_t Address;
  uint8_t Value;
};
struct TRow {
  const char* Name;
  std::vector<uint8_t> Code;  // at the row table's code address
  int Steps;
  std::vector<TRowRegister> In;
  std::vector<TRowRegister> Out;  // what changes
  std::vector<TRowByte> MemIn = {};
  std::vector<TRowByte> RAMOut = {};
};

inline jsonlite::Value RowNumber(int64_t n) {
  jsonlite::Value v;
  v.kind = jsonlite::Value::Number;
  v.number = static_cast<double>(n);
  return v;
}

inline jsonlite::Value RowBytes(const std::vector<TRowByte>& bytes) {
  jsonlite::Value list;
  list.kind = jsonlite::Value::Array;
  for (const TRowByte& b : bytes) {
    jsonlite::Value pair;
    pair.kind = jsonlite::Value::Array;
    pair.items = {RowNumber(b.Address), RowNumber(b.Value)};
    list.items.push_back(pair);
  }
  return list;
}

// The case of a row: every register of defaults at its default unless the
// row gives it, the code at codeAt.
template <size_t N>
jsonlite::Value CaseOfRow(const TRow& row, const std::pair<const char*, int64_t> (&defaults)[N], uint32_t codeAt) {
  jsonlite::Value initial, final, c;
  initial.kind = final.kind = c.kind = jsonlite::Value::Object;
  for (const auto& [name, value] : defaults) initial.fields[name] = RowNumber(value);
  for (const TRowRegister& r : row.In) initial.fields[r.Name] = RowNumber(r.Value);
  for (const TRowRegister& r : row.Out) final.fields[r.Name] = RowNumber(r.Value);
  std::vector<TRowByte> memory = row.MemIn;
  for (size_t i = 0; i < row.Code.size(); i++) memory.push_back({codeAt + static_cast<uint32_t>(i), row.Code[i]});
  initial.fields["ram"] = RowBytes(memory);
  final.fields["ram"] = RowBytes(row.RAMOut);
  c.fields["initial"] = initial;
  c.fields["final"] = final;
  c.fields["steps"] = RowNumber(row.Steps);
  return c;
}

// The processor record's ExpectedBus for rows: no bus list, the row's
// step count as the cycles to run.
inline int32_t RowSteps(const TCaseView& c, std::vector<TAccess>&) { return static_cast<int32_t>(c.Case["steps"].number); }

// A named group of rows, for a parameterised test.
struct TRowGroup {
  const char* Name;
  std::vector<TRow> Rows;
};
inline void PrintTo(const TRowGroup& g, std::ostream* out) { *out << g.Name; }

}  // namespace singlestep
