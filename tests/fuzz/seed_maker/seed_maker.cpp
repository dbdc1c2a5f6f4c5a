// The real-size seeds of three fuzz targets are files our own writers make:
//   brovel_state/demo.S00      Super Brovel's state of the demo after 60 frames
//   brovel_state/demo_sa1.S00  the same of the SA-1 demo, and a last byte 03
//                              that has the target take the SA-1's chunks and
//                              battery RAM
//   quarne_sides/two_sides.fds two sides from the quarne tests' encoder
//   tape_wav/recorded.wav      one second the tape recorded from the Family
//                              BASIC keyboard's output
//
//   fuzz_seed_maker write <seeds folder>   writes them; a state that differs
//                                          from the committed one only in
//                                          the save's date is left as it is
//   fuzz_seed_maker check <seeds folder>   checks that the committed ones are
//                                          still what the writers make (the
//                                          states: the same chunks and lengths)
#include <algorithm>
#include <cstdio>
#include <cstring>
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
  if (!brovel::StateFile_Write(path)) return Bytes();
  Bytes state = ReadAll(path);
  state.insert(state.end(), extra.begin(), extra.end());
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

// A state with the save's date cleared: Super Brovel's header is "BPS2",
// length, versions[2], product[64], description[64], author[32], date[4].
Bytes WithoutDate(Bytes state) {
  const size_t date = 8 + 162;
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

  struct TSeed {
    const char* Name;
    Bytes Data;
    bool State;
  };
  const TSeed made[] = {
      {"brovel_state/demo.S00", StateOf(demos + "sfc/sfc-demo.sfc", {}), true},
      {"brovel_state/demo_sa1.S00", StateOf(demos + "sfc-sa1/sa1-demo.sfc", {0x03}), true},
      {"quarne_sides/two_sides.fds", fds_image::Image({fds_image::KnownSide(), fds_image::SecondSide()}, true), false},
      {"tape_wav/recorded.wav", Recording(), false},
  };
  int status = 0;
  for (const TSeed& seed : made) {
    const std::string path = seeds + seed.Name;
    const Bytes committed = ReadAll(path);
    if (seed.Data.empty()) {
      std::fprintf(stderr, "%s: our writer made nothing\n", seed.Name);
      status = 1;
    } else if (write) {
      // A state saved again differs in its date alone: the committed file stays.
      if (seed.State && WithoutDate(committed) == WithoutDate(seed.Data)) continue;
      if (!Host_WriteFileAtomic(path, seed.Data.data(), seed.Data.size())) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), Host_FileErrorText(Host_LastFileError()).c_str());
        status = 1;
      }
    } else {
      const bool same = seed.State ? ChunkList(committed) == ChunkList(seed.Data) : committed == seed.Data;
      if (!same) {
        std::fprintf(stderr, "%s is no longer what our writer makes: fuzz_seed_maker write %s\n", path.c_str(),
                     argv[2]);
        status = 1;
      }
    }
  }
  return status;
}
