#include "frame/chip.h"

#include <cstring>

#include "frame/common.h"

TChipRecord* ChipList = nullptr;

void Chip_NoHook() {}

bool Chip_IsAttached(const TChipRecord& chip) {
  for (TChipRecord* c = ChipList; c; c = c->Next)
    if (c == &chip) return true;
  return false;
}

bool Chip_IsAttachedByName(const char* name) {
  for (TChipRecord* c = ChipList; c; c = c->Next)
    if (std::strncmp(c->Name, name, sizeof(c->Name)) == 0) return true;
  return false;
}

void Chip_Attach(TChipRecord& chip) {
  if (!Chip_IsAttached(chip)) {
    chip.Next = ChipList;
    ChipList = &chip;
  }
  chip.Attach();
  chip.Reset();
}

namespace {
// Reverses a chain in place and returns its new head, so the list can be
// walked oldest first without allocating.
TChipRecord* Reverse(TChipRecord* head) {
  TChipRecord* prev = nullptr;
  while (head) {
    TChipRecord* next = head->Next;
    head->Next = prev;
    prev = head;
    head = next;
  }
  return prev;
}
}  // namespace

void Chip_DetachAll() {
  TChipRecord* oldest = Reverse(ChipList);
  ChipList = nullptr;
  // The chain now runs oldest first; a Detach hook sees an empty list.
  for (TChipRecord* c = oldest; c;) {
    TChipRecord* next = c->Next;
    c->Detach();
    c = next;
  }
}

void Chip_ResetAll() {
  // Collect the hooks first so that a Reset hook may attach further modules.
  TChipHook hooks[512];
  int n = 0;
  for (TChipRecord* c = ChipList; c && n < 512; c = c->Next) hooks[n++] = c->Reset;
  while (n > 0) hooks[--n]();
}

TChipRecord* Chip_ActiveList() { return ChipList; }
