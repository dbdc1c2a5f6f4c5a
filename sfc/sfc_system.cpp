// The Super Famicom machine record and the SPC music player's: the per-system
// loaders of plain and copier images, the machine attach with the NTSC/PAL
// choice, one frame for the frame loop and the header report.
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/machine.h"
#include "sfc/copier.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cartridge.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_header.h"
#include "sfc/sfc_machine.h"

TChipRecord SFCMachineSlot;

namespace {

// Sound-unit steps per frame of an SPC music file.
constexpr int kSPCStepsPerFrame = 17071;

void LoadPlain() {
  GamePak_SkipHeader(static_cast<uint32_t>(ImageSize) & 0x200);
  SFC_ClearIOTables();
  HeaderOffset = SFCHeader_Locate(CartImage.Data);
  SFCHeader_Load(CartImage.Data + HeaderOffset);
  SFC_SetupCartridge();
  Common_LoadFile(Common_DataFile("sfc/wram.bin"), 0x20000, WorkRAM);
  PALMode = Region_IsPAL(SFCHeaderCopy.Destination);
}

// The loader has read every part of a split copier image and skipped the
// copier header.
void LoadCopier(bool gameDoctor) {
  SFC_ClearIOTables();
  GamePak_SetBatteryFile(gameDoctor ? ".b01" : ".bbd");
  Common_ZeroBytes(WorkRAM, kWorkRAMSize);
  if (gameDoctor) {
    GamePak_SetPowerOfTwoSpan();
    Copier_ApplyHeaderMap(GD3Header);
  } else {
    Chip_Attach(MagicomChip);
  }
  SFCHeader_Load(SFC_HostAddress(0x00FFB0));
  PALMode = Region_IsPAL(SFCHeaderCopy.Destination);
}

bool Load() {
  CurrentSystem = sysSFC;
  if (ImageKind == KIND_SWC || ImageKind == KIND_GD3)
    LoadCopier(ImageKind == KIND_GD3);
  else
    LoadPlain();
  return true;
}

void Attach() {
  SFCMachineSlot = PALMode ? SFCMachinePAL : SFCMachineNTSC;
  Chip_Attach(SFCMachineSlot);
  Chip_Attach(SFCCDROMChip);
  SFC_InstallBBusStubs();
}

int32_t FinishSound(int16_t* samples, int32_t count) {
  SFC_DSP_ResampleFrame(samples, count);
  SFC_DSP_ClearOutput();
  return count;
}

int32_t RunFrame(int16_t* samples, int32_t count) {
  SFC_RunFrame();
  return FinishSound(samples, count);
}

void PrintHeader() {
  GamePak_BeginReport(SFC_HostAddress(0x00FFB0), 0xFFB0, 48);
  GamePak_LogField("      Game Title: ", SFCHeader_GetTitle);
  GamePak_LogField("        Map Mode: ", SFCHeader_GetMapModeText);
  GamePak_LogField("  Cartridge Type: ", SFCHeader_GetTypeText);
  GamePak_LogField("        ROM Size: ", SFCHeader_GetROMSizeText);
  GamePak_LogField("        RAM Size: ", SFCHeader_GetRAMSizeText);
  GamePak_LogField("Destination Code: ", SFCHeader_GetRegionText);
  GamePak_LogField("        Licensee: ", SFCHeader_GetMakerText);
  GamePak_LogField("     ROM Version: ", SFCHeader_GetVersionText);
  GamePak_LogField("Complement Check: ", SFCHeader_GetComplementText);
  GamePak_LogField("       Check Sum: ", SFCHeader_GetChecksumText);
  GamePak_LogEmptyLine();
}

bool LoadSPC() {
  if (!SPC_Player_SetFile(ImageBase, static_cast<uint32_t>(ImageSize))) return false;
  CurrentSystem = sysSPC;
  return true;
}

void AttachSPC() { Chip_Attach(SPCPlayerChip); }

int32_t RunSPCFrame(int16_t* samples, int32_t count) {
  for (int i = 0; i < kSPCStepsPerFrame; i++) SFC_APU_Step();
  return FinishSound(samples, count);
}

}  // namespace

constinit const TMachineRecord SFCMachineRecord = {
    .System = sysSFC,
    .Name = "Super Famicom",
    .Init = SFC_Init,
    .Load = Load,
    .Attach = Attach,
    .RunFrame = RunFrame,
    .PrintHeader = PrintHeader,
    .Pads = PADS_SFC,
    .SymbolSection = 3,
    .TraceSlots = {&SFC_TraceHook, &SMP_TraceHook},
    .FrameWidth = 512,
    .FrameHeight = 480,
};
constinit const TMachineRecord SPCMachineRecord = {
    .System = sysSPC,
    .Name = "SPC music file",
    .Init = SFC_Init,
    .Load = LoadSPC,
    .Attach = AttachSPC,
    .RunFrame = RunSPCFrame,
    .TraceSlots = {&SMP_TraceHook, nullptr},
};
