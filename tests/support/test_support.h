// Helpers shared by the tests: a temporary folder that every per-user folder
// points into, a log capture, and file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace testing_support {

// Creates a fresh temporary folder, points XDG_DATA_HOME and XDG_CONFIG_HOME
// into it, re-creates the per-user folders and points ProgramFolder at
// <temp>/program/. Removed again on destruction.
class TempFolders {
 public:
  TempFolders();
  ~TempFolders();
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

// Records every line the log echoes to the terminal, with its colour.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::pair<uint8_t, std::string>>& Lines() const;
  std::vector<std::string> Texts() const;
  bool Contains(const std::string& text) const;
  void Clear();
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The shared test programs folder, or "" when it is absent.
std::string TestRomsFolder();
// True under CI (the environment variable CI is "true"), where the shared
// test programs are always present: a test that needs them fails instead of
// skipping when they are missing.
bool TestRomsRequired();
std::string SourceFolder();

}  // namespace testing_support
