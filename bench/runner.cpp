// The headless runner: loads an image, runs frames as fast as the machine
// goes (no window, no sound device, no pacing) and reports what came out.
// It is the tool for benchmarks and for running test programs headless.
//
//   runner [--frames N] [--dump ADDR:LEN]... [--png FILE] [--wav FILE]
//          [--press FRAME:BUTTONS[:COUNT]]... IMAGE
//
// Output, one item per line:
//   system: <CurrentSystem>
//   frames: N
//   seconds: S
//   fps: F
//   frame_crc32: XXXXXXXX   (the last frame bitmap, FrameHeight rows of FrameWidth pixels)
//   sound_crc32: XXXXXXXX   (every sample produced, 16-bit little-endian stereo)
//   dump ADDR: <hex bytes>  (per --dump, read through Bus_DebugRead after the last frame)
//
// --press holds buttons of the pad on port 1 from frame FRAME (counted from
// 0) for COUNT frames (default 1). BUTTONS is a string of the letters
// A B s(elect) S(tart) U D L R.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/crc32.h"
#include "loader/gamepak.h"
#include "frame/log.h"
#include "nes/nes_palette.h"
#include "platform/host.h"
#include "shell/frameloop.h"
#include "shell/png.h"
#include "frame/ports.h"
#include "shell/sound.h"
#include "shell/video.h"

namespace runner {

struct TPress {
  uint32_t Frame;
  uint32_t Count;
  uint8_t Buttons;  // bit 0 A, 1 B, 2 Select, 3 Start, 4 Up, 5 Down, 6 Left, 7 Right
};

struct TDump {
  uint32_t Address;
  uint32_t Length;
};

struct TOptions {
  std::string Image;
  uint32_t Frames = 600;
  std::vector<TDump> Dumps;
  std::vector<TPress> Presses;
  std::string PngFile;
  std::string WavFile;
};

struct TResult {
  uint8_t System = 0;
  uint32_t Frames = 0;
  double Seconds = 0;
  uint32_t FrameCRC = 0;
  uint32_t SoundCRC = 0;
  std::vector<int16_t> Sound;  // kept only when a WAV file is asked for
};

// ---- options ----

inline bool ParseNumber(const std::string& text, uint32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

inline bool ParseButtons(const std::string& text, uint8_t& out) {
  static const char kLetters[] = "ABsSUDLR";
  out = 0;
  for (char c : text) {
    const char* p = std::strchr(kLetters, c);
    if (!p || c == '\0') return false;
    out |= static_cast<uint8_t>(1u << (p - kLetters));
  }
  return !text.empty();
}

// False with a message in error when the command line is not understood.
inline bool ParseOptions(const std::vector<std::string>& args, TOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, o.Frames)) {
        if (error.empty()) error = "--frames needs a number";
        return false;
      }
    } else if (a == "--dump") {
      if (!value(v)) return false;
      size_t colon = v.find(':');
      TDump d{};
      if (colon == std::string::npos || !ParseNumber("0x" + v.substr(0, colon), d.Address) ||
          !ParseNumber(v.substr(colon + 1), d.Length) || d.Address > 0xFFFFFF ||
          d.Length > 0x10000) {
        error = "--dump wants ADDR:LEN (hex address, length up to 65536)";
        return false;
      }
      o.Dumps.push_back(d);
    } else if (a == "--press") {
      if (!value(v)) return false;
      TPress p{0, 1, 0};
      size_t c1 = v.find(':');
      size_t c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
      bool ok = c1 != std::string::npos && ParseNumber(v.substr(0, c1), p.Frame) &&
                ParseButtons(v.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1),
                             p.Buttons) &&
                (c2 == std::string::npos || ParseNumber(v.substr(c2 + 1), p.Count));
      if (!ok) {
        error = "--press wants FRAME:BUTTONS[:COUNT] with buttons from ABsSUDLR";
        return false;
      }
      o.Presses.push_back(p);
    } else if (a == "--png") {
      if (!value(v)) return false;
      o.PngFile = v;
    } else if (a == "--wav") {
      if (!value(v)) return false;
      o.WavFile = v;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.Image.empty()) {
      o.Image = a;
    } else {
      error = "only one image can be run";
      return false;
    }
  }
  if (o.Image.empty()) {
    error = "no image given";
    return false;
  }
  return true;
}

// ---- the pad on port 1 ----

inline uint8_t PadHeld = 0;   // buttons held this frame
inline uint8_t PadShift = 0;  // bits still to be read, A first

inline void PadStrobe() {
  if (PortLatch & 1) PadShift = PadHeld;
}

inline uint32_t PadRead(uint32_t value) {
  if (PortLatch & 1) PadShift = PadHeld;
  uint32_t bit = PadShift & 1;
  PadShift = static_cast<uint8_t>((PadShift >> 1) | 0x80);  // reads 1 after the eighth bit
  return value | bit;
}

inline uint8_t ButtonsAt(const TOptions& o, uint32_t frame) {
  uint8_t held = 0;
  for (const TPress& p : o.Presses)
    if (frame >= p.Frame && frame - p.Frame < p.Count) held |= p.Buttons;
  return held;
}

// ---- output files ----

inline void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A plain RIFF / WAVE file: 44100 Hz, 16-bit, stereo.
inline bool WriteWav(const std::string& name, const std::vector<int16_t>& samples) {
  uint64_t dataBytes = samples.size() * 2ull;
  if (dataBytes > 0xFFFFFFFFull - 36) return false;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  PutLE(out, static_cast<uint32_t>(36 + dataBytes), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);           // PCM
  PutLE(out, 2, 2);           // channels
  PutLE(out, 44100, 4);       // samples per second
  PutLE(out, 44100 * 4, 4);   // bytes per second
  PutLE(out, 4, 2);           // block align
  PutLE(out, 16, 2);          // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutLE(out, static_cast<uint32_t>(dataBytes), 4);
  for (int16_t s : samples) PutLE(out, static_cast<uint16_t>(s), 2);
  return Host_WriteFileAtomic(name, out.data(), out.size());
}

inline uint32_t FrameBitmapCRC() {
  uint32_t crc = 0;
  for (int32_t row = 0; row < FrameHeight; row++) {
    if (!FrameLines[row]) continue;
    crc = CRC32_Update(crc, FrameLines[row], sizeof(uint32_t) * static_cast<size_t>(FrameWidth));
  }
  return crc;
}

inline uint32_t SoundBlockCRC(uint32_t crc) {
  // Little-endian bytes whatever the host's order.
  uint8_t bytes[kMixBufferBytes];
  int32_t n = SamplesPerFrame * 2;
  if (n > kMixBufferBytes / 2) n = kMixBufferBytes / 2;
  for (int32_t i = 0; i < n; i++) {
    uint16_t s = static_cast<uint16_t>(MixBuffer[i]);
    bytes[2 * i] = static_cast<uint8_t>(s);
    bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
  }
  return CRC32_Update(crc, bytes, static_cast<size_t>(n) * 2);
}

// ---- running ----

// Loads the image and installs the runner's pad. False with a message when
// the image could not be loaded.
inline bool LoadImage(const TOptions& o, std::string& error) {
  if (!GamePak_Load(o.Image) || CurrentSystem == sysNone) {
    error = "could not load " + o.Image;
    return false;
  }
  PadHeld = 0;
  PadShift = 0;
  Port1Strobe = PadStrobe;
  Port1Read = PadRead;
  return true;
}

// Runs the frames of the options on the loaded machine.
inline void RunFrames(const TOptions& o, TResult& r) {
  r.System = CurrentSystem;
  r.Frames = o.Frames;
  r.SoundCRC = 0;
  bool keepSound = !o.WavFile.empty();
  auto start = std::chrono::steady_clock::now();
  for (uint32_t frame = 0; frame < o.Frames; frame++) {
    PadHeld = ButtonsAt(o, frame);
    Main_RunFrame();
    r.SoundCRC = SoundBlockCRC(r.SoundCRC);
    if (keepSound) r.Sound.insert(r.Sound.end(), MixBuffer, MixBuffer + SamplesPerFrame * 2);
  }
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.FrameCRC = FrameBitmapCRC();
}

inline void PrintResult(const TOptions& o, const TResult& r, FILE* out) {
  std::fprintf(out, "system: %u\n", r.System);
  std::fprintf(out, "frames: %u\n", r.Frames);
  std::fprintf(out, "seconds: %.6f\n", r.Seconds);
  std::fprintf(out, "fps: %.1f\n", r.Seconds > 0 ? r.Frames / r.Seconds : 0.0);
  std::fprintf(out, "frame_crc32: %08X\n", r.FrameCRC);
  std::fprintf(out, "sound_crc32: %08X\n", r.SoundCRC);
  for (const TDump& d : o.Dumps) {
    std::fprintf(out, "dump %06X:", d.Address);
    for (uint32_t i = 0; i < d.Length; i++)
      std::fprintf(out, " %02X", Bus_DebugRead((d.Address + i) & 0xFFFFFF));
    std::fprintf(out, "\n");
  }
}

// Writes the PNG and WAV files asked for; false with a message on failure.
inline bool WriteFiles(const TOptions& o, const TResult& r, std::string& error) {
  if (!o.PngFile.empty() && !WritePNG(o.PngFile, Png_FrameBitmap())) {
    error = "could not write " + o.PngFile;
    return false;
  }
  if (!o.WavFile.empty() && !WriteWav(o.WavFile, r.Sound)) {
    error = "could not write " + o.WavFile;
    return false;
  }
  return true;
}

// Log lines (header report, errors) go to stderr.
inline void LogToStderr(const TShortStr& text, bool newline, uint8_t) {
  std::fwrite(text.Chars, 1, text.Len, stderr);
  if (newline) std::fputc('\n', stderr);
}

inline int Main(const std::vector<std::string>& args) {
  TOptions o;
  std::string error;
  if (!ParseOptions(args, o, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: runner [--frames N] [--dump ADDR:LEN] [--png FILE] [--wav FILE] "
                 "[--press FRAME:BUTTONS[:COUNT]] IMAGE\n");
    return 2;
  }
  Console_SetSink(LogToStderr);
  // As the main window does at start-up.
  NES_LoadPalette(Common_DataFile("nes/palette.bin"));
  if (!LoadImage(o, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 1;
  }
  TResult r;
  RunFrames(o, r);
  PrintResult(o, r, stdout);
  if (!WriteFiles(o, r, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace runner

#ifndef MORVANE_RUNNER_NO_MAIN
int main(int argc, char** argv) {
  Common_SetProgramFolder(Host_ExecutableFolder());
  std::vector<std::string> args(argv + 1, argv + argc);
  return runner::Main(args);
}
#endif
