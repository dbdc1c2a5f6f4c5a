// The Super Famicom machine record and the SPC music player's: the per-system
// loaders of plain and copier images, the machine attach with the NTSC/PAL
// choice, one frame for the frame loop, the header report, the properties
// window's serial and the processors as the debugger sees them.
#include <cstring>

#include "cpu/processor.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/gamedb.h"
#include "frame/header.h"
#include "frame/machine.h"
#include "sfc/chips/seta.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/copier.h"
#include "sfc/pcb.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cartridge.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_header.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_machine.h"
#include "sfc/sfc_smp.h"
#include "sfc/sfc_wram.h"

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
  // Work RAM starts cleared, or from the data file when there is one.
  Common_ZeroBytes(WorkRAM, kSFCWorkRAMSize);
  Common_LoadFile(Common_DataFile("sfc/wram.bin"), kSFCWorkRAMSize, WorkRAM);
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

// A copier image shorter than its 512-byte header is refused; the loader
// reads the other parts of a split image only after this check.
bool Check(const TImageProbe& image) {
  if (image.Kind != KIND_SWC && image.Kind != KIND_GD3) return true;
  return GamePak_HeaderFits(image, "Copier", static_cast<int32_t>(kCopierHeaderSize));
}

bool Load() {
  CurrentSystem = sysSFC;
  if (ImageKind == KIND_SWC || ImageKind == KIND_GD3)
    LoadCopier(ImageKind == KIND_GD3);
  else
    LoadPlain();
  return true;
}

// The DSP boards' firmware, read once per load: the cartridge set-up chose
// the image and the header or the database board attached the DSP.
void ReadDSPFirmware() {
  if (Chip_IsAttached(UPD77C25Chip)) UPD77C25_ReadFirmware();
  if (Chip_IsAttached(SETADSPChip)) SETA_ReadFirmware();
}

void Attach() {
  ReadDSPFirmware();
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

// A frame a stop ended early gives no sound yet: its samples stay in the
// output ring, and the call that ends the frame gives the frame's block.
int32_t RunFrame(int16_t* samples, int32_t count) {
  if (!SFC_RunFrame()) return 0;
  return FinishSound(samples, count);
}

// The picture unit's line and H position.
void Beam(int32_t& line, int32_t& dot) {
  line = SFCVCounter;
  dot = SFCHCounter;
}

bool BeamHasLine(int32_t line) { return line >= 0 && line < SFCLinesPerFrame; }

// The database's region and game code replace the header's (the report
// shows them; the timing stays the loader's), and its board, when the board
// table knows it, sets the memory map up.
void UseDatabase() {
  CurrentBoard = TBoardRecord{};
  if (!GameDBFound) return;
  SFCHeaderCopy.Destination = GameDBRecord.Region;
  if (GameDBRecord.GameCode[0] != 0) std::memcpy(SFCHeaderCopy.GameCode, GameDBRecord.GameCode, 4);
  if (PCB_Find(GameDBRecord.BoardName, GameDBRecord.BoardPrefix, CurrentBoard))
    PCB_Setup(CurrentBoard.Code, GameDBRecord.BoardOption);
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

bool CheckSPC(const TImageProbe& image) { return SPC_FileFits(static_cast<uint32_t>(image.Size)); }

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


// ---- the processors as the debugger sees them ----

void CPURegisters(TCPURegisters& out) { SFC_CPU_GetRegisters(out.R65816); }

// Called after the opcode fetch, PC still on the opcode.
uint32_t CPUOpcodeAddress() { return (static_cast<uint32_t>(SFCCPU.R.PB) << 16) | SFCCPU.R.PC; }

void CPUStep() { SFC_CPU_StepInstruction(); }

void SMPRegisters(TCPURegisters& out) { SFC_SMP_GetRegisters(out.RSPC700); }

// The sound processor's memory without the side effects of its own read (a
// timer counter read by a trace line would be cleared).
uint8_t SMPRead(uint32_t address) { return SFC_SMP_PeekByte(static_cast<uint16_t>(address)); }

// The console's second processor and the SPC player's only one.
constexpr TMachineProcessor kSMP = {
    .Kind = PROCESSOR_SPC700,
    .Slot = &SMP_TraceHook,
    .Registers = SMPRegisters,
    .Read = SMPRead,
};

// The SPC player's sound processor steps with its DSP, one whole
// instruction at a time.
void SMPStep() {
  for (int i = 0; i < 0x100000; i++) {
    SFC_APU_Step();
    if (SFC_SMP_AtInstructionStart()) return;
  }
}
constexpr TMachineProcessor kSMPStepped = {
    .Kind = PROCESSOR_SPC700,
    .Slot = &SMP_TraceHook,
    .Registers = SMPRegisters,
    .Read = SMPRead,
    .Step = SMPStep,
};

}  // namespace

// The serial from the internal header: region, game code (two or four
// characters), version.
void Info_SFCVersionText(TShortStr& out) {
  TShortStr code;
  Header_GameCode(code, SFCHeaderCopy.GameCode);
  if ((code.Len == 2 || code.Len == 4) && SFCHeaderCopy.Destination < 18) {
    SFCHeader_GetRegionText(out);
    Common_PStrAppendChar(out, '-');
    Common_PStrAppend(out, code);
    Common_PStrAppendChar(out, '-');
    Common_PStrAppendDecimal(out, SFCHeaderCopy.Version);
  }
}

constinit const TMachineRecord SFCMachineRecord = {
    .System = sysSFC,
    .Name = "Super Famicom",
    .Init = SFC_Init,
    .Names = {{"*.sfc", SELECT_BY_KIND},
              {"*.smc", SELECT_BY_KIND},
              {"*.swc", SELECT_BY_KIND},
              {"*.fig", SELECT_BY_KIND},
              {"*.ufo", SELECT_BY_KIND},
              {"*.058", SELECT_BY_KIND},
              {"*.078", SELECT_BY_KIND},
              {"*.1", SELECT_BY_KIND},
              {"sf*", SELECT_BY_KIND}},
    .Kinds = (1 << KIND_PLAIN) | (1 << KIND_SWC) | (1 << KIND_GD3),
    .Check = Check,
    .Load = Load,
    .Attach = Attach,
    .RunFrame = RunFrame,
    .UseDatabase = UseDatabase,
    .PrintHeader = PrintHeader,
    .FrameWidth = 512,
    .FrameHeight = 480,
    .Pads = PADS_SFC,
    .Format = "SFC",
    .VersionText = Info_SFCVersionText,
    .CopierTransfer = true,
    .SymbolSection = 3,
    .Processors = {{
                       .Kind = PROCESSOR_65816,
                       .Slot = &SFC_TraceHook,
                       .Registers = CPURegisters,
                       .Beam = Beam,
                       .BeamHasLine = BeamHasLine,
                       .OpcodeAddress = CPUOpcodeAddress,
                       .EndRun = SFC_EndRun,
                       .StopArmed = &SFCRunStoppable,
                       .Sync = SFC_CPU_SyncInstruction,
                       .Step = CPUStep,
                   },
                   kSMP},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_SSMP | DEBUG_PAGE_SPPU | DEBUG_PAGE_5A22 | DEBUG_PAGE_BUS,
    .InterruptVectors = true,
    .LogicPeriod = 4 * kSFCClockTicks,  // four master clocks
};
constinit const TMachineRecord SPCMachineRecord = {
    .System = sysSPC,
    .Name = "SPC music file",
    .Init = SFC_Init,
    .Names = {{"*.spc", SELECT_SPC}},
    .Check = CheckSPC,
    .Load = LoadSPC,
    .Attach = AttachSPC,
    .RunFrame = RunSPCFrame,
    .Format = "SPC",
    .Processors = {kSMPStepped},
    .DebugPages = DEBUG_PAGE_SSMP | DEBUG_PAGE_BUS,
};
