// Loads a state into one of our demos and runs a few frames: the state
// readers' checks meet any record, and what they let through must leave a
// machine whose frames end (the suite's -timeout makes a frame that never
// ends a finding, as a crash is one).
//
// Input (demo_states.h): byte 0 picks the demo, the rest is the state
// file. The seeds are each demo's state after 60 frames, as our writers
// save it (seed_maker/seed_maker.cpp), so mutations start from real
// records. Every input loads its demo afresh, so a finding reproduces on
// its own whatever ran before it.
//
// Mutations: half start from the demo's own state (its seed) instead of
// the input, so that a value is tried in an otherwise real state (the
// corpus soon holds mostly states a check refuses, in which a further
// value reaches nothing). Three in four then change the values inside one
// record and keep every record's place and length: of two records picked
// at random (the header aside) the smaller is mutated in place, so the
// small records of registers, working values and event times are picked
// more often than memory. The rest mutate the file as a whole. A state's
// bytes are mostly memory, and a mutation anywhere in the file mostly
// changes memory or breaks the file's layout, which the reader refuses
// before any check of values is reached.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/fuzz/demo_states.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {
constexpr int kFrames = 3;

// Each demo's seed, as committed.
std::vector<uint8_t> ownStates[demo_states::kDemoCount];

// The data of each record of the state after the demo's byte but the
// header's (its version and names): both engines' files are records of a
// 4-byte tag, a 32-bit little-endian length and the data.
struct TRecord {
  size_t Data, Size;
};
std::vector<TRecord> Records(const uint8_t* data, size_t size) {
  std::vector<TRecord> records;
  for (size_t at = 1; at + 8 <= size;) {
    const size_t length = Common_GetLE32(data + at + 4);
    if (length > size - at - 8) break;
    if (length && at > 1) records.push_back({at + 8, length});
    at += 8 + length;
  }
  return records;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_brovel::Setup("machine_state");
  demo_states::Setup(std::string(MORVANE_SOURCE_DIR) + "/demo/");
  for (size_t i = 0; i < demo_states::kDemoCount; i++)
    ownStates[i] = demo_states::ReadAll(std::string(MORVANE_SOURCE_DIR) + "/tests/fuzz/seeds/machine_state/" +
                                        demo_states::kDemos[i].Seed);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::minstd_rand random(seed);
  if (size > 0 && random() % 2 == 0) {
    const std::vector<uint8_t>& own = ownStates[data[0] % demo_states::kDemoCount];
    if (!own.empty() && own.size() <= maxSize) {
      std::copy(own.begin(), own.end(), data);
      size = own.size();
    }
  }
  const std::vector<TRecord> records = Records(data, size);
  if (records.empty() || random() % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  const TRecord& a = records[random() % records.size()];
  const TRecord& b = records[random() % records.size()];
  const TRecord& r = a.Size < b.Size ? a : b;
  // A shorter result leaves the record's last bytes as they were.
  LLVMFuzzerMutate(data + r.Data, r.Size, r.Size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace demo_states;
  if (size < 1) return 0;
  const size_t demo = data[0] % kDemoCount;
  if (!Load(demo)) std::abort();  // our own demo must load
  fuzz_brovel::WriteAll(StateFile(demo), data + 1, size - 1);
  if (LoadState(demo))
    for (int i = 0; i < kFrames; i++) RunFrame(demo);
  Unload(demo);
  return 0;
}
