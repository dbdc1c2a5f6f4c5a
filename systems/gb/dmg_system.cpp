// The Game Boy machine record: the per-system loader, the machine attach,
// one frame for the frame loop and the header report.
#include "frame/machine.h"
#include "frame/sched.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_apu.h"
#include "systems/gb/dmg_cart.h"
#include "systems/gb/dmg_header.h"

namespace {

bool Load() {
  CurrentSystem = sysDMG;
  GamePak_SetPowerOfTwoSpan();
  DMG_Header_Copy(ImageBase);
  GamePak_SetBatteryFile(".sav");
  DMG_AttachCartridge();
  return true;
}

void Attach() { Chip_Attach(DMGMachine); }

int32_t RunFrame(int16_t* samples, int32_t count) {
  DMG_PollJoypad();
  CycleBudget = DMG_APU_ClocksForSamples(count);
  Sched_Run();
  return DMG_APU_ReadSamples(samples, count);
}

void PrintHeader() {
  GamePak_BeginReport(DMG_HostAddress(0x130), 0x130, 32);
  GamePak_LogField("      Game Title: ", DMG_Header_TitleText);
  GamePak_LogField("  Cartridge Type: ", DMG_Header_CartTypeText);
  GamePak_LogField("        ROM Size: ", DMG_Header_ROMSizeText);
  GamePak_LogField("        RAM Size: ", DMG_Header_RAMSizeText);
  GamePak_LogField("Destination Code: ", DMG_Header_DestinationText);
  GamePak_LogField("        Licensee: ", DMG_Header_LicenseeText);
  GamePak_LogField("     ROM Version: ", DMG_Header_VersionText);
  GamePak_LogField("Complement Check: ", DMG_Header_ComplementCheckText);
  GamePak_LogField("       Check Sum: ", DMG_Header_CheckSumText);
  GamePak_LogEmptyLine();
}

}  // namespace

constinit const TMachineRecord DMGMachineRecord = {
    .System = sysDMG,
    .Name = "Game Boy",
    .Init = DMG_Init,
    .Load = Load,
    .Attach = Attach,
    .RunFrame = RunFrame,
    .PrintHeader = PrintHeader,
    .Pads = PADS_DMG,
    .SymbolSection = 2,
    .TraceSlots = {&DMG_TraceHook, nullptr},
    .FrameWidth = 160,
    .FrameHeight = 144,
};
