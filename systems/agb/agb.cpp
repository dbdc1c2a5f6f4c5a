#include "systems/agb/agb.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "shell/video.h"

TChipRecord AGBMachine;

namespace {
struct AGBInit {
  AGBInit() { Chip_Setup(AGBMachine, "AGB-EMU", AGB_AttachMachine); }
};
AGBInit agbInit;

void AGB_DebugRead(uint32_t address) { ReadHandlers[(address >> 24) & 0xFF](address); }
}  // namespace

void AGB_BIOSRead(uint32_t address) { DataBus = PageWindow[address & 0x3FFF]; }

void AGB_AttachMachine() {
  DebugReadHook = AGB_DebugRead;
  Video_SetFrameSize(480, 320);
}

void AGB_MapMemory() {
  Common_LoadFile(Common_DataFile("gba/boot.rom"), 16384, PageWindow);
  ReadHandlers[0] = AGB_BIOSRead;
}
