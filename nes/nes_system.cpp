// The NES machine record: its image loaders as the loader calls them, the
// machine attach with the NTSC/PAL choice, one frame for the frame loop, the
// header report, the disk keys, the properties window's serial, the
// processor as the debugger sees it and the test programs' status protocol.
#include <cstring>

#include "cpu/processor.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/folders.h"
#include "frame/gamedb.h"
#include "frame/header.h"
#include "frame/log.h"
#include "frame/machine.h"
#include "frame/ports.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "nes/nes.h"

TChipRecord NESMachineSlot;

namespace {

// What the loaders refuse, asked before the running machine is ended and
// again before Load: an image shorter than its header or than the ROM its
// header announces, a disk image without the disk-system BIOS.
bool Check(const TImageProbe& image) {
  if (image.Selector == SELECT_FDS) return NES_DiskBIOSPresent();
  if (image.Kind == KIND_NINA)
    return GamePak_HeaderFits(image, "NINA", 56) &&
           NES_NINAFits(image.Bytes + 8, static_cast<uint64_t>(image.Size - 56), Rom_BytesFrom(ImageBase + 56));
  return GamePak_HeaderFits(image, "iNES", 16) &&
         NES_INESFits(image.Bytes, static_cast<uint64_t>(image.Size - 16));
}

// The image has passed Check.
bool LoadINES() {
  std::memcpy(INESHeader.Bytes, ImageBase, sizeof(INESHeader.Bytes));
  GamePak_SkipHeader(16);
  Common_ZeroBytes(SRAMBuffer, kSRAMBufferSize);
  GamePak_SetBatteryFile(".sav");
  if (!NES_LoadINES()) return false;
  PALMode = INESHeader.Bytes[9] == 1;
  return true;
}

bool LoadNINA() {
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

// A frame a stop ended early reads no sound out: its samples stay in the
// buffer, and the call that ends the frame (its budget the cycles still
// missing) reads the frame's samples whole.
int32_t RunFrame(int16_t* samples, int32_t count) {
  Sched_SetSoundFrameBudget(NES_APU_ClocksForSamples(count));
  Sched_Run();
  if (NES_APU_ClocksForSamples(count) > 0) return 0;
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

// Delay of a disk-side change by the keys 1-4, in scheduler ticks.
constexpr int32_t kDiskInsertDelay = 32163120;

bool HasDiskDrive() { return Chip_IsAttachedByName("NES-FDS"); }
void InsertDisk(int32_t side) { NES_FDS_InsertDisk(side, kDiskInsertDelay); }

// ---- the processor as the debugger sees it ----

void Registers(TCPURegisters& out) { NES_CPU_GetRegisters(out.R6502); }

void Beam(int32_t& line, int32_t& dot) {
  line = NESPPULine;
  dot = static_cast<int32_t>(NESPPUDot);
}

// The pre-render line counts as -1 from its frame start on.
bool BeamHasLine(int32_t line) { return line >= -1 && line <= NESPPULastLine; }

uint32_t OpcodeAddress() { return NESCPU.PC; }

// The sound unit takes this cycle's clock after the step, so the budget runs
// out at the end of this scheduler event.
void EndRun() { CycleBudget = 1; }

// One whole instruction: from an opcode fetch on to the next one.
void Step() {
  BusCycle = 0;
  NES_CPU_SyncInstruction();
}

// ---- the status protocol of test programs at $6000 ----

// Every write to $6000-$7FFF is recorded in a copy (and still handed to the
// board), so the status is seen even while the board keeps its RAM
// disabled; a board without anything there gets the copy as its RAM when
// asked. Each write of $81 to the status byte is a request for Reset.
uint8_t ReportRAM[0x2000];
TBusHandler BoardWrite[0x20];
uint32_t ResetRequests = 0;

void Note(uint32_t address) {
  ReportRAM[address & 0x1FFF] = DataBus;
  if ((address & 0x1FFF) == 0 && DataBus == 0x81) ResetRequests++;
}
void ReportRead(uint32_t address) { DataBus = ReportRAM[address & 0x1FFF]; }
void ReportWrite(uint32_t address) { Note(address); }
void RecordingWrite(uint32_t address) {
  Note(address);
  BoardWrite[(address >> 8) & 0x1F](address);
}

void WatchReport(bool provideRAM) {
  std::memset(ReportRAM, 0, sizeof(ReportRAM));
  ResetRequests = 0;
  const bool unmapped = ReadHandlers[0x60] == Bus_DefaultRead;
  for (uint32_t page = 0x60; page <= 0x7F; page++) {
    BoardWrite[page & 0x1F] = WriteHandlers[page];
    if (unmapped && provideRAM) {
      ReadHandlers[page] = ReportRead;
      WriteHandlers[page] = ReportWrite;
    } else {
      WriteHandlers[page] = RecordingWrite;
    }
  }
}

bool ReadReport(TTestReport& report) {
  if (!TestReport_Signed(ReportRAM)) return false;
  report.Status = ReportRAM[0];
  report.ResetRequests = ResetRequests;
  report.Text = TestReport_Text(ReportRAM, sizeof(ReportRAM));
  return true;
}

// ---- the properties window ----

// Serial prefixes of the database's region codes.
const char* RegionPrefix(uint8_t region) {
  switch (region) {
    case 0: return "HVC";
    case 1: return "NES";
    case 2: return "PAL";
    case 3: return "SCN";
    case 4: return "SWE";
    case 6: return "FRA";
    case 7: return "HOL";
    case 8: return "ESP";
    case 9: return "FRG";
    case 10: return "ITA";
    case 11: return "HKG";
    case 13: return "KOR";
    case 15: return "CAN";
    case 17: return "AUS";
    case 128: return "CAP";
    case 129: return "KSC";
    case 130: return "BAP";
    case 131: return "TJC";
    case 132: return "ANG";
    case 133: return "SHI";
    case 134: return "NBF";
    case 135: return "DFC";
    case 136: return "GAT";
    case 137: return "VFR";
    case 138: return "MAM";
    case 139: return "CDS";
    case 140: return "PNF";
    case 141: return "TCF";
    case 142: return "IGS";
    case 143: return "TFC";
    case 144: return "HSP";
    case 145: return "KKS";
    case 146: return "NMK";
    case 147: return "ESF";
    case 148: return "HFC";
    case 149: return "TEC";
    case 150: return "KDS";
    case 151: return "HAL";
    case 152: return "TDF";
    default: return nullptr;
  }
}

}  // namespace

// The serial from the game database: region prefix, game code, revision.
void Info_NESVersionText(TShortStr& out) {
  if (!GameDBFound) return;
  const char* prefix = RegionPrefix(GameDBRecord.Region);
  if (!prefix) return;
  TShortStr code;
  Header_GameCode(code, GameDBRecord.GameCode);
  out = TShortStr(prefix);
  Common_PStrAppendChar(out, '-');
  Common_PStrAppend(out, code);
  Common_PStrAppendChar(out, '-');
  Common_PStrAppendDecimal(out, GameDBRecord.Revision);
}

constinit const TMachineRecord NESMachineRecord = {
    .System = sysNES,
    .Name = "NES / Famicom",
    .Init = NES_Init,
    .Names = {{"*.fds", SELECT_FDS}, {"*.nes", SELECT_BY_KIND}},
    .Kinds = (1 << KIND_INES) | (1 << KIND_NINA),
    .Check = Check,
    .Load = Load,
    .Attach = Attach,
    .RunFrame = RunFrame,
    .PrintHeader = PrintHeader,
    .FrameWidth = 256,
    .FrameHeight = 240,
    .Pads = PADS_NES,
    .HasDiskDrive = HasDiskDrive,
    .InsertDisk = InsertDisk,
    .Format = "NES",
    .VersionText = Info_NESVersionText,
    .SymbolSection = 1,
    .Processors = {{
        .Kind = PROCESSOR_2A03,
        .Slot = &NES_TraceHook,
        .Registers = Registers,
        .Beam = Beam,
        .BeamHasLine = BeamHasLine,
        .OpcodeAddress = OpcodeAddress,
        .EndRun = EndRun,
        .Sync = NES_CPU_SyncInstruction,
        .Step = Step,
    }},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_PPU | DEBUG_PAGE_BUS,
    .WatchReport = WatchReport,
    .ReadReport = ReadReport,
};
