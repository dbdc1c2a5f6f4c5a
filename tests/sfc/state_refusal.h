// A state file with a value its unit cannot take is refused before anything
// is applied: the Super Famicom's tests patch a record of a real state and
// look.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/state.h"
#include "platform/host.h"
#include "tests/support/test_support.h"

namespace sfc_states {

// The offset of the data of the record with this tag in a state file (0:
// none has it).
inline size_t RecordData(const std::vector<uint8_t>& file, const char* tag) {
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const size_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<size_t>(file[at + 7]) << 24;
    if (std::memcmp(file.data() + at, tag, 4) == 0) return at + 8;
    at += 8 + size;
  }
  return 0;
}

// The image's state file as it stands is refused with what the unit of the
// record `tag` cannot take: the load fails, says so in colour 12 with the
// record and the reason (and in a box), and never "State loaded.".
inline void ExpectStateRefused(const std::string& image, const char* tag, const char* reason) {
  SCOPED_TRACE(std::string(tag) + ": " + reason);
  testing_support::BoxCapture boxes;
  testing_support::LogCapture log;
  EXPECT_FALSE(State_LoadFile(image));
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_FALSE(log.Contains("State loaded."));
  const std::string line =
      "State file not loaded, record \"" + std::string(tag) + "\": " + reason + ": " + State_FileName(image);
  bool red = false;
  for (const auto& l : log.Lines()) red = red || (l.first == 12 && l.second == line);
  EXPECT_TRUE(red) << line;
}

// Bytes written into a record at an offset.
struct TEdit {
  size_t At;
  std::vector<uint8_t> Bytes;
};

// The same for the state file `file` with the edits made in its record
// `tag`; the file is written back as it was.
inline void ExpectRecordRefused(const std::string& image, const std::vector<uint8_t>& file, const char* tag,
                                const std::vector<TEdit>& edits, const char* reason) {
  const size_t at = RecordData(file, tag);
  ASSERT_NE(at, 0u) << tag;
  std::vector<uint8_t> bad = file;
  for (const TEdit& e : edits) std::copy(e.Bytes.begin(), e.Bytes.end(), bad.begin() + static_cast<long>(at + e.At));
  testing_support::WriteFile(State_FileName(image), bad);
  ExpectStateRefused(image, tag, reason);
  testing_support::WriteFile(State_FileName(image), file);
}
inline void ExpectRecordRefused(const std::string& image, const std::vector<uint8_t>& file, const char* tag,
                                size_t offset, const std::vector<uint8_t>& bytes, const char* reason) {
  ExpectRecordRefused(image, file, tag, {{offset, bytes}}, reason);
}

}  // namespace sfc_states
