// The single-step runner: runs the public single-step vector files of any
// processor (<testroms>/<cpu>/singlestep-v1/*.json and the like), one
// instruction per case on a flat test bus, and compares registers, memory,
// port traffic, the cycle count and the bus accesses cycle by cycle.
//
// A processor takes part through one TProcessor row: how its registers are
// loaded from a case, how one instruction is run, which registers it
// reports, and how the vector's bus list reads as accesses. What the core
// knowingly does differently from the chip the vectors were recorded on is a
// table of TDeviation rows, each with its reason: which fields of which files
// (and, with a filter, which cases) are exempt, or the value the core gives
// instead, which is then compared as strictly as the vector's.
//
// Usage, in a test file of the core:
//
//   const singlestep::TProcessor kZ80 = {.Name = "Z80", .Folder = "z80/singlestep-v1", ...};
//   class Z80SingleStep : public singlestep::GroupTest {};
//   TEST_P(Z80SingleStep, MatchesVectors) { singlestep::RunGroup({&kZ80}, GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(OpcodeRows, Z80SingleStep,
//                            ::testing::ValuesIn(singlestep::HexRows({"", "cb "})),
//                            singlestep::GroupName);
//
// A missing vector folder skips the test, or fails it where the shared test
// programs are required (MORVANE_REQUIRE_TESTROMS=1, CI).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/json_lite.h"

namespace singlestep {

// ---- the flat test bus ----

enum TAccessKind : uint8_t {
  ACCESS_NONE = 0,  // an internal cycle: nothing on the bus
  ACCESS_READ = 1,
  ACCESS_WRITE = 2,
  ACCESS_PORT_READ = 3,
  ACCESS_PORT_WRITE = 4,
};
const char* AccessKindName(uint8_t kind);

// One bus access, as the core made it or as the vector lists it.
struct TAccess {
  int32_t Cycle;     // the cycle of the instruction it falls in, from 0
  uint8_t Kind;      // ACCESS_...
  uint32_t Address;  // memory address or port
  int64_t Value;     // -1: not known (the vector leaves the byte out)
};

// One entry of a case's port list: what an IN answers and an OUT must write.
struct TPortAccess {
  uint32_t Port;
  uint8_t Value;
  bool Read;
};

// Memory without devices and a log of every access. Cores reach it from
// their own bus routines (plain function pointers, so the bus is one object
// for the running case). The core's adapter sets Cycle before each cycle it
// runs; every access is logged at that cycle.
struct TFlatBus {
  std::vector<uint8_t> Mem;
  uint32_t AddressMask = 0xFFFF;
  int32_t Cycle = 0;
  std::vector<TAccess> Log;
  // The case's port list, and the port accesses the core made.
  std::vector<TPortAccess> Ports;
  std::vector<TPortAccess> PortLog;

  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t value);
  // An IN answers the value of the case's next "r" entry (in order), $FF when
  // the list holds none; an OUT is recorded.
  uint8_t PortRead(uint32_t port);
  void PortWrite(uint32_t port, uint8_t value);
  // Memory as it stands, without a log entry.
  uint8_t Peek(uint32_t address) const { return Mem[address & AddressMask]; }
  void Poke(uint32_t address, uint8_t value);

  // Memory of size bytes (a power of two), all zero, and empty logs. Only
  // the bytes written since the last call are cleared again.
  void Reset(uint32_t size);

 private:
  std::vector<uint32_t> touched_;
  size_t nextPortRead_ = 0;
};
extern TFlatBus Bus;

// ---- cases, deviations and processors ----

// What a deviation's filter, a replacement value and the core's adapter see
// of the case being run.
struct TCaseView {
  const jsonlite::Value& Case;
  const jsonlite::Value& Initial;
  const jsonlite::Value& Final;
  const std::string& File;  // the vector file's name without ".json"
  int32_t Cycles = 0;       // cycles the core ran (set once it has run)

  // The value of a field of the initial or final state (the processor's
  // register object inside it, when it names one): -1 when absent.
  int64_t InitialField(const char* name) const;
  int64_t FinalField(const char* name) const;
  // A byte of the initial memory (0 where the case lists none).
  uint8_t InitialByte(uint32_t address) const;
  const char* RegisterObject = nullptr;
};

// A known difference. Fields, separated by blanks, are register names or:
//   "ram"     the memory the case lists after the instruction, and that no
//             other byte was written;
//   "stores"  the address and value of write accesses in the bus comparison;
//   "loads"   the address and value of read accesses in the bus comparison;
//   "bus"     the kind of each access (the core reads where the vector's
//             chip idles, or the reverse);
//   "cycles"  the cycle count and that the instruction ended;
//   "timing"  the cycle of each access (BUS_IN_ORDER_TIMED);
//   "ports"   the port traffic (and the values of port accesses on the bus).
struct TDeviation {
  const char* Files;   // file-name patterns without ".json", joined by '|'; "*" every file
  const char* Fields;
  const char* Reason;
  // The bits of the fields left out of the comparison (registers only; the
  // other bits are still compared). Every bit by default.
  uint64_t Bits = ~uint64_t{0};
  // Only the cases this accepts (nullptr: every case of the files).
  bool (*When)(const TCaseView& c) = nullptr;
  // The value the core gives for the (one) field named, compared in place of
  // the vector's (nullptr: the field is exempt as Bits says).
  int64_t (*Instead)(const TCaseView& c) = nullptr;
};

struct TRegister {
  const char* Name;  // as the vector files name it
  int64_t Value;
};

enum TBusCompare : uint8_t {
  // Cycle by cycle: the access of each cycle (kind, address, value).
  BUS_PER_CYCLE,
  // The accesses in order, whatever cycles they fall in.
  BUS_IN_ORDER,
  // The accesses in order, and the cycle each falls in (field "timing").
  BUS_IN_ORDER_TIMED,
  BUS_NOT_COMPARED,
};

struct TProcessor {
  const char* Name;    // shown with each failure ("6502 decimal")
  const char* Folder;  // below the shared test programs folder
  uint32_t MemorySize = 0x10000;
  // The object of the case's states that holds the registers (nullptr: the
  // state itself), and whether a final state lists only what changed (the
  // others are then expected as they were).
  const char* RegisterObject = nullptr;
  bool FinalListsChangesOnly = false;
  // The case's registers into the core (memory and ports are already set).
  void (*Load)(const TCaseView& c);
  // Runs one instruction, at most limit cycles; returns the cycles run and
  // whether the instruction ended within them.
  int32_t (*Run)(int32_t limit, bool& ended);
  // The core's registers after the instruction.
  void (*Registers)(std::vector<TRegister>& out);
  // The vector's bus list as accesses; returns the cycles it lists.
  int32_t (*ExpectedBus)(const TCaseView& c, std::vector<TAccess>& out);
  TBusCompare BusCompare = BUS_PER_CYCLE;
  // A cycle without an access on the core's side stands for whatever the
  // vector's chip did in it (the core idles where the chip makes a dummy
  // access).
  bool IdleMatchesAnyAccess = false;
  const TDeviation* Deviations = nullptr;
  size_t DeviationCount = 0;
  // Only the cases this accepts are run on this processor (nullptr: all).
  bool (*RunsCase)(const TCaseView& c) = nullptr;
  // The expected value of a register where the default (the final state's
  // field) does not serve; false: use the default.
  bool (*Expected)(const TCaseView& c, const char* name, int64_t& want) = nullptr;
};

// Deviations of a fixed table, for TProcessor's two fields.
template <size_t N>
constexpr size_t Count(const TDeviation (&)[N]) {
  return N;
}

// ---- groups of files, one test each ----

struct TGroup {
  std::string Name;
  std::vector<std::string> Files;  // names without ".json"
};
void PrintTo(const TGroup& group, std::ostream* out);

// Sixteen files a group: for each prefix the files prefix + "00" .. "0f"
// ("row0x"), prefix + "10" .. "1f" ("row1x") and so on, the group named
// after the prefix's words ("cb " -> "cb_row0x"; words that are not letters
// or digits, such as "__", are left out of the name). Files hasFile rejects
// are left out, and a group left without files is not made.
std::vector<TGroup> HexRows(std::initializer_list<const char*> prefixes,
                            bool (*hasFile)(const std::string& name) = nullptr);
std::string GroupName(const ::testing::TestParamInfo<TGroup>& info);

class GroupTest : public ::testing::TestWithParam<TGroup> {};

// Runs every case of the group's files on each processor in turn (all share
// the files of the first one's folder); a file's first failures are reported
// with the case's name and what differed, then the file's failure count.
void RunGroup(std::initializer_list<const TProcessor*> processors, const TGroup& group);

// Runs one case on a processor: "" when it matches, else what differed.
std::string RunCase(const TProcessor& p, const jsonlite::Value& testCase, const std::string& file);

}  // namespace singlestep
