/*
 * Tests the tape device, which records the emulated tape output into a RIFF/WAVE file and plays a
 * file back as the tape input bit. Helpers build little-endian WAV files chunk by chunk. The
 * fixture clears the scheduler and the tape levels. Steps runs the tape's scheduled event once per
 * sample, and that event must be the only one pending. Tests attach a file and issue numbered
 * commands (1 play, 2 rewind, 3 forward to the end, 4 record). They step through samples and close
 * the tape. Then they check the bytes written and the input bits read, and that a bad or non-WAV
 * file is refused and left unchanged.
 */
#include "shell/tape.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/sched.h"
#include "shell/devices.h"
#include "frame/ports.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// Low byte first: Put16(v, 0x1234) appends 0x34 then 0x12.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Two Put16 calls, so 0x11223344 is appended as 44 33 22 11.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x);
  Put16(v, x >> 16);
}
// Exactly four bytes are copied and no terminator, so ids must be four characters, such as "fmt ".
void PutId(std::vector<uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  // The top byte is widened to uint32_t before the 24-bit shift, so a byte of 0x80 or more cannot
  // shift into the sign bit of int.
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

// Id, 32-bit body size, then the body, with no pad byte after an odd size; the odd-sized LIST case
// relies on this.
void AddChunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body) {
  PutId(v, id);
  Put32(v, static_cast<uint32_t>(body.size()));
  v.insert(v.end(), body.begin(), body.end());
}

// A 16-byte PCM fmt body; extra appends filler bytes of 0x5A for a longer chunk. For example,
// (22050, 16, 2) gives a byte rate of 88200 and a block align of 4.
std::vector<uint8_t> FmtBody(uint32_t rate, uint16_t bits, uint16_t channels, size_t extra = 0) {
  std::vector<uint8_t> b;
  Put16(b, 1);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, channels * bits / 8);
  Put16(b, bits);
  b.resize(b.size() + extra, 0x5A);
  return b;
}

// RIFF/WAVE from a list of chunks; the RIFF size is the real one.
std::vector<uint8_t> Wav(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
  // The body begins with "WAVE", so the RIFF size counts that tag plus every chunk.
  std::vector<uint8_t> body;
  PutId(body, "WAVE");
  for (auto& c : chunks) AddChunk(body, c.first, c.second);
  std::vector<uint8_t> v;
  PutId(v, "RIFF");
  Put32(v, static_cast<uint32_t>(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

class TapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with no events, at time zero, with a zero output level and a zero input
    // bit.
    Sched_Clear();
    SchedTime = 0;
    TapeOutLevel = 0;
    TapeInBit = 0;
  }
  void TearDown() override {
    // Closing first unlinks the tape event and finalises the file before the scheduler is emptied.
    CloseTape();
    Sched_Clear();
  }
  // Runs the tape event n times (it is the only event).
  void Steps(int n) {
    for (int i = 0; i < n; i++) {
      // A test fails here if something else got scheduled or the tape stopped rescheduling itself.
      ASSERT_EQ(EventList, &TapeEvent);
      Sched_RunNext();
    }
    Sched_Rebase();
  }
  // Plays one sample and returns the tape input bit it set.
  uint8_t PlayOne() {
    Steps(1);
    return TapeInBit;
  }
  TempFolders folders;
};

}  // namespace

TEST_F(TapeTest, NewTapeRecordsAndClosesWithFinalSizes) {
  std::string name = folders.Path("new.wav");
  // The name does not exist yet, so attaching creates a new tape.
  AttachTape(name);
  ASSERT_TRUE(TapeIsOpen());
  EXPECT_EQ(TapeEvent.Delay, 487u);  // 21477270 / 44100
  // Attaching alone schedules nothing; only a play or record command links the event.
  EXPECT_FALSE(Sched_IsPending(TapeEvent));
  TapeCommand(4);
  Steps(1000);  // crosses the 512-byte buffer
  CloseTape();
  EXPECT_FALSE(TapeIsOpen());

  std::vector<uint8_t> file = ReadFile(name);
  // A 44-byte header plus one mono 8-bit byte per stepped sample.
  ASSERT_EQ(file.size(), 44u + 1000u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // The RIFF size is the file size less 8: 36 + 1000.
  EXPECT_EQ(Get32(file, 4), 36u + 1000u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Get32(file, 16), 16u);
  EXPECT_EQ(file[20] | (file[21] << 8), 1);   // PCM
  EXPECT_EQ(file[22] | (file[23] << 8), 1);   // mono
  EXPECT_EQ(Get32(file, 24), 44100u);
  EXPECT_EQ(Get32(file, 28), 44100u);
  EXPECT_EQ(file[32] | (file[33] << 8), 1);
  EXPECT_EQ(file[34] | (file[35] << 8), 8);
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(Get32(file, 40), 1000u);
  EXPECT_EQ(file[44], 0x80);  // level 0 is the middle value
}

TEST_F(TapeTest, RecordingThenPlayingBackReproducesTheLevelChanges) {
  std::string name = folders.Path("loop.wav");
  AttachTape(name);
  ASSERT_TRUE(TapeIsOpen());
  FamilyKeyboardAttach();
  // Bit 0 of $4016 toggles the keyboard's tape output: high, then low.
  std::vector<bool> expectNegative;
  TapeCommand(4);
  for (int phase = 0; phase < 6; phase++) {
    // Bit 0 of the latch alternates 1, 0, 1, and so on. ExpansionWrite passes it to the keyboard,
    // which sets the output to +15360 or -15360.
    PortLatch = (phase & 1) ? 0 : 1;
    ExpansionWrite(1);
    EXPECT_EQ(TapeOut_Sample(), (phase & 1) ? -15360 : 15360);
    for (int i = 0; i < 300; i++) expectNegative.push_back(phase & 1);
    // 300 samples per phase, 1800 in all, each recorded at the level just set.
    Steps(300);
  }
  TapeCommand(2);  // rewind
  EXPECT_EQ(TapePos, 0u);
  TapeCommand(1);  // play
  // Playback sets TapeInBit to 2 for a negative sample and to 0 otherwise.
  for (size_t i = 0; i < expectNegative.size(); i++) ASSERT_EQ(PlayOne(), expectNegative[i] ? 2 : 0) << "sample " << i;
  // Past the data the tape is silent and does not advance.
  EXPECT_EQ(PlayOne(), 0);
  EXPECT_EQ(PlayOne(), 0);
}

TEST_F(TapeTest, DecayingOutputIsRecordedAndLevelFallsTowardZero) {
  AttachTape(folders.Path("decay.wav"));
  // The level is held in the high bits of a 32-bit value.
  TapeOutLevel = 0x78000000;
  TapeCommand(4);
  Steps(1);
  int32_t after = TapeOutLevel;
  EXPECT_LT(after, 0x78000000);
  EXPECT_GT(after, 0);
  // One step of 487 ticks applies TapeOut_Decay with the event delay, so the stepped level equals
  // the directly computed one.
  EXPECT_EQ(TapeOut_Decay(0x78000000, 487), after);
  EXPECT_EQ(TapeOut_Decay(100, 1000), 100);  // below one step nothing changes
  EXPECT_EQ(TapeOut_Decay(-5, 3), -2);
}

TEST_F(TapeTest, SixteenBitStereoPlaysLeftAndRecordsLeftWithSilentRight) {
  std::vector<uint8_t> data;
  // frames: (left, right) = (-1000, +1000), (+1000, -1000), (-1, -1)
  for (int16_t s : {-1000, 1000, 1000, -1000, -1, -1}) Put16(data, static_cast<uint16_t>(s));
  std::string name = folders.Path("stereo.wav");
  WriteFile(name, Wav({{"fmt ", FmtBody(22050, 16, 2)}, {"data", data}}));
  AttachTape(name);
  ASSERT_TRUE(TapeIsOpen());
  // Integer division: 21477270 / 22050 = 974.
  EXPECT_EQ(TapeEvent.Delay, 21477270u / 22050u);
  TapeCommand(1);
  // Only the left value is used: -1000 is negative, so the bit is 2.
  EXPECT_EQ(PlayOne(), 2);
  EXPECT_EQ(PlayOne(), 0);
  EXPECT_EQ(PlayOne(), 2);
  EXPECT_EQ(PlayOne(), 0);  // end of data: 0

  TapeCommand(3);  // forward to the end, then record two frames
  // TapePos counts bytes: 3 frames of 4 bytes each.
  EXPECT_EQ(TapePos, 12u);
  TapeOutLevel = static_cast<int32_t>(0x88000000u);
  TapeCommand(4);
  Steps(2);
  CloseTape();
  std::vector<uint8_t> file = ReadFile(name);
  // The 12 original bytes plus two recorded 4-byte frames.
  ASSERT_EQ(file.size(), 44u + 20u);
  EXPECT_EQ(Get32(file, 40), 20u);
  EXPECT_EQ(Get32(file, 4), file.size() - 8);
  int16_t left = static_cast<int16_t>(file[44 + 12] | (file[44 + 13] << 8));
  EXPECT_EQ(left, -15360);
  // The right channel of a recorded frame is written as zero.
  EXPECT_EQ(file[44 + 14], 0);
  EXPECT_EQ(file[44 + 15], 0);
}

TEST_F(TapeTest, EightBitValuesCarryTheirSign) {
  std::string name = folders.Path("bytes.wav");
  WriteFile(name, Wav({{"fmt ", FmtBody(44100, 8, 1)}, {"data", {0x80, 0xFF, 0x00, 0x7F, 0x81}}}));
  AttachTape(name);
  ASSERT_TRUE(TapeIsOpen());
  TapeCommand(1);
  EXPECT_EQ(PlayOne(), 0);  // 0x80 -> 0
  EXPECT_EQ(PlayOne(), 0);  // 0xFF -> 32512
  // Eight-bit samples are unsigned around 0x80, so 0x00 is the most negative value and sets bit 2.
  EXPECT_EQ(PlayOne(), 2);  // 0x00 -> -32768
  EXPECT_EQ(PlayOne(), 2);  // 0x7F -> -256
  EXPECT_EQ(PlayOne(), 0);  // 0x81 -> 256
  EXPECT_EQ(PlayOne(), 0);  // end of data reads as 0x80
}

TEST_F(TapeTest, ExtraChunksAndLongFormatChunksAreAccepted) {
  const std::vector<uint8_t> list = {'I', 'N', 'F', 'O', 'x', 'y', 'z'};  // odd size, no padding
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
  } cases[] = {
      {"list-before-fmt", Wav({{"LIST", list}, {"fmt ", FmtBody(44100, 8, 1)}, {"data", {0x00, 0xFF}}})},
      {"list-between", Wav({{"fmt ", FmtBody(44100, 8, 1)}, {"LIST", list}, {"data", {0x00, 0xFF}}})},
      {"long-fmt", Wav({{"fmt ", FmtBody(44100, 8, 1, 22)}, {"fact", {1, 0, 0, 0}}, {"data", {0x00, 0xFF}}})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string name = folders.Path(std::string(c.Name) + ".wav");
    WriteFile(name, c.File);
    AttachTape(name);
    ASSERT_TRUE(TapeIsOpen());
    EXPECT_EQ(TapeHeader.SampleRate, 44100u);
    EXPECT_EQ(TapeHeader.BitsPerSample, 8);
    EXPECT_EQ(TapeHeader.DataSize, 2u);
    // The data chunk is last and holds 2 bytes, so its bytes start 2 before the end of the file.
    EXPECT_EQ(TapeDataStart, c.File.size() - 2);
    TapeCommand(1);
    // 0x00 plays as negative (bit 2), and 0xFF as positive (bit 0).
    EXPECT_EQ(PlayOne(), 2);
    EXPECT_EQ(PlayOne(), 0);
    CloseTape();
    // Closing rewrites only the sizes, which were right: the file is unchanged.
    EXPECT_EQ(ReadFile(name), c.File);
  }
}

TEST_F(TapeTest, MalformedFilesAreRefusedCleanly) {
  std::vector<uint8_t> hugeChunk;
  PutId(hugeChunk, "RIFF");
  // The RIFF size claims almost 4 GB, far more than the 64-byte file.
  Put32(hugeChunk, 0xFFFFFFF0u);
  PutId(hugeChunk, "WAVE");
  PutId(hugeChunk, "junk");
  Put32(hugeChunk, 0xFFFFFFF0u);  // points far past the end of the file
  hugeChunk.resize(64, 0);

  std::vector<uint8_t> zeroSizes;  // zero-size chunks still move the walk on
  PutId(zeroSizes, "RIFF");
  Put32(zeroSizes, 0xFFFFFFFFu);
  PutId(zeroSizes, "WAVE");
  for (int i = 0; i < 8; i++) {
    PutId(zeroSizes, "pad ");
    Put32(zeroSizes, 0);
  }

  std::vector<uint8_t> truncatedFmt = Wav({{"fmt ", FmtBody(44100, 8, 1)}});
  // Cutting 10 bytes leaves the fmt chunk shorter than its declared 16.
  truncatedFmt.resize(truncatedFmt.size() - 10);

  std::vector<uint8_t> riffTooSmall = Wav({{"fmt ", FmtBody(44100, 8, 1)}, {"data", {1, 2, 3}}});
  riffTooSmall[4] = 10;  // chunk walk may not go beyond the RIFF size
  riffTooSmall[5] = riffTooSmall[6] = riffTooSmall[7] = 0;

  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
  } cases[] = {
      {"empty", {}},
      {"not-riff", std::vector<uint8_t>(64, 'x')},
      {"riff-only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"huge-chunk", hugeChunk},
      {"zero-size-chunks", zeroSizes},
      {"truncated-fmt", truncatedFmt},
      {"no-data", Wav({{"fmt ", FmtBody(44100, 8, 1)}, {"LIST", {1, 2}}})},
      {"rate-0", Wav({{"fmt ", FmtBody(0, 8, 1)}, {"data", {1}}})},
      {"rate-192001", Wav({{"fmt ", FmtBody(192001, 8, 1)}, {"data", {1}}})},
      {"riff-size-too-small", riffTooSmall},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string name = folders.Path(std::string(c.Name) + ".wav");
    WriteFile(name, c.File);
    TapeCommand(1);  // a running tape is stopped by the failed attach
    AttachTape(name);
    EXPECT_FALSE(TapeIsOpen());
    // A refused attach leaves the tape event unlinked, even after a play command.
    EXPECT_FALSE(Sched_IsPending(TapeEvent));
    EXPECT_EQ(ReadFile(name), c.File) << "a refused file is left as it was";
    // Empties the scheduler so the next case starts without a stale event.
    Sched_Clear();
  }
  // The limits themselves are accepted.
  for (uint32_t rate : {1u, 192000u}) {
    std::string name = folders.Path("rate.wav");
    WriteFile(name, Wav({{"fmt ", FmtBody(rate, 8, 1)}, {"data", {1}}}));
    AttachTape(name);
    EXPECT_TRUE(TapeIsOpen()) << rate;
    // Even at 192000 the delay is positive: 21477270 / 192000 = 111.
    EXPECT_GT(TapeEvent.Delay, 0u);
    CloseTape();
  }
}

TEST_F(TapeTest, DataChunkLongerThanTheFileIsTakenAsFarAsItGoes) {
  std::vector<uint8_t> file = Wav({{"fmt ", FmtBody(44100, 8, 1)}, {"data", {0x00, 0x00, 0x00}}});
  // The data size field starts 7 bytes from the end (4 size bytes and 3 data bytes); setting its
  // two low bytes makes it 0xFFFF.
  file[file.size() - 7] = 0xFF;  // data size 0xFFFF: far more than the 3 bytes present
  file[file.size() - 6] = 0xFF;
  std::string name = folders.Path("short.wav");
  WriteFile(name, file);
  AttachTape(name);
  ASSERT_TRUE(TapeIsOpen());
  // The data size is cut to the 3 bytes actually present.
  EXPECT_EQ(TapeHeader.DataSize, 3u);
  CloseTape();
  std::vector<uint8_t> after = ReadFile(name);
  // Closing writes the cut size back and makes the RIFF size match the file again.
  EXPECT_EQ(Get32(after, after.size() - 7), 3u);
  EXPECT_EQ(Get32(after, 4), after.size() - 8);
}

TEST_F(TapeTest, ClosingStopsTheTapeSoNothingIsRecordedIntoNowhere) {
  std::string name = folders.Path("stop.wav");
  AttachTape(name);
  TapeCommand(4);
  Steps(10);
  ASSERT_TRUE(Sched_IsPending(TapeEvent));
  CloseTape();
  EXPECT_FALSE(Sched_IsPending(TapeEvent));
  // The 44-byte header plus 10 recorded samples.
  EXPECT_EQ(ReadFile(name).size(), 54u);
  // Play and record twice in a row keep the event linked once.
  AttachTape(name);
  TapeCommand(1);
  // Repeated play and record commands must not link the event twice.
  TapeCommand(1);
  TapeCommand(4);
  ASSERT_EQ(EventList, &TapeEvent);
  EXPECT_EQ(TapeEvent.Next, nullptr);
}

TEST_F(TapeTest, OnlyWavNamesAttachAndExistingReadOnlyFilesAreNotReplaced) {
  std::string other = folders.Path("tape.bin");
  // A name that does not end in .wav is neither opened nor created.
  AttachTape(other);
  EXPECT_FALSE(TapeIsOpen());
  EXPECT_FALSE(FileExists(other));

  std::string upper = folders.Path("TAPE.WAV");
  // The upper-case extension is accepted.
  AttachTape(upper);
  EXPECT_TRUE(TapeIsOpen());
  CloseTape();
  // A new tape closed without recording is just the 44-byte header.
  EXPECT_EQ(ReadFile(upper).size(), 44u);

  std::string readOnly = folders.Path("ro.wav");
  std::vector<uint8_t> content = Wav({{"fmt ", FmtBody(44100, 8, 1)}, {"data", {1, 2}}});
  WriteFile(readOnly, content);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  AttachTape(readOnly);
  // chmod cannot stop root from opening the file for writing; otherwise the refused file must be
  // left unchanged.
  if (TapeIsOpen()) {
    CloseTape();  // running as root: the file opens anyway
  } else {
    EXPECT_EQ(ReadFile(readOnly), content);
  }
}
