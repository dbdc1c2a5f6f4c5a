// IPS patches: applied to the image as read, before any header is skipped.
#pragma once

#include <string>

// Applies the patch to the image at the start of the ROM arena. True when
// the file exists and begins with "PATCH" (records are applied up to "EOF"
// or the end of the file; a record that would reach past the arena is
// skipped; a record cut short by the end of the file ends the patch).
bool IPS_Apply(const std::string& patchName);
// One past the highest arena offset the last IPS_Apply wrote (0 for none).
extern uint32_t IPSHighestWrite;
