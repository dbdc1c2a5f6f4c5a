// Helpers shared by the tests: a temporary folder that every per-user folder
// points into, a log capture, and file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bench/runner_harness.h"
#include "frame/machine.h"
#include "frame/trace.h"
#include "platform/host.h"
#include "tests/support/testroms.h"

namespace testing_support {

// RUN_ALL_TESTS() for the test programs' main(): a run in which every test
// skipped ends with kAllSkipped, which CTest counts as a skipped test
// (tests/support/test_groups.cmake runs a few tests a process).
constexpr int kAllSkipped = 77;
int RunAllTests();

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

// Answers every message box with OK while it lives and records each box's
// text; the previous box routine is put back on destruction.
class BoxCapture {
 public:
  BoxCapture();
  ~BoxCapture();
  const std::vector<std::string>& Texts() const;
  void Clear();

 private:
  THostMessageBoxProc previous_;
};

// CurrentSystem := system and CurrentMachine := its record, as a load of an
// image of that machine would leave them (nothing is attached).
void SelectMachine(TSystemCode system);

// Runs a machine of the given system with another frame routine while it
// lives: CurrentSystem and CurrentMachine point at a copy of that system's
// record whose RunFrame is frame. Both are put back on destruction.
class MachineFrameOverride {
 public:
  MachineFrameOverride(TSystemCode system, TMachineFrame frame);
  ~MachineFrameOverride();
  // The routine the machine's own record runs.
  TMachineFrame Original() const { return original_; }

 private:
  TMachineRecord record_;
  TMachineFrame original_;
  const TMachineRecord* savedMachine_;
  TSystemCode savedSystem_;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& path);
// The file's lines without their line ends (none when it cannot be read).
std::vector<std::string> ReadLines(const std::string& path);
bool FileExists(const std::string& path);
// Walks a PNG file's chunks checking the signature and every CRC (as test
// expectations); returns the inflated image data (a filter byte and width
// RGB triples per row) and sets width and height from its header.
std::vector<uint8_t> CheckPng(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height);

std::string SourceFolder();

// Loads the image the runner's options name (a failure is a test failure
// with the runner's message) and runs their frames.
TRunnerResult RunImage(const TRunnerOptions& o);

// CRCs of the picture and of the sound block of each of n frames.
struct TFrameCRCs {
  std::vector<uint32_t> Picture, Sound;
};
TFrameCRCs RunFrameCRCs(int n);

// What a machine gives running on from a state: each frame's picture and
// sound CRCs, then its work RAM; and the check that two such runs agree.
struct TRunOn {
  TFrameCRCs Frames;
  std::vector<uint8_t> RAM;
};
void ExpectSameRunOn(const TRunOn& a, const TRunOn& b);

// Where the data of a state file's first record with this tag starts (a
// test failure and 0 when the file has none).
size_t StateRecordData(const std::vector<uint8_t>& file, const char* tag);

// Where two state files first differ: "" when they are equal, else the
// record and the byte in its data ("record \"NPIC\", byte 101924"), or
// where their records stop matching.
std::string StateDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Runs one frame with a routine in the processor's trace slot that ends it
// after the given number of instructions, as a breakpoint's stop would;
// empties the slot after. False when the frame ended first.
bool RunFrameStoppedAfter(TTraceHook& slot, uint32_t instructions);

// Runs a number of scheduler events one at a time, the event list checked
// after each: it must end and hold no event twice (an event queued while it
// still is breaks it, and a later walk of the list may go round for ever).
// False, a failure instead of a hang, as soon as it breaks or runs empty;
// a broken list is emptied, so that nothing after the failure walks it.
bool RunEventsKeepingTheListWhole(uint32_t events);

}  // namespace testing_support
