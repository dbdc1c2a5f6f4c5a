// IPS patches: applied to the image as read, before any header is skipped.
#pragma once

#include <cstdint>
#include <string>

// What a patch writes to: Bytes stands for the image's first Count bytes
// (the whole ROM arena, or the window of first bytes the loader checks
// before it reads the file; Count never above the arena's size). A record
// that would reach past the arena is skipped, whatever the window; of any
// other, the bytes inside the window are written and the rest dropped.
// HighestWrite: one past the highest image offset a record that was not
// skipped covers (0 for none), inside the window or beyond it.
struct TIPSTarget {
  uint8_t* Bytes = nullptr;
  uint32_t Count = 0;
  uint32_t HighestWrite = 0;
};

// Applies the patch to target. True when the file exists and begins with
// "PATCH" (records are applied up to "EOF" or the end of the file; a record
// cut short by the end of the file ends the patch).
bool IPS_ApplyTo(const std::string& patchName, TIPSTarget& target);
// The same on the image at the start of the ROM arena.
bool IPS_Apply(const std::string& patchName);
// One past the highest arena offset the last IPS_Apply wrote (0 for none).
extern uint32_t IPSHighestWrite;
