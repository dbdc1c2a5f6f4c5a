#include "systems/agb/agb.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/video.h"
#include <cstring>
#include "cpu/processor.h"
#include "frame/machine.h"
#include "systems/agb/agb_cpu.h"
#include "systems/agb/agb_header.h"

constinit TChipRecord AGBMachine = Chip_Record("AGB-EMU", AGB_AttachMachine);
constinit TChipRecord AGBPPUChip = Chip_Record("AGB-PPU", AGB_PPU_PowerOn);
constinit TChipRecord AGBAPUChip = Chip_Record("AGB-APU");

void AGB_BIOSRead(uint32_t address) { DataBus = PageWindow[address & (kAGBBIOSSize - 1)]; }
void AGB_ExternalRAMRead(uint32_t address) { DataBus = WorkRAM[address & (kAGBExternalRAMSize - 1)]; }

uint8_t AGB_ReadByte(uint32_t address) {
  DataBus = 0;
  ReadHandlers[address >> 24](address);
  return DataBus;
}

uint32_t AGB_ReadWord(uint32_t address) {
  uint32_t word = 0;
  for (uint32_t i = 0; i < 4; i++) word |= static_cast<uint32_t>(AGB_ReadByte(address + i)) << (8 * i);
  return word;
}

namespace {

void ExternalRAMAttach() {
  Common_ZeroBytes(WorkRAM, kAGBExternalRAMSize);
  Common_LoadFile(Common_DataFile("agb/wram.bin"), kAGBExternalRAMSize, WorkRAM);
  ReadHandlers[2] = AGB_ExternalRAMRead;
  WriteHandlers[2] = Bus_NoWrite;
}

}  // namespace

void AGB_AttachMachine() {
  Chip_Attach(AGBCPUChip);
  ExternalRAMAttach();
  Chip_Attach(AGBPPUChip);
  Chip_Attach(AGBAPUChip);
}

void AGB_PPU_PowerOn() { Video_SetFrameSize(480, 320); }

void AGB_MapMemory() {
  Common_ZeroBytes(PageWindow, kAGBBIOSSize);
  Common_LoadFile(Common_DataFile("gba/boot.rom"), kAGBBIOSSize, PageWindow);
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
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
