#include "tests/support/test_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/console.h"
#include "loader/gamepak.h"
#include "frame/common.h"
#include "frame/folders.h"

namespace testing_support {

namespace {
std::vector<std::pair<uint8_t, std::string>> captured;
std::string pending;

void CaptureSink(const TShortStr& text, bool newline, uint8_t colour) {
  pending += text.Str();
  if (newline) {
    captured.emplace_back(colour, pending);
    pending.clear();
  }
}
}  // namespace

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

LogCapture::LogCapture() {
  captured.clear();
  pending.clear();
  Console_SetSink(CaptureSink);
}

LogCapture::~LogCapture() { Console_SetSink(nullptr); }

const std::vector<std::pair<uint8_t, std::string>>& LogCapture::Lines() const { return captured; }

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : captured) out.push_back(l.second);
  return out;
}

bool LogCapture::Contains(const std::string& text) const {
  for (auto& l : captured)
    if (l.second == text) return true;
  return false;
}

void LogCapture::Clear() {
  captured.clear();
  pending.clear();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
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

std::string SourceFolder() { return MORVANE_SOURCE_DIR; }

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

}  // namespace testing_support
