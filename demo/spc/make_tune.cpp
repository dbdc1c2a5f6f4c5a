// Writes "morvane-scale.spc", our own SPC music file: one voice plays the
// C major scale upwards (C4 to C5), a quarter of a second per note with a
// short rest between, from a sine sample of 32 points made here, then stays
// silent. Port 0 shows the index of the note being played (0-7, then 8).
//
// Usage: make_tune <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/host_file.h"

namespace {

// A small SPC700 code emitter with labels for the branches.
struct TCode {
  uint16_t Origin;
  std::vector<uint8_t> Bytes;
  std::map<std::string, uint16_t> Labels;
  std::vector<std::pair<size_t, std::string>> Fixups;  // offset byte, target

  uint16_t Here() const { return static_cast<uint16_t>(Origin + Bytes.size()); }
  void Label(const std::string& name) { Labels[name] = Here(); }
  void Emit(std::initializer_list<uint8_t> b) { Bytes.insert(Bytes.end(), b); }
  // A relative branch whose displacement is its last byte.
  void Branch(std::initializer_list<uint8_t> b, const std::string& target) {
    Emit(b);
    Bytes.push_back(0);
    Fixups.push_back({Bytes.size() - 1, target});
  }
  bool Resolve() {
    for (const auto& [at, target] : Fixups) {
      auto it = Labels.find(target);
      if (it == Labels.end()) return false;
      const int next = Origin + static_cast<int>(at) + 1;
      const int d = it->second - next;
      if (d < -128 || d > 127) return false;
      Bytes[at] = static_cast<uint8_t>(d);
    }
    return true;
  }
};

uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v); }
uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

constexpr uint16_t kCode = 0x0200;
constexpr uint16_t kNotes = 0x0300;      // 8 pitch words
constexpr uint16_t kDirectory = 0x0400;  // DIR = $04
constexpr uint16_t kSample = 0x0500;

// Pitch register values: 32 points per period at 32000 Hz, so frequency x 4.096.
const double kScale[8] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};

// Two BRR blocks of 16 points: one period of a sine, looped.
std::vector<uint8_t> SineSample() {
  std::vector<uint8_t> brr;
  for (int block = 0; block < 2; block++) {
    brr.push_back(block == 0 ? 0xB0 : 0xB3);  // shift 11, filter 0; the last ends and loops
    for (int i = 0; i < 16; i += 2) {
      int n[2];
      for (int k = 0; k < 2; k++) {
        const double x = std::sin(2 * M_PI * (block * 16 + i + k) / 32.0);
        n[k] = static_cast<int>(std::lround(7 * x)) & 15;
      }
      brr.push_back(static_cast<uint8_t>((n[0] << 4) | n[1]));
    }
  }
  return brr;
}

TCode Program() {
  TCode c{kCode, {}, {}, {}};
  auto dsp = [&](uint8_t reg, uint8_t value) {
    c.Emit({0x8F, reg, 0xF2});    // mov $F2,#reg
    c.Emit({0x8F, value, 0xF3});  // mov $F3,#value
  };
  c.Emit({0x8F, 80, 0xFA});     // mov $FA,#80       timer 0: 100 ticks a second
  c.Emit({0x8F, 0x01, 0xF1});   // mov $F1,#$01      start it (boot program hidden)
  c.Emit({0x8D, 0x00});         // mov y,#0          note index
  c.Label("note");
  c.Emit({0xDD});               // mov a,y
  c.Emit({0x1C});               // asl a
  c.Emit({0x5D});               // mov x,a
  c.Emit({0x8F, 0x02, 0xF2});   // mov $F2,#$02      V0PITCHL
  c.Emit({0xF5, Lo(kNotes), Hi(kNotes)});  // mov a,!notes+x
  c.Emit({0xC4, 0xF3});         // mov $F3,a
  c.Emit({0x8F, 0x03, 0xF2});   // mov $F2,#$03      V0PITCHH
  c.Emit({0xF5, Lo(kNotes + 1), Hi(kNotes + 1)});
  c.Emit({0xC4, 0xF3});
  dsp(0x5C, 0x00);              // KOFF off
  dsp(0x4C, 0x01);              // KON voice 0
  c.Emit({0xCB, 0xF4});         // mov $F4,y         show the note
  c.Emit({0xCD, 25});           // mov x,#25         a quarter second
  c.Label("hold");
  c.Emit({0xE4, 0xFD});         // mov a,$FD
  c.Branch({0xF0}, "hold");     // beq hold
  c.Emit({0x1D});               // dec x
  c.Branch({0xD0}, "hold");     // bne hold
  dsp(0x5C, 0x01);              // KOFF voice 0
  c.Emit({0xCD, 4});            // mov x,#4          rest
  c.Label("rest");
  c.Emit({0xE4, 0xFD});
  c.Branch({0xF0}, "rest");
  c.Emit({0x1D});
  c.Branch({0xD0}, "rest");
  c.Emit({0xFC});               // inc y
  c.Emit({0xAD, 8});            // cmp y,#8
  c.Branch({0xD0}, "note");     // bne note
  c.Emit({0xCB, 0xF4});         // mov $F4,y         8: done
  c.Label("end");
  c.Branch({0x2F}, "end");      // bra end
  return c;
}

void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = Lo(v);
  f[at + 1] = Hi(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tune <output file>\n");
    return 2;
  }
  TCode code = Program();
  if (!code.Resolve()) {
    std::fprintf(stderr, "make_tune: a branch does not reach its label\n");
    return 1;
  }

  std::vector<uint8_t> file(0x10200, 0);
  const char* signature = "SNES-SPC700 Sound File Data v0.30";
  std::memcpy(file.data(), signature, std::strlen(signature));
  file[0x21] = 0x1A;
  file[0x22] = 0x1A;
  file[0x23] = 0x1A;  // a tag follows
  file[0x24] = 30;
  Put16(file, 0x25, kCode);  // PC
  file[0x2A] = 0x02;         // PSW
  file[0x2B] = 0xEF;         // SP
  const char* title = "Morvane scale";
  std::memcpy(file.data() + 0x2E, title, std::strlen(title));

  uint8_t* ram = file.data() + 0x100;
  std::memcpy(ram + kCode, code.Bytes.data(), code.Bytes.size());
  for (int i = 0; i < 8; i++) {
    const uint16_t pitch = static_cast<uint16_t>(std::lround(kScale[i] * 4.096));
    ram[kNotes + 2 * i] = Lo(pitch);
    ram[kNotes + 2 * i + 1] = Hi(pitch);
  }
  ram[kDirectory + 0] = Lo(kSample);
  ram[kDirectory + 1] = Hi(kSample);
  ram[kDirectory + 2] = Lo(kSample);
  ram[kDirectory + 3] = Hi(kSample);
  const std::vector<uint8_t> sample = SineSample();
  std::memcpy(ram + kSample, sample.data(), sample.size());

  uint8_t* dsp = file.data() + 0x10100;
  dsp[0x00] = 0x7F;   // V0VOLL
  dsp[0x01] = 0x7F;   // V0VOLR
  dsp[0x04] = 0x00;   // V0SRCN
  dsp[0x05] = 0xFF;   // V0ADSR1: fastest attack, decay 7
  dsp[0x06] = 0xE0;   // V0ADSR2: sustain level 7, no sustain decay
  dsp[0x0C] = 0x60;   // MVOLL
  dsp[0x1C] = 0x60;   // MVOLR
  dsp[0x5D] = Hi(kDirectory);  // DIR
  dsp[0x6C] = 0x20;   // FLG: echo writes off
  dsp[0x6D] = 0xF0;   // ESA (unused)

  if (!Host_WriteFileAtomic(argv[1], file.data(), file.size())) {
    std::fprintf(stderr, "make_tune: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
