// The headless runner on every machine: the Reset option, the status
// protocol's reset requests, a machine without a picture, and the sound
// CRC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/crc32.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

using Bytes = std::vector<uint8_t>;

// An NROM image: 16 KB of program at $C000 (code from its start, the wait
// routine at $C050, every vector at $C000) and 8 KB of empty pattern ROM.
Bytes NESImage(const Bytes& code) {
  Bytes image = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes prg(0x4000, 0xEA);
  std::copy(code.begin(), code.end(), prg.begin());
  // wait: bit $2002 / bpl wait / dex / bne wait / rts: X frames.
  const Bytes wait = {0x2C, 0x02, 0x20, 0x10, 0xFB, 0xCA, 0xD0, 0xF8, 0x60};
  std::copy(wait.begin(), wait.end(), prg.begin() + 0x50);
  for (int v = 0x3FFA; v < 0x4000; v += 2) {
    prg[v] = 0x00;
    prg[v + 1] = 0xC0;
  }
  image.insert(image.end(), prg.begin(), prg.end());
  image.insert(image.end(), 0x2000, 0);
  return image;
}

// Counts power-ons and resets at $6010 (8 KB of RAM the runner provides),
// then writes the signature of the status protocol.
const Bytes kPrologue = {
    0x78, 0xD8, 0xA2, 0xFF, 0x9A,        // C000 sei / cld / ldx #$ff / txs
    0xEE, 0x10, 0x60,                    // C005 inc $6010
    0xA9, 0xDE, 0x8D, 0x01, 0x60,        // C008 signature $de $b0 $61 at $6001
    0xA9, 0xB0, 0x8D, 0x02, 0x60,        //
    0xA9, 0x61, 0x8D, 0x03, 0x60,        //
    0xAD, 0x10, 0x60,                    // C017 lda $6010
};

Bytes Program(const Bytes& rest) {
  Bytes code = kPrologue;
  code.insert(code.end(), rest.begin(), rest.end());
  return code;
}

struct TStatusRun {
  int Code;
  std::string Out;
};

TStatusRun RunUntilStatus(const std::string& image) {
  testing::internal::CaptureStdout();
  const int code = Runner_Main({"--until-status", "--cart-ram", "--frames", "200", image});
  return {code, testing::internal::GetCapturedStdout()};
}

// The sound CRC is the CRC-32 of the samples' little-endian bytes, carried
// on from the CRC given, for every count: whole steps of four samples and
// the samples after them.
TEST(RunnerSoundCRC, IsTheCRCOfTheSamplesLittleEndianBytes) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 11; i++) samples.push_back(static_cast<int16_t>(i * 7919 - 30000));
  for (size_t n = 0; n <= samples.size(); n++) {
    Bytes bytes;
    for (size_t i = 0; i < n; i++) {
      bytes.push_back(static_cast<uint8_t>(samples[i]));
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8));
    }
    EXPECT_EQ(Runner_SamplesCRC(0x12345678, samples.data(), n), CRC32_Update(0x12345678, bytes.data(), bytes.size()))
        << n << " samples";
  }
}

// A program asks for Reset, takes the request back before it was answered
// ($80 for longer than the wait), then asks again: the second request is
// answered.
TEST(RunnerStatusProtocol, SecondRequestIsAnswered) {
  TempFolders temp;
  const std::string image = temp.Path("again.nes");
  WriteFile(image, NESImage(Program({
                       0xC9, 0x02, 0x90, 0x08,              // C01A cmp #2 / bcc first
                       0xA9, 0x00, 0x8D, 0x00, 0x60,        // C01E status 0: passed
                       0x4C, 0x23, 0xC0,                    // C023 jmp *
                       0xA9, 0x81, 0x8D, 0x00, 0x60,        // C026 first: ask for Reset
                       0xA2, 0x03, 0x20, 0x50, 0xC0,        // 3 frames
                       0xA9, 0x80, 0x8D, 0x00, 0x60,        // running again
                       0xA2, 0x0A, 0x20, 0x50, 0xC0,        // 10 frames
                       0xA9, 0x81, 0x8D, 0x00, 0x60,        // ask again
                       0x4C, 0x3F, 0xC0,                    // C03F jmp *
                   })));
  const TStatusRun run = RunUntilStatus(image);
  EXPECT_EQ(run.Code, 0) << run.Out;
  EXPECT_NE(run.Out.find("status: 00\n"), std::string::npos) << run.Out;
}

// A request is answered once: after the Reset the status still reads $81
// until the program writes it again, and that is no new request.
TEST(RunnerStatusProtocol, RequestIsAnsweredOnce) {
  TempFolders temp;
  const std::string image = temp.Path("once.nes");
  WriteFile(image, NESImage(Program({
                       0xC9, 0x01, 0xD0, 0x08,              // C01A cmp #1 / bne later
                       0xA9, 0x81, 0x8D, 0x00, 0x60,        // C01E power-on: ask for Reset
                       0x4C, 0x23, 0xC0,                    // C023 jmp *
                       0xC9, 0x02, 0xD0, 0x0D,              // C026 later: cmp #2 / bne fail
                       0xA2, 0x14, 0x20, 0x50, 0xC0,        // 20 frames with $81 standing
                       0xA9, 0x00, 0x8D, 0x00, 0x60,        // status 0: one Reset only
                       0x4C, 0x34, 0xC0,                    // C034 jmp *
                       0xA9, 0x01, 0x8D, 0x00, 0x60,        // C037 fail: status 1
                       0x4C, 0x3C, 0xC0,                    // C03C jmp *
                   })));
  const TStatusRun run = RunUntilStatus(image);
  EXPECT_EQ(run.Code, 0) << run.Out;
  EXPECT_NE(run.Out.find("status: 00\n"), std::string::npos) << run.Out;
}

// A 32 KB LoROM image whose program stops the processor at once (STP).
Bytes StoppingSFCImage() {
  Bytes rom(0x8000, 0xFF);
  rom[0] = 0xDB;  // $8000 stp
  uint8_t* h = rom.data() + 0x7FC0;
  std::memcpy(h, "STOP TEST            ", 21);
  h[0x15] = 0x20;  // LoROM
  h[0x17] = 0x05;
  h[0x19] = 0x01;
  h[0x1C] = h[0x1D] = 0xFF;
  rom[0x7FFC] = 0x00;  // reset vector $8000
  rom[0x7FFD] = 0x80;
  return rom;
}

// How often the first instruction of a run (its power-on address) begins a
// line of the trace.
size_t CountFirstLine(const std::string& file) {
  const std::vector<std::string> lines = ReadLines(file);
  if (lines.empty()) return 0;
  const std::string start = lines[0].substr(0, lines[0].find(' ') + 1);
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.compare(0, start.size(), start) == 0;
  }));
}

// --reset FRAME presses the loaded machine's Reset: the processor starts
// again at its power-on address, on every machine, and a Super Famicom
// program that stopped its processor runs again.
TEST(RunnerReset, EveryMachineStartsAgain) {
  TempFolders temp;
  const std::string stopping = temp.Path("stop.sfc");
  WriteFile(stopping, StoppingSFCImage());
  const std::string images[] = {
      SourceFolder() + "/demo/nes/nes-demo.nes", SourceFolder() + "/demo/sfc/sfc-demo.sfc",
      SourceFolder() + "/demo/gb/gb-demo.gb",   SourceFolder() + "/demo/spc/morvane-scale.spc",
      stopping,
  };
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    const std::string plain = temp.Path("plain.trace");
    const std::string reset = temp.Path("reset.trace");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Runner_Main({"--frames", "2", "--trace", plain, image}), 0);
    EXPECT_EQ(Runner_Main({"--frames", "2", "--reset", "1", "--trace", reset, image}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountFirstLine(plain), 1u);
    EXPECT_EQ(CountFirstLine(reset), 2u);
  }
  TRunnerOptions o;
  std::string error;
  EXPECT_FALSE(Runner_ParseOptions({"--reset", "x", "a.nes"}, o, error));
  EXPECT_EQ(error, "--reset needs a frame number");
}

// The SPC player has no picture: --png writes nothing and says so, --wav
// still writes the sound, and the run counts as a success.
TEST(RunnerSPCPlayer, PngIsRefusedAndWavStillWritten) {
  TempFolders temp;
  const std::string png = temp.Path("tune.png");
  const std::string wav = temp.Path("tune.wav");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code =
      Runner_Main({"--frames", "3", "--png", png, "--wav", wav, SourceFolder() + "/demo/spc/morvane-scale.spc"});
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("runner: the SPC music file has no picture; " + png + " not written\n"), std::string::npos) << err;
  EXPECT_FALSE(FileExists(png));
  const Bytes w = ReadFile(wav);
  ASSERT_GT(w.size(), 44u);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
}

// --disasm lists the SPC player's own processor: the SPC700 code where the
// file's program counter stands, as its trace line shows it.
TEST(RunnerSPCPlayer, ListingIsSPC700Code) {
  const std::vector<std::string> trace = ReadLines(SourceFolder() + "/tests/fixtures/debugger/spc_scale_trace.txt");
  ASSERT_GE(trace.size(), 3u);
  testing::internal::CaptureStdout();
  const int code = Runner_Main({"--frames", "0", "--disasm", trace[0].substr(0, 4) + ":3",
                                SourceFolder() + "/demo/spc/morvane-scale.spc"});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  auto trimmed = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
  std::vector<std::string> listed;
  for (size_t at = out.find(trace[0].substr(0, 5)); at != std::string::npos && at < out.size();) {
    const size_t end = out.find('\n', at);
    listed.push_back(trimmed(out.substr(at, end - at)));
    at = end == std::string::npos ? end : end + 1;
  }
  ASSERT_EQ(listed.size(), 3u) << out;
  for (size_t i = 0; i < 3; i++) EXPECT_EQ(listed[i], trimmed(trace[i].substr(0, 40)));
}

}  // namespace

// --brovel refuses what Super Brovel's loader cannot run or open, as the
// runner refuses it on Morvane's machine: the reason on standard error (the
// box's lines without their padding), exit code 1, and no sound file
// written.
TEST(RunnerBrovel, FilesItCannotRunAreRefused) {
  TempFolders temp;
  const std::string empty = temp.Path("empty.sfc");
  WriteFile(empty, Bytes());
  // An iNES image of its header alone.
  const std::string header = temp.Path("header.nes");
  Bytes headerOnly = NESImage({});
  headerOnly.resize(16);
  WriteFile(header, headerOnly);
  // The NES demo cut to 512 bytes past a multiple of 8 KB, a copier-headed
  // file's length: still an iNES image cut short.
  const std::string cut8704 = temp.Path("cut8704.nes"), cut16896 = temp.Path("cut16896.nes");
  const Bytes demo = ReadFile(SourceFolder() + "/demo/nes/nes-demo.nes");
  ASSERT_GT(demo.size(), 16896u);
  WriteFile(cut8704, Bytes(demo.begin(), demo.begin() + 8704));
  WriteFile(cut16896, Bytes(demo.begin(), demo.begin() + 16896));
  struct TRow {
    std::string Image;
    std::string Reason;
  } rows[] = {
      {empty, "The file is empty."},
      {header, "The iNES header announces 24576 bytes of ROM, the image holds 0."},
      {cut8704, "The iNES header announces 24576 bytes of ROM, the image holds 8688."},
      {cut16896, "The iNES header announces 24576 bytes of ROM, the image holds 16880."},
      {SourceFolder() + "/demo/spc/morvane-scale.spc", "It is an SPC music file, not a Gamepak image."},
      {temp.Path("missing.sfc"), "Make sure the path and filename are correct.\n\n" + temp.Path("missing.sfc") +
                                     ": not found"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Image);
    const std::string wav = temp.Path("sound.wav");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = Runner_Main({"--brovel", "--frames", "3", "--wav", wav, row.Image});
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, std::string("runner: The specified file could not be loaded.\n") + row.Reason + "\n");
    EXPECT_FALSE(FileExists(wav));
  }
}

// The system line names the machine the image runs on in Super Brovel: an
// iNES image its NES mode; the Super Famicom demo behind a copier header
// (512 bytes past a multiple of 8 KB) the Super Famicom.
TEST(RunnerBrovel, SystemLineNamesTheMachineTheImageRunsOn) {
  TempFolders temp;
  const std::string headed = temp.Path("headed.smc");
  Bytes withHeader(512, 0);
  const Bytes demo = ReadFile(SourceFolder() + "/demo/sfc/sfc-demo.sfc");
  withHeader.insert(withHeader.end(), demo.begin(), demo.end());
  ASSERT_EQ(withHeader.size() % 8192, 512u);
  WriteFile(headed, withHeader);
  for (const auto& [image, system] : {std::pair{SourceFolder() + "/demo/nes/nes-demo.nes", "system: 1 (NES / Famicom)\n"},
                                      std::pair{SourceFolder() + "/demo/sfc/sfc-demo.sfc", "system: 2 (Super Famicom)\n"},
                                      std::pair{headed, "system: 2 (Super Famicom)\n"}}) {
    SCOPED_TRACE(image);
    testing::internal::CaptureStdout();
    const int code = Runner_Main({"--brovel", "--frames", "1", image});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), system) << out;
  }
}

// A --brovel run gives what it gives in a fresh process whatever ran before
// it, on standard output and standard error: each run starts Super Brovel
// without a cartridge, so the one before it (here an SA-1 cartridge whose
// folder is gone by then) is not written at the next load, as no run writes
// its cartridge's battery file.
TEST(RunnerBrovel, RunDoesNotDependOnTheCartridgeBefore) {
  auto run = [](const std::string& image) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = Runner_Main({"--brovel", "--frames", "40", image});
    const std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    // Everything but the timing lines.
    std::string kept;
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end - at);
      if (line.rfind("seconds:", 0) != 0 && line.rfind("fps:", 0) != 0) kept += line + "\n";
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return std::make_pair(code, kept + "standard error:\n" + err);
  };
  // The SA-1 cartridge's folder; the second one holds the folders in use.
  auto gone = std::make_unique<TempFolders>();
  TempFolders temp;
  const std::string demo = SourceFolder() + "/demo/sfc/sfc-demo.sfc";
  const auto fresh = run(demo);
  ASSERT_EQ(fresh.first, 0);
  const std::string sa1 = gone->Path("sa1.sfc");
  WriteFile(sa1, ReadFile(SourceFolder() + "/demo/sfc-sa1/sa1-demo.sfc"));
  ASSERT_EQ(run(sa1).first, 0);
  gone.reset();
  const auto after = run(demo);
  EXPECT_EQ(after.first, 0);
  EXPECT_EQ(after.second, fresh.second);
  EXPECT_FALSE(FileExists(temp.Path("config/brovel/BackupRAM")));
}

namespace {

// Runs the runner; its exit code, standard output and standard error.
struct TRunnerRun {
  int Code;
  std::string Out, Err;
};
TRunnerRun RunRunner(const std::vector<std::string>& args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = Runner_Main(args);
  std::string err = testing::internal::GetCapturedStderr();
  return {code, testing::internal::GetCapturedStdout(), err};
}

// The runner on the image with the options, on Super Brovel's machine when
// brovel.
TRunnerRun RunOn(const std::string& image, bool brovel, std::vector<std::string> args) {
  if (brovel) args.insert(args.begin(), "--brovel");
  args.push_back(image);
  return RunRunner(args);
}

// The runner's own message on standard error, from "runner: " on (the log's
// lines come before it); empty when it gave none.
std::string RunnerMessage(const std::string& err) {
  const size_t at = err.find("runner: ");
  return at == std::string::npos ? std::string() : err.substr(at);
}

// A copy of the demo image (below demo/) in the folder, named "demo" with
// the image's extension.
std::string CopyDemo(const TempFolders& temp, const std::string& demo) {
  const std::string image = temp.Path("demo" + demo.substr(demo.rfind('.')));
  WriteFile(image, ReadFile(SourceFolder() + "/demo/" + demo));
  return image;
}

std::string OutputLine(const std::string& out, const std::string& key) {
  const size_t at = out.find(key + ": ");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

}  // namespace

// --save-state writes the state before its frame, --load-state loads it
// before its frame: a run that loads at frame 0 the state saved before
// frame 20 ends on the picture of the run that saved. Both engines.
TEST(RunnerStates, LoadedStateRunsOnAsTheSavedRun) {
  for (const bool brovel : {false, true}) {
    SCOPED_TRACE(brovel ? "Super Brovel" : "Morvane");
    TempFolders temp;
    const std::string image = temp.Path("demo.sfc");
    WriteFile(image, ReadFile(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
    const TRunnerRun saved = RunOn(image, brovel, {"--frames", "50", "--press", "10:R:30", "--save-state", "20"});
    ASSERT_EQ(saved.Code, 0) << saved.Err;
    EXPECT_TRUE(FileExists(brovel ? temp.Path("demo.S00") : temp.Path("data/morvane/Breakpoints/demo.bps")));
    const TRunnerRun loaded = RunOn(image, brovel, {"--frames", "30", "--press", "0:R:20", "--load-state", "0"});
    ASSERT_EQ(loaded.Code, 0) << loaded.Err;
    EXPECT_EQ(OutputLine(loaded.Out, "frame_crc32"), OutputLine(saved.Out, "frame_crc32"));
    const TRunnerRun other = RunOn(image, brovel, {"--frames", "30", "--press", "0:R:20"});
    EXPECT_NE(OutputLine(other.Out, "frame_crc32"), OutputLine(saved.Out, "frame_crc32"));
  }
}

// --save-state FRAME:LINE saves where frame FRAME reaches the line, as a
// debugger stopped there would, and the run goes on as if it had not
// stopped; --load-state K then runs the rest of frame FRAME first, so that
// --frames K+1 ends on the straight run's picture of frame FRAME, whatever
// K is. A line the frame does not hold ends the run. With --brovel, Super
// Brovel's frame stops before the first instruction of line 100, as at a
// breakpoint, and saves slot 0; the rest of frame 60 after a load gives
// that frame's 732 stereo pairs (a new frame from the stop would give the
// 300 before the stop again and 732 more), and its lines end at 261. The NES
// stops at the end of its pre-render line too, line -1 from the frame's
// start: its last few dots, in which an instruction starts in frame 61
// (not in frame 60).
TEST(RunnerStates, StateSavedAtALineLoadsIntoTheRestOfItsFrame) {
  struct TRow {
    const char* Demo;          // below demo/
    const char* Engine;        // "" or "--brovel"
    uint32_t Frame;            // saved inside this frame
    const char* Line;          // at this line
    const char* Picture;       // the straight run's picture of the frame
    const char* StateFile;     // what the save writes, below the image's folder
    const char* NeverReached;  // a line the frame does not hold
    const char* FrameLines;    // the lines the frame holds
    uint32_t FrameSoundBytes;  // a frame's samples in a WAV file (0: not checked)
  };
  const TRow rows[] = {
      {"sfc/sfc-demo.sfc", "", 60, "100", "88A79297", "data/morvane/Breakpoints/demo.bps", "300", "0 to 261", 0},
      {"sfc/sfc-demo.sfc", "--brovel", 60, "100", "80FB0A66", "demo.S00", "262", "0 to 261", 2928},
      {"nes/nes-demo.nes", "", 61, "-1", "B3CC794F", "data/morvane/Breakpoints/demo.bps", "300",
       "24 to 261 and -1 to 23", 0},
  };
  for (const TRow& row : rows) {
    const std::string frame = std::to_string(row.Frame), frames = std::to_string(row.Frame + 1);
    SCOPED_TRACE(std::string(*row.Engine ? row.Engine : "Morvane") + " " + row.Demo + " at " + frame + ":" + row.Line);
    TempFolders temp;
    const std::string image = CopyDemo(temp, row.Demo);
    auto run = [&](const std::vector<std::string>& args) { return RunOn(image, *row.Engine, args); };
    const TRunnerRun straight = run({"--frames", frames});
    ASSERT_EQ(straight.Code, 0) << straight.Err;
    EXPECT_EQ(OutputLine(straight.Out, "frame_crc32"), std::string("frame_crc32: ") + row.Picture);
    const TRunnerRun saved = run({"--frames", frames, "--save-state", frame + ":" + row.Line});
    ASSERT_EQ(saved.Code, 0) << saved.Err;
    EXPECT_EQ(OutputLine(saved.Out, "frame_crc32"), OutputLine(straight.Out, "frame_crc32"));
    EXPECT_EQ(OutputLine(saved.Out, "sound_crc32"), OutputLine(straight.Out, "sound_crc32"));
    ASSERT_TRUE(FileExists(temp.Path(row.StateFile)));
    for (const int k : {0, 200}) {
      SCOPED_TRACE("loaded before frame " + std::to_string(k));
      const std::string wav = temp.Path("loaded" + std::to_string(k) + ".wav");
      const TRunnerRun loaded =
          run({"--frames", std::to_string(k + 1), "--load-state", std::to_string(k), "--wav", wav});
      ASSERT_EQ(loaded.Code, 0) << loaded.Err;
      EXPECT_EQ(OutputLine(loaded.Out, "frame_crc32"), std::string("frame_crc32: ") + row.Picture);
      if (row.FrameSoundBytes) {
        EXPECT_EQ(ReadFile(wav).size(), 44 + (k + 1) * row.FrameSoundBytes);
      }
    }
    const TRunnerRun never = run({"--frames", frames, "--save-state", frame + ":" + row.NeverReached});
    EXPECT_EQ(never.Code, 1);
    EXPECT_EQ(RunnerMessage(never.Err), "runner: frame " + frame + " does not hold line " + row.NeverReached +
                                            " (its lines run from " + row.FrameLines + ")\n");
  }
}

// --save-state takes FRAME alone (a save at the frame's start) or FRAME:LINE
// with LINE from -1, the NES pre-render line's end, to 65535; anything else
// is a command line the runner does not understand.
TEST(RunnerStates, SaveStateTakesLinesFromMinusOneTo65535) {
  struct TRow {
    const char* Value;
    bool Taken;
    bool InFrame;
    int32_t Line;
  } rows[] = {
      {"60", true, false, 0},
      {"60:-1", true, true, -1},
      {"60:65535", true, true, 65535},
      {"60:-2", false, false, 0},
      {"60:65536", false, false, 0},
      {"60:1x", false, false, 0},
      {"60:", false, false, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Value);
    TRunnerOptions o;
    std::string error;
    EXPECT_EQ(Runner_ParseOptions({"--save-state", row.Value, "a.nes"}, o, error), row.Taken);
    if (!row.Taken) {
      EXPECT_EQ(error, "--save-state wants FRAME or FRAME:LINE");
      continue;
    }
    EXPECT_EQ(o.SaveStateAt, 60u);
    EXPECT_EQ(o.SaveStateInFrame, row.InFrame);
    if (row.InFrame) {
      EXPECT_EQ(o.SaveStateLine, row.Line);
    }
  }
}

// A frame that does not stop at --save-state's line ends the run with exit
// code 1 and says why, one row a case:
// - no instruction starts on the line though the frame passes it: the Game
//   Boy demo halts through its visible lines, and after its vertical
//   blank's work over the last line into the next; the Super Famicom demo
//   waits through its third frame, whose beam starts past the last line;
//   the S-DD1 demo's DMA runs from the vertical blank past the frame's end,
//   in both engines; the NES pre-render line's end, -1, lasts a few dots,
//   and in frame 60 no instruction of the demo's loop starts in them;
// - the frame does not hold the line, its runs of lines named: a Commodore
//   64 frame of 16,421 cycles holds about 255 of the 312 raster lines; the
//   NES frame ends on the pre-render line, -1 from the frame start on; the
//   Master System's V counter jumps from 218 to 469; a line past the last;
//   Super Brovel's lines start at 0;
// - the machine has no stop inside a frame: the Mega Drive's video chip
//   gives no line, the SPC player has no picture.
TEST(RunnerStates, FrameThatDoesNotStopAtTheLineSaysWhy) {
  struct TRow {
    const char* Demo;    // below demo/
    const char* Engine;  // "" or "--brovel"
    uint32_t Frame;
    const char* Line;
    const char* Err;
  };
  const TRow rows[] = {
      {"gb/gb-demo.gb", "", 3, "100", "no instruction of frame 3 starts on line 100"},
      {"gb/gb-demo.gb", "", 4, "153", "no instruction of frame 4 starts on line 153"},
      {"sdd1/sdd1-demo.sfc", "", 2, "243", "no instruction of frame 2 starts on line 243"},
      {"sdd1/sdd1-demo.sfc", "--brovel", 2, "243", "no instruction of frame 2 starts on line 243"},
      {"c64/c64-demo.crt", "", 2, "150", "frame 2 does not hold line 150 (its lines run from 193 to 311 and 0 to 133)"},
      {"nes/nes-demo.nes", "", 60, "-1", "no instruction of frame 60 starts on line -1"},
      {"nes/nes-demo.nes", "", 2, "300", "frame 2 does not hold line 300 (its lines run from 0 to 261 and -1)"},
      {"sms/sms-demo.sms", "", 2, "300",
       "frame 2 does not hold line 300 (its lines run from 153 to 218, 469 to 511 and 0 to 152)"},
      {"sfc/sfc-demo.sfc", "", 2, "100", "no instruction of frame 2 starts on line 100"},
      {"sfc/sfc-demo.sfc", "", 2, "300", "frame 2 does not hold line 300 (its lines run from 0 to 261)"},
      {"sfc/sfc-demo.sfc", "--brovel", 2, "262", "frame 2 does not hold line 262 (its lines run from 0 to 261)"},
      {"sfc/sfc-demo.sfc", "--brovel", 2, "-1", "frame 2 does not hold line -1 (its lines run from 0 to 261)"},
      {"smd/smd-demo.md", "", 2, "100",
       "the Mega Drive has no stop inside a frame; save at a frame's start with --save-state 2"},
      {"spc/morvane-scale.spc", "", 2, "0",
       "the SPC music file has no stop inside a frame; save at a frame's start with --save-state 2"},
  };
  TempFolders temp;
  for (const TRow& row : rows) {
    const std::string name = std::string(row.Demo).substr(std::string(row.Demo).find('/') + 1);
    SCOPED_TRACE(std::string(row.Engine) + " " + name + " at line " + row.Line);
    const std::string image = temp.Path(name);
    WriteFile(image, ReadFile(SourceFolder() + "/demo/" + row.Demo));
    const TRunnerRun r = RunOn(image, *row.Engine,
                               {"--frames", std::to_string(row.Frame + 1), "--save-state",
                                std::to_string(row.Frame) + ":" + row.Line});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(RunnerMessage(r.Err), std::string("runner: ") + row.Err + "\n");
    EXPECT_EQ(r.Out, "");
  }
}

// A frame that a state saved inside it resumes holds the lines from the
// state's line on (the NES frame on over its last line to -1, the
// pre-render line's end, and on from 0); on that line it stops again
// (Super Brovel at once; Morvane at the next instruction starting on it).
// Both engines.
TEST(RunnerStates, ResumedFrameHoldsTheLinesFromTheStatesLineOn) {
  struct TRow {
    const char* Demo;        // below demo/
    const char* Engine;      // "" or "--brovel"
    uint32_t Frame;          // the state is saved at this frame's line 100
    const char* FrameLines;  // the lines the frame resumed from it holds
  } rows[] = {
      {"sfc/sfc-demo.sfc", "", 4, "100 to 261"},
      {"sfc/sfc-demo.sfc", "--brovel", 4, "100 to 261"},
      {"nes/nes-demo.nes", "", 60, "100 to 261 and -1 to 24"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(*row.Engine ? row.Engine : "Morvane") + " " + row.Demo);
    TempFolders temp;
    const std::string image = CopyDemo(temp, row.Demo);
    auto run = [&](const std::vector<std::string>& args) { return RunOn(image, *row.Engine, args); };
    const TRunnerRun saved =
        run({"--frames", std::to_string(row.Frame + 1), "--save-state", std::to_string(row.Frame) + ":100"});
    ASSERT_EQ(saved.Code, 0) << saved.Err;
    const TRunnerRun before = run({"--frames", "1", "--load-state", "0", "--save-state", "0:50"});
    EXPECT_EQ(before.Code, 1);
    EXPECT_EQ(RunnerMessage(before.Err),
              std::string("runner: frame 0 does not hold line 50 (its lines run from ") + row.FrameLines + ")\n");
    const TRunnerRun at = run({"--frames", "1", "--load-state", "0", "--save-state", "0:100"});
    EXPECT_EQ(at.Code, 0) << at.Err;
    EXPECT_EQ(OutputLine(at.Out, "frame_crc32"), OutputLine(saved.Out, "frame_crc32"));
  }
}

// The Master System's video chip runs behind its processor while a frame
// runs; the stop reads its line brought up to the processor's time, so it
// stops on any line the demo's processor runs through (it polls in a loop;
// from frame 14 on, only its interrupts reach the chip's ports on most
// lines), the V counter past its jump too, and the run goes on as without
// the stop.
TEST(RunnerStates, MasterSystemStopsOnEveryLineItsProcessorRuns) {
  // Each run in folders of its own: the demo counts its starts in its
  // battery RAM.
  auto run = [](const std::vector<std::string>& args) {
    TempFolders temp;
    const std::string image = temp.Path("demo.sms");
    WriteFile(image, ReadFile(SourceFolder() + "/demo/sms/sms-demo.sms"));
    return RunOn(image, false, args);
  };
  const TRunnerRun straight = run({"--frames", "15"});
  ASSERT_EQ(straight.Code, 0) << straight.Err;
  for (const char* line : {"0", "100", "200", "470"}) {
    SCOPED_TRACE(std::string("line ") + line);
    const TRunnerRun saved = run({"--frames", "15", "--save-state", std::string("14:") + line});
    EXPECT_EQ(saved.Code, 0) << saved.Err;
    EXPECT_EQ(OutputLine(saved.Out, "frame_crc32"), OutputLine(straight.Out, "frame_crc32"));
    EXPECT_EQ(OutputLine(saved.Out, "sound_crc32"), OutputLine(straight.Out, "sound_crc32"));
  }
}

// A state that is missing, or that the machine refuses, ends the run with
// exit code 1 and the reason; the frames after it do not run.
TEST(RunnerStates, StateThatDoesNotLoadEndsTheRun) {
  TempFolders temp;
  const std::string nes = temp.Path("demo.nes");
  WriteFile(nes, ReadFile(SourceFolder() + "/demo/nes/nes-demo.nes"));
  const std::string state = temp.Path("data/morvane/Breakpoints/demo.bps");
  const std::string refused =
      "runner: The state could not be loaded: record \"WRAM\" holds 131072 bytes, this machine's 2048.\n" + state +
      "\n";
  struct TRow {
    const char* Name;
    std::vector<std::string> Args;
    std::string Err;
  } rows[] = {
      {"missing", {"--load-state", "3", nes}, "runner: no state could be loaded from " + state + "\n"},
      // The NES image's state file holds the Super Famicom's records.
      {"another machine's", {"--load-state", "3", nes}, refused},
      {"Super Brovel's slot missing", {"--brovel", "--load-state", "0", temp.Path("demo.sfc")},
       "runner: no state could be loaded from " + temp.Path("demo.S00") + "\n"},
  };
  WriteFile(temp.Path("demo.sfc"), ReadFile(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    if (std::string(row.Name) == "another machine's") {
      ASSERT_EQ(RunRunner({"--frames", "2", "--save-state", "1", temp.Path("demo.sfc")}).Code, 0);
      ASSERT_TRUE(FileExists(state));
    }
    std::vector<std::string> args = {"--frames", "10"};
    args.insert(args.end(), row.Args.begin(), row.Args.end());
    const TRunnerRun r = RunRunner(args);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err.substr(r.Err.find("runner: ")), row.Err);
    EXPECT_EQ(r.Out, "");
  }
}

// A state asked for before a frame the run never reaches (--frames ends it
// first, or --until-status does) is neither saved nor loaded: the run ends
// with exit code 1 and says so, prints no report and writes no state file.
// Both engines; the run's frames are named (one alone, none at all too).
TEST(RunnerStates, FrameTheRunNeverReachesEndsTheRun) {
  TempFolders temp;
  WriteFile(temp.Path("demo.nes"), ReadFile(SourceFolder() + "/demo/nes/nes-demo.nes"));
  WriteFile(temp.Path("demo.sfc"), ReadFile(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  // Reports status 00 in its first frame.
  WriteFile(temp.Path("passes.nes"), NESImage(Program({
                                         0xA9, 0x00, 0x8D, 0x00, 0x60,  // C01A status 0: passed
                                         0x4C, 0x1F, 0xC0,              // C01F jmp *
                                     })));
  struct TRow {
    const char* Image;  // in the temporary folder
    std::vector<std::string> Args;
    const char* Err;
  } rows[] = {
      {"demo.nes", {"--save-state", "600"},
       "the run of 600 frames (0 to 599) never reaches frame 600; no state was saved"},
      {"demo.nes", {"--frames", "10", "--save-state", "60:100"},
       "the run of 10 frames (0 to 9) never reaches frame 60; no state was saved"},
      {"demo.nes", {"--frames", "10", "--load-state", "60"},
       "the run of 10 frames (0 to 9) never reaches frame 60; no state was loaded"},
      {"demo.nes", {"--frames", "0", "--save-state", "0"}, "the run of 0 frames never reaches frame 0; no state was saved"},
      {"demo.sfc", {"--brovel", "--save-state", "600"},
       "the run of 600 frames (0 to 599) never reaches frame 600; no state was saved"},
      {"demo.sfc", {"--brovel", "--frames", "10", "--save-state", "60:100"},
       "the run of 10 frames (0 to 9) never reaches frame 60; no state was saved"},
      {"demo.sfc", {"--brovel", "--frames", "10", "--load-state", "60"},
       "the run of 10 frames (0 to 9) never reaches frame 60; no state was loaded"},
      {"passes.nes", {"--until-status", "--cart-ram", "--frames", "200", "--save-state", "100"},
       "the run of 1 frame (0) never reaches frame 100; no state was saved"},
  };
  for (const TRow& row : rows) {
    std::vector<std::string> args = row.Args;
    std::string options;
    for (const std::string& a : args) options += a + " ";
    SCOPED_TRACE(options + row.Image);
    args.push_back(temp.Path(row.Image));
    const TRunnerRun r = RunRunner(args);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(RunnerMessage(r.Err), std::string("runner: ") + row.Err + "\n");
    EXPECT_EQ(r.Out, "");
    const std::string stem = std::string(row.Image).substr(0, std::string(row.Image).find('.'));
    EXPECT_FALSE(FileExists(temp.Path("data/morvane/Breakpoints/" + stem + ".bps")));
    EXPECT_FALSE(FileExists(temp.Path(stem + ".S00")));
  }
}
