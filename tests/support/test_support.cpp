/*
 * Helpers the tests share: a temporary folder tree, capture of console lines and message boxes by
 * swapping the program's sinks, file reading and writing, a PNG checker, and ways to run a machine
 * and compare results or save-state records. The captured lines and box texts live in file-scope
 * vectors, so every LogCapture or BoxCapture sees the same store, and constructing one clears it.
 * The running helpers work on CurrentMachine and the scheduler's EventList, which SelectMachine
 * and MachineFrameOverride set before frames are run.
 */
#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "frame/console.h"
#include "loader/gamepak.h"
#include "frame/common.h"
#include "frame/crc32.h"
#include "frame/folders.h"
#include "frame/sched.h"
#include "shell/frameloop.h"

namespace testing_support {

namespace {
// Each finished line with the colour it was written in; pending holds text whose line has not
// ended yet.
std::vector<std::pair<uint8_t, std::string>> captured;
std::string pending;

// Text piles up in pending until a call with newline set, which stores one line under that call's
// colour: ("a", false, 1) then ("b", true, 2) store (2, "ab").
void CaptureSink(const TShortStr& text, bool newline, uint8_t colour) {
  pending += text.Str();
  if (newline) {
    captured.emplace_back(colour, pending);
    pending.clear();
  }
}
}  // namespace

// mkdtemp fills in the X's in place; the XDG variables and the program folder must be set before
// Folders_Create so the folders it makes fall under root_.
TempFolders::TempFolders() {
  char tmpl[] = "/tmp/morvane-test-XXXXXX";
  char* dir = mkdtemp(tmpl);
  root_ = dir ? dir : "/tmp";
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  std::filesystem::create_directories(root_ + "/program");
  Common_SetProgramFolder(root_ + "/program/");
  Folders_Create();
}

TempFolders::~TempFolders() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

// The store is shared between captures, so leftovers of an earlier one are dropped here.
LogCapture::LogCapture() {
  captured.clear();
  pending.clear();
  Console_SetSink(CaptureSink);
}

// Sets no sink at all rather than the one there was before.
LogCapture::~LogCapture() { Console_SetSink(nullptr); }

const std::vector<std::pair<uint8_t, std::string>>& LogCapture::Lines() const { return captured; }

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : captured) out.push_back(l.second);
  return out;
}

// Only whole finished lines match exactly; a line still in pending is not searched.
bool LogCapture::Contains(const std::string& text) const {
  for (auto& l : captured)
    if (l.second == text) return true;
  return false;
}

void LogCapture::Clear() {
  captured.clear();
  pending.clear();
}

namespace {
std::vector<std::string> boxTexts;
// Every box is answered OK, so code waiting on the answer carries on as if the user accepted.
THostAnswer RecordBox(const std::string& text, const std::string&, THostIcon, THostButtons) {
  boxTexts.push_back(text);
  return HOST_ANSWER_OK;
}
}  // namespace

// The procedure in place before is kept and put back by the destructor.
BoxCapture::BoxCapture() : previous_(Host_SetMessageBoxProc(RecordBox)) { boxTexts.clear(); }

BoxCapture::~BoxCapture() { Host_SetMessageBoxProc(previous_); }

const std::vector<std::string>& BoxCapture::Texts() const { return boxTexts; }

void BoxCapture::Clear() { boxTexts.clear(); }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT_NE returns from WriteFile when the file cannot be opened, so nothing is written.
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) out.push_back(line);
  return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector and no failure.
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

namespace {
uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
}  // namespace

// Walks the chunks (big-endian length, 4-byte type, data, CRC over type and data), checks each
// CRC, reads the size from IHDR, joins every IDAT and inflates it; the result is the raw
// scanlines, each led by its filter byte.
std::vector<uint8_t> CheckPng(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_GE(png.size(), 8u);
  if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return {};
  }
  std::vector<uint8_t> idat;
  size_t pos = 8;
  bool sawEnd = false;
  while (pos + 12 <= png.size()) {
    uint32_t length = BigEndian(&png[pos]);
    // A chunk running past the end stops the walk, and a missing IEND then fails the test.
    if (pos + 12 + length > png.size()) break;
    const uint8_t* type = &png[pos + 4];
    const uint8_t* data = &png[pos + 8];
    uint32_t crc = CRC32_Update(CRC32_Update(0, type, 4), data, length);
    EXPECT_EQ(crc, BigEndian(data + length)) << std::string(reinterpret_cast<const char*>(type), 4);
    std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      width = BigEndian(data);
      height = BigEndian(data + 4);
      EXPECT_EQ(data[8], 8);  // depth
      EXPECT_EQ(data[9], 2);  // RGB
    }
    if (name == "IDAT") idat.insert(idat.end(), data, data + length);
    if (name == "IEND") sawEnd = true;
    pos += 12 + length;
  }
  EXPECT_TRUE(sawEnd);
  // One filter byte plus three bytes a pixel per row, plus one: a 2x1 image gives 1 * (1 + 6) + 1
  // = 8; raw is then cut to the size uncompress reports.
  std::vector<uint8_t> raw(static_cast<size_t>(height) * (1 + 3 * width) + 1);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
  raw.resize(rawSize);
  return raw;
}

std::string SourceFolder() { return MORVANE_SOURCE_DIR; }

int RunAllTests() {
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  // A run where every test skipped returns kAllSkipped instead of 0, so it is told apart from a
  // pass.
  if (result == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0) return kAllSkipped;
  return result;
}

void SelectMachine(TSystemCode system) {
  CurrentSystem = system;
  CurrentMachine = Machine_ForSystem(system);
}

MachineFrameOverride::MachineFrameOverride(TSystemCode system, TMachineFrame frame)
    : record_(*Machine_ForSystem(system)),
      original_(record_.RunFrame),
      savedMachine_(CurrentMachine),
      savedSystem_(CurrentSystem) {
  record_.RunFrame = frame;
  CurrentMachine = &record_;
  CurrentSystem = system;
}

MachineFrameOverride::~MachineFrameOverride() {
  CurrentMachine = savedMachine_;
  CurrentSystem = savedSystem_;
}

TRunnerResult RunImage(const TRunnerOptions& o) {
  std::string error;
  TRunnerResult r;
  EXPECT_TRUE(Runner_Load(o, error)) << error;
  Runner_RunFrames(o, r);
  return r;
}

void ExpectSameRunOn(const TRunOn& a, const TRunOn& b) {
  EXPECT_EQ(a.Frames.Picture, b.Frames.Picture);
  EXPECT_EQ(a.Frames.Sound, b.Frames.Sound);
  EXPECT_TRUE(a.RAM == b.RAM);
}

namespace {

uint32_t instructionsLeft = 0;

// instructionsLeft at 0 means no limit; otherwise each call counts down, and reaching 0 ends
// processor 0's run.
void StopAfterInstructions() {
  if (instructionsLeft != 0 && --instructionsLeft == 0) CurrentMachine->Processors[0].EndRun();
}

}  // namespace

// Records are a 4-byte tag, a little-endian 32-bit size and the data; returns the offset of the
// tag's data, e.g. 8 for a match at 0, or 0 with a failure.
size_t StateRecordData(const std::vector<uint8_t>& file, const char* tag) {
  for (size_t at = 0; at + 8 <= file.size();) {
    if (std::memcmp(&file[at], tag, 4) == 0) return at + 8;
    at += 8 + static_cast<size_t>(Common_GetLE32(&file[at + 4]));
  }
  ADD_FAILURE() << "no record " << tag;
  return 0;
}

// Walks both files record by record and names the first difference; "" when they are the same.
std::string StateDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t at = 0;
  while (at + 8 <= a.size() && at + 8 <= b.size()) {
    const std::string tag(reinterpret_cast<const char*>(&a[at]), 4);
    const size_t size = Common_GetLE32(&a[at + 4]);
    if (std::memcmp(&a[at], &b[at], 8) != 0) return "record heads at byte " + std::to_string(at);
    if (at + 8 + size > a.size() || at + 8 + size > b.size()) return "record \"" + tag + "\" cut short";
    for (size_t i = 0; i < size; i++)
      if (a[at + 8 + i] != b[at + 8 + i]) return "record \"" + tag + "\", byte " + std::to_string(i);
    at += 8 + size;
  }
  return a.size() == b.size() ? std::string() : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// True when the count ran out within the frame; the hook is set back to Dbg_NoTrace either way.
bool RunFrameStoppedAfter(TTraceHook& slot, uint32_t instructions) {
  instructionsLeft = instructions;
  slot = StopAfterInstructions;
  Main_RunFrame();
  slot = Dbg_NoTrace;
  return instructionsLeft == 0;
}

namespace {
bool EventListWhole() {
  std::vector<const TSchedEvent*> seen;
  for (const TSchedEvent* e = EventList; e; e = e->Next) {
    // More than 64 events, or an event seen twice, is taken as a broken or looping list.
    if (seen.size() > 64 || std::find(seen.begin(), seen.end(), e) != seen.end()) return false;
    seen.push_back(e);
  }
  return true;
}
}  // namespace

bool RunEventsKeepingTheListWhole(uint32_t events) {
  for (uint32_t i = 0; i < events; i++) {
    if (!EventList) return false;
    Sched_RunNext();
    if (!EventListWhole()) {
      // The list is cleared so later scheduler calls do not loop over it.
      Sched_Clear();
      return false;
    }
  }
  return true;
}

// Per frame, one picture CRC and the CRC of sound block 0.
TFrameCRCs RunFrameCRCs(int n) {
  TFrameCRCs f;
  for (int i = 0; i < n; i++) {
    Main_RunFrame();
    f.Picture.push_back(Runner_FrameCRC());
    f.Sound.push_back(Runner_SoundBlockCRC(0));
  }
  return f;
}

}  // namespace testing_support
