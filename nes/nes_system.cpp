// The NES machine record: its image loaders as the loader calls them, the
// machine attach with the NTSC/PAL choice, one frame for the frame loop and
// the header report.
#include <cstring>

#include "frame/common.h"
#include "frame/folders.h"
#include "frame/log.h"
#include "frame/machine.h"
#include "frame/ports.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "nes/nes.h"

TChipRecord NESMachineSlot;

namespace {

// The NES loaders refuse an image whose header announces more than the
// file holds.
bool LoadINES() {
  if (!GamePak_HeaderPresent("iNES", 16)) return false;
  std::memcpy(INESHeader.Bytes, ImageBase, sizeof(INESHeader.Bytes));
  GamePak_SkipHeader(16);
  Common_ZeroBytes(SRAMBuffer, kSRAMBufferSize);
  GamePak_SetBatteryFile(".sav");
  if (!NES_LoadINES()) return false;
  PALMode = INESHeader.Bytes[9] == 1;
  return true;
}

bool LoadNINA() {
  if (!GamePak_HeaderPresent("NINA", 56)) return false;
  std::memcpy(NINAHeader.Bytes, ImageBase + 8, sizeof(NINAHeader.Bytes));
  GamePak_SkipHeader(56);
  GamePak_SetBatteryFile(".sav");
  Common_ZeroBytes(SRAMBuffer, kSRAMBufferSize);
  if (!NES_LoadNINA()) return false;
  PALMode = Region_IsPAL(NINAHeader.Bytes[41] & 0x0F);
  return true;
}

bool LoadFDS() {
  FDSFile.Name = ImageName;
  if (!DisksFolder.empty()) FDSFile.Name = DisksFolder + Common_FileNameOnly(ImageName);
  if (!NES_LoadFDS()) return false;
  PALMode = false;
  return true;
}

bool Load() {
  CurrentSystem = sysNES;
  if (ImageSelector == SELECT_FDS) return LoadFDS();
  return ImageKind == KIND_NINA ? LoadNINA() : LoadINES();
}

void Attach() {
  NESMachineSlot = PALMode ? NESMachinePAL : NESMachineNTSC;
  Chip_Attach(NESMachineSlot);
  Common_LoadFile(Common_DataFile("nes/keyboard.bin"), sizeof(KeyboardTable), KeyboardTable);
}

int32_t RunFrame(int16_t* samples, int32_t count) {
  CycleBudget = NES_APU_ClocksForSamples(count);
  Sched_Run();
  return NES_APU_ReadSamples(samples, count);
}

void ReportNINA() {
  GamePak_BeginReport(NINAHeader.Bytes, 0, 48,
                      "------------------- External Header -------------------");
  GamePak_LogField("      Game Title: ", NINA_Header_TitleText);
  GamePak_LogField("  Cartridge Type: ", NINA_Header_CartTypeText);
  GamePak_LogField("        ROM Size: ", NINA_Header_ROMSizeText);
  GamePak_LogField("        RAM Size: ", NINA_Header_RAMSizeText);
  GamePak_LogField("    VRAM Control: ", NINA_Header_VRAMControlText);
  TShortStr standard;
  GamePak_VideoStandardText(NINAHeader.Bytes[41] & 0x0F, standard);
  GamePak_LogField("  Video Standard: ", standard);
  GamePak_LogField("    Manufacturer: ", NINA_Header_ManufacturerText);
  if (NINAHeader.Bytes[42] == '3') {
    TShortStr text;
    NINA_Header_MaskROMVersionText(text, 0);
    Common_PStrAppendPChar(text, " PRG");
    GamePak_LogField("Mask ROM Version: ", text);
    if (NINAHeader.Bytes[39] > 15) {
      NINA_Header_MaskROMVersionText(text, 4);
      Common_PStrAppendPChar(text, " CHR");
      GamePak_LogField("Mask ROM Version: ", text);
    }
  }
  GamePak_LogField("       Check Sum: ", NINA_Header_CheckSumText);
  GamePak_LogEmptyLine();
}

void PrintHeader() {
  if (ImageSelector == SELECT_FDS) return;
  if (ImageKind == KIND_NINA)
    ReportNINA();
  else if (INESMapperNumber < 0)
    Log_ColourLine(12, "Mapper not supported!");
}

}  // namespace

constinit const TMachineRecord NESMachineRecord = {
    .System = sysNES,
    .Name = "NES / Famicom",
    .Init = NES_Init,
    .Load = Load,
    .Attach = Attach,
    .RunFrame = RunFrame,
    .PrintHeader = PrintHeader,
    .Pads = PADS_NES,
    .SymbolSection = 1,
    .TraceSlots = {&NES_TraceHook, nullptr},
    .FrameWidth = 256,
    .FrameHeight = 240,
};
