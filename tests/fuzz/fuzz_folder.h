// The private folder of a fuzz target that writes files: in memory when
// /dev/shm is there (so the flushes of written files cost nothing), with the
// per-user folders pointed inside it, removed at exit. MORVANE_FUZZ_FOLDER
// names a fixed folder instead (the test suite's runs use one, so that paths
// compared by the code under test are the same every run).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host.h"

namespace fuzz_folder {

inline std::string Folder;  // with a trailing '/'

inline void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Folder, ec);
}

// Makes the folder for the target named and points XDG_DATA_HOME and
// XDG_CONFIG_HOME into it.
inline const std::string& Make(const char* target) {
  const char* fixed = std::getenv("MORVANE_FUZZ_FOLDER");
  if (fixed && *fixed) {
    Folder = std::string(fixed) + "/";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
  } else {
    std::string base = Host_FolderExists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/morvane-fuzz-" + target + "-XXXXXX";
    char* dir = mkdtemp(tmpl.data());
    Folder = std::string(dir ? dir : "/tmp") + "/";
  }
  setenv("XDG_DATA_HOME", (Folder + "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Folder + "config").c_str(), 1);
  std::atexit(RemoveFolder);
  return Folder;
}

}  // namespace fuzz_folder
