#include "systems/gb/dmg.h"

#include "frame/bus.h"
#include "frame/video.h"

TChipRecord DMGMachine;

namespace {
struct DMGInit {
  DMGInit() { Chip_Setup(DMGMachine, "DMG-001", DMG_AttachMachine); }
};
DMGInit dmgInit;
}  // namespace

void DMG_AttachMachine() { Video_SetFrameSize(160, 144); }

void DMG_PollJoypad() {}
