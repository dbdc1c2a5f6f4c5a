// Watching a processor that may wait in a loop of two instructions (the
// second 3 bytes after the first) whose passes read nothing that can
// change for a while. The processor's whole record is kept at the end of
// a pass; when the next pass ends with the same record, every further
// pass would repeat it exactly, and the caller may move over them. The
// S-CPU's HVBJOY polling (sfc_cpu.cpp) and the SPC700's wait on a port
// (sfc_apu.cpp) use it, at the ends of instructions while a hint, raised
// by the reads such a loop makes, is up.
#pragma once

#include <cstdint>
#include <cstring>

template <class TCore>
struct TLoopWatch {
  bool Armed = false;
  uint32_t PC = 0;  // the recorded loop's first instruction
  TCore Core;

  // At the end of an instruction, the processor fetching at pc next: true
  // when it stands at the start of a loop (the recorded one, or one that
  // atLoop finds at pc). Elsewhere the record is dropped, unless pc is the
  // recorded loop's second instruction, and the hint falls unless pc is a
  // loop's second instruction at all (atLoop finds one at before, pc's
  // address 3 bytes back).
  template <class TAtLoop>
  bool AtStart(uint32_t pc, uint32_t before, TAtLoop atLoop, bool& hint) {
    if (Armed && pc == PC + 3) return false;
    if ((Armed && pc == PC) || atLoop(pc)) return true;
    Armed = false;
    if (!atLoop(before)) hint = false;
    return false;
  }
  // Whether the processor's record is the one kept at the last pass's end.
  bool Repeats(const TCore& c) const { return Armed && std::memcmp(&Core, &c, sizeof(TCore)) == 0; }
  void Record(uint32_t pc, const TCore& c) {
    Armed = true;
    PC = pc;
    std::memcpy(&Core, &c, sizeof(TCore));
  }
};
