/*
 * Registers the Game Boy Advance machine. Load copies the header from image offset 0xA0, names the
 * battery file ".sav" and maps memory, loading the 16 KB boot ROM into PageWindow and sending bus
 * region 0 reads to AGB_BIOSRead. Attach attaches AGBMachine, whose routine installs the debugger
 * read hook and a 480x320 frame. PrintAGBHeader logs title, version and maker code.
 */
#include "systems/agb/agb.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/video.h"
#include <cstring>
#include "cpu/processor.h"
#include "frame/machine.h"
#include "systems/agb/agb_header.h"

constinit TChipRecord AGBMachine = Chip_Record("AGB-EMU", AGB_AttachMachine);

namespace {

// The address's top byte selects the region's read handler.
void AGB_DebugRead(uint32_t address) { ReadHandlers[(address >> 24) & 0xFF](address); }
}  // namespace

// The 0x3FFF mask wraps every address into the 16 KB boot ROM.
void AGB_BIOSRead(uint32_t address) { DataBus = PageWindow[address & 0x3FFF]; }

void AGB_AttachMachine() {
  DebugReadHook = AGB_DebugRead;
  Video_SetFrameSize(480, 320);
}

void AGB_MapMemory() {
  Common_LoadFile(Common_DataFile("gba/boot.rom"), 16384, PageWindow);
  ReadHandlers[0] = AGB_BIOSRead;
}

namespace {

bool LoadAGB() {
  CurrentSystem = sysAGB;
  std::memcpy(AGBHeader, ImageBase + 0xA0, sizeof(AGBHeader));
  GamePak_SetBatteryFile(".sav");
  AGB_MapMemory();
  return true;
}

void AttachAGB() { Chip_Attach(AGBMachine); }

void PrintAGBHeader() {
  GamePak_BeginReport(CartImage.Data + 0xA0, 0xA0, 32);
  GamePak_LogField("      Game Title: ", AGB_Header_TitleText);
  // Built as "AGB-", the game code, "-" and the version.
  TShortStr version("AGB-");
  TShortStr part;
  AGB_Header_GameCodeText(part);
  Common_PStrAppend(version, part);
  Common_PStrAppendChar(version, '-');
  AGB_Header_VersionText(part);
  Common_PStrAppend(version, part);
  GamePak_LogField("Mask ROM Version: ", version);
  GamePak_LogField("      Maker Code: ", AGB_Header_MakerText);
  GamePak_LogEmptyLine();
}

}  // namespace

// Runs only when the debugger steps it.
constinit const TMachineRecord AGBMachineRecord = {
    .System = sysAGB,
    .Name = "Game Boy Advance",
    .Names = {{"*.gba", SELECT_BY_KIND}},
    .LogoTest = AGB_Header_LogoOK,
    .LogoSelector = SELECT_AGB,
    .Load = LoadAGB,
    .Attach = AttachAGB,
    .PrintHeader = PrintAGBHeader,
    .FrameWidth = 480,
    .FrameHeight = 320,
    .Format = "GBA",
    .Processors = {{.Kind = PROCESSOR_ARM7}},
};
