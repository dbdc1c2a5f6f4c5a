// The real-size seeds of four fuzz targets are files our own writers make:
//   brovel_state/demo.S00      Super Brovel's state of the demo after 60 frames
//   brovel_state/demo_sa1.S00  the same of the SA-1 demo, and a last byte 03
//                              that has the target take the SA-1's chunks and
//                              battery RAM
//   machine_state/<demo>       the state of each demo of demo_states.h after
//                              60 frames on its machine, after the byte that
//                              picks the demo
//   quarne_sides/two_sides.fds two sides from the quarne tests' encoder
//   tape_wav/recorded.wav      one second the tape recorded from the Family
//                              BASIC keyboard's output
//
//   fuzz_seed_maker write <seeds folder>   writes them; a state that differs
//                                          from the committed one only in
//                                          the save's date is left as it is
//   fuzz_seed_maker check <seeds folder>   checks that the committed ones are
//                                          still what the writers make (the
//                                          states: the same records and
//                                          lengths)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "brovel/core/frameloop.h"
#include "frame/common.h"
#include "brovel/core/state_file.h"
#include "frame/ports.h"
#include "frame/sched.h"
#include "platform/host_file.h"
#include "shell/devices.h"
#include "shell/tape.h"
#include "tests/fuzz/brovel_input.h"
#include "tests/fuzz/demo_states.h"
#include "tests/tools/fds_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  Bytes data;
  Host_ReadFileAll(path, data, 64u << 20);
  return data;
}

// A state of the image after 60 frames, with the extra bytes after it.
Bytes StateOf(const std::string& image, const Bytes& extra) {
  brovel::Settings.SRAMTransfer = 1;
  brovel::Cart_Load(image);
  for (int i = 0; i < 60; i++) brovel::FrameLoop_RunFrame();
  const std::string path = fuzz_brovel::Folder + "seed.S00";
  const bool written = brovel::StateFile_Write(path);
  // The next load must not write the battery RAM back beside the image.
  brovel::Cart.CartBattery = 0;
  if (!written) return Bytes();
  Bytes state = ReadAll(path);
  state.insert(state.end(), extra.begin(), extra.end());
  return state;
}

// A demo's state after 60 frames on its machine (demo_states.h), after the
// byte that picks it.
Bytes DemoState(size_t demo) {
  using namespace demo_states;
  Bytes state;
  if (!Load(demo)) return state;
  for (int i = 0; i < 60; i++) RunFrame(demo);
  if (SaveState(demo)) {
    state = ReadAll(StateFile(demo));
    state.insert(state.begin(), static_cast<uint8_t>(demo));
  }
  Unload(demo);
  return state;
}

// What a state holds for the check: each chunk's tag and length, and what
// follows the chunks; the header's text and date are the save's own.
std::string ChunkList(const Bytes& state) {
  std::string list;
  size_t at = 0;
  while (at + brovel::kStateChunkHeaderSize <= state.size()) {
    const uint32_t length = Common_GetLE32(state.data() + at + 4);
    list += std::string(reinterpret_cast<const char*>(state.data() + at), 4) + " " + std::to_string(length) + "\n";
    at += brovel::kStateChunkHeaderSize;
    if (std::memcmp(state.data() + at - 8, "SRST", 4) == 0) break;
    at += length;
  }
  for (; at < state.size(); at++) list += std::to_string(state[at]) + "\n";
  return list;
}

// The same of Morvane's state: each record's tag and length.
std::string RecordList(const Bytes& state) {
  std::string list;
  for (size_t at = 0; at + 8 <= state.size();) {
    const uint32_t length = Common_GetLE32(state.data() + at + 4);
    list += std::string(reinterpret_cast<const char*>(state.data() + at), 4) + " " + std::to_string(length) + "\n";
    at += 8 + static_cast<size_t>(length);
  }
  return list;
}

// The kinds of seeds: files compared byte for byte, and the two engines'
// states, compared by their records and lengths.
enum TKind { kPlain, kBrovelState, kMorvaneState };

// A state with the save's date cleared; at: where the state file begins.
Bytes WithoutDate(Bytes state, TKind kind, size_t at) {
  const size_t date = at + demo_states::DateOffset(kind == kBrovelState);
  if (state.size() >= date + 4) std::fill_n(state.begin() + static_cast<long>(date), 4, 0);
  return state;
}

// One second of tape: the keyboard's output line set for runs of 11 and 22
// samples, the long and short waves of the bits of a text.
Bytes Recording() {
  const std::string path = fuzz_brovel::Folder + "seed.wav";
  Sched_Clear();
  SchedTime = 0;
  AttachTape(path);
  FamilyKeyboardAttach();
  TapeCommand(4);
  const char text[] = "10 PRINT \"MORVANE\"\n20 GOTO 10\n";
  int recorded = 0;
  for (int bit = 0; recorded < 44100; bit++) {
    const bool one = (text[(bit / 8) % (sizeof(text) - 1)] >> (bit % 8)) & 1;
    for (int half = 0; half < 2; half++) {
      PortLatch = static_cast<uint8_t>(half ^ 1);
      ExpansionWrite(1);
      for (int i = 0; i < (one ? 22 : 11); i++, recorded++) Sched_RunNext();
    }
  }
  CloseTape();
  Sched_Clear();
  return ReadAll(path);
}

}  // namespace

int main(int argc, char** argv) {
  const bool write = argc == 3 && std::strcmp(argv[1], "write") == 0;
  if (argc != 3 || (!write && std::strcmp(argv[1], "check") != 0)) {
    std::fputs("usage: fuzz_seed_maker write|check <seeds folder>\n", stderr);
    return 2;
  }
  const std::string seeds = std::string(argv[2]) + "/";
  const std::string demos = std::string(MORVANE_SOURCE_DIR) + "/demo/";
  fuzz_brovel::Setup("seeds");
  demo_states::Setup(demos);

  struct TSeed {
    std::string Name;
    Bytes Data;
    TKind Kind;
    size_t At;  // where the state file begins
  };
  std::vector<TSeed> made = {
      {"brovel_state/demo.S00", StateOf(demos + "sfc/sfc-demo.sfc", {}), kBrovelState, 0},
      {"brovel_state/demo_sa1.S00", StateOf(demos + "sfc-sa1/sa1-demo.sfc", {0x03}), kBrovelState, 0},
      {"quarne_sides/two_sides.fds", fds_image::Image({fds_image::KnownSide(), fds_image::SecondSide()}, true),
       kPlain, 0},
      {"tape_wav/recorded.wav", Recording(), kPlain, 0},
  };
  for (size_t demo = 0; demo < demo_states::kDemoCount; demo++) {
    const demo_states::TDemo& d = demo_states::kDemos[demo];
    made.push_back(
        {std::string("machine_state/") + d.Seed, DemoState(demo), d.Brovel ? kBrovelState : kMorvaneState, 1});
  }
  int status = 0;
  for (const TSeed& seed : made) {
    const std::string path = seeds + seed.Name;
    const Bytes committed = ReadAll(path);
    if (seed.Data.empty()) {
      std::fprintf(stderr, "%s: our writer made nothing\n", seed.Name.c_str());
      status = 1;
    } else if (write) {
      // A state saved again differs in its date alone: the committed file stays.
      if (seed.Kind != kPlain &&
          WithoutDate(committed, seed.Kind, seed.At) == WithoutDate(seed.Data, seed.Kind, seed.At))
        continue;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      if (!Host_WriteFileAtomic(path, seed.Data.data(), seed.Data.size())) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), Host_FileErrorText(Host_LastFileError()).c_str());
        status = 1;
      }
    } else {
      // The byte that picks the demo, and the records after it.
      const long at = static_cast<long>(std::min(seed.At, committed.size()));
      const Bytes state(committed.begin() + at, committed.end());
      const Bytes ours(seed.Data.begin() + static_cast<long>(seed.At), seed.Data.end());
      const bool samePick = committed.size() >= seed.At && std::equal(committed.begin(), committed.begin() + at,
                                                                      seed.Data.begin());
      const bool same = seed.Kind == kBrovelState    ? samePick && ChunkList(state) == ChunkList(ours)
                        : seed.Kind == kMorvaneState ? samePick && RecordList(state) == RecordList(ours)
                                                     : committed == seed.Data;
      if (!same) {
        std::fprintf(stderr, "%s is no longer what our writer makes: fuzz_seed_maker write %s\n", path.c_str(),
                     argv[2]);
        status = 1;
      }
    }
  }
  return status;
}
