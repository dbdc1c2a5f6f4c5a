// Module registry: every emulated component (chip, board, whole machine)
// joins the running machine through its TChipRecord.
#pragma once

#include <cstdint>

using TChipHook = void (*)();

struct TChipRecord {
  TChipRecord* Next;
  char Name[16];  // ASCII, zero-padded, no terminator when all 16 are used
  TChipHook Attach;
  TChipHook Detach;
  TChipHook Reset;
};

extern TChipRecord* ChipList;  // newest first

void Chip_NoHook();

// A record built at compile time: the name cut to 16 characters and
// zero-padded, missing hooks set to Chip_NoHook. Records are declared
// `constinit TChipRecord X = Chip_Record("NAME", attach, detach, reset);`,
// so they hold their values from program start, before any unit's
// initialization runs.
constexpr TChipRecord Chip_Record(const char* name, TChipHook attach = nullptr,
                                  TChipHook detach = nullptr, TChipHook reset = nullptr) {
  TChipRecord r{nullptr, {}, attach ? attach : Chip_NoHook, detach ? detach : Chip_NoHook,
                reset ? reset : Chip_NoHook};
  for (int i = 0; i < 16 && name[i] != 0; i++) r.Name[i] = name[i];
  return r;
}
// Links the record at the head unless it is already linked, then runs its
// Attach and Reset hooks (both also when it was linked already).
void Chip_Attach(TChipRecord& chip);
// Empties the list, then runs every Detach hook, oldest attach first.
void Chip_DetachAll();
// Runs every Reset hook, oldest attach first.
void Chip_ResetAll();
TChipRecord* Chip_ActiveList();
bool Chip_IsAttached(const TChipRecord& chip);
// True while a record of that name (up to 16 characters) is attached.
bool Chip_IsAttachedByName(const char* name);
