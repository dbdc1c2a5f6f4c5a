// The per-system loaders, the machine attach and the header report of the
// image loader.
#include <cstring>

#include "debugger/console.h"
#include "debugger/symbols.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/folders.h"
#include "frame/gamepak.h"
#include "frame/log.h"
#include "frame/sfc_cartridge.h"
#include "frame/sram.h"
#include "nes/nes.h"
#include "sega/smd/smd.h"
#include "sega/sms/sms.h"
#include "sfc/copier.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"
#include "sfc/sfc_machine.h"
#include "shell/input.h"
#include "systems/agb/agb.h"
#include "systems/agb/agb_header.h"
#include "systems/apple2/apple2.h"
#include "systems/c64/c64.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_cart.h"
#include "systems/gb/dmg_header.h"
#include "systems/ibmpc/ibmpc.h"
#include "systems/pce/pce.h"
#include "systems/vcs/vcs.h"

// Each slot holds a copy of the NTSC or PAL machine record. GamePak_AttachMachine writes the slot
// before attaching it, and the slot, not the source record, is what gets attached.
TChipRecord NESMachineSlot;
TChipRecord SFCMachineSlot;

void GamePak_SetPowerOfTwoSpan() {
  // A non-positive ImageSize is treated as 0. For example, a 1572864-byte image gives Size 2097152
  // and Mask 0x1FFFFF, so cartridge addresses ANDed with Mask wrap within the span.
  CartImage.Size = Rom_NextPow2(static_cast<uint32_t>(ImageSize > 0 ? ImageSize : 0));
  CartImage.Mask = CartImage.Size - 1;
}

namespace {
// The battery RAM file takes the image's name with its extension changed to ext.
void SetBatteryFile(const char* ext) { RAMFile.Name = Common_ChangeExt(ImageName, ext); }

// ---- loaders by ImageSelector ----

void LoadAGB() {
  CurrentSystem = sysAGB;
  // The header block starts 0xA0 bytes into the image. It is copied before the memory is mapped.
  std::memcpy(AGBHeader, ImageBase + 0xA0, sizeof(AGBHeader));
  SetBatteryFile(".sav");
  AGB_MapMemory();
}

void LoadC64(bool cartridge) {
  CurrentSystem = sysC64;
  C64_MapMemory();
  // cartridge is true for ".crt" and false for ".d64". The cartridge is read only after the C64
  // memory map is in place.
  if (cartridge) C64_LoadCRT();
  Sym_Activate(4);
}

void LoadDMG() {
  CurrentSystem = sysDMG;
  // The span is set before the header copy and cartridge attach so that CartImage.Size and Mask
  // are valid when the cartridge is attached.
  GamePak_SetPowerOfTwoSpan();
  DMG_Header_Copy(ImageBase);
  SetBatteryFile(".sav");
  DMG_AttachCartridge();
  Sym_Activate(2);
}

bool LoadFDS() {
  CurrentSystem = sysNES;
  FDSFile.Name = ImageName;
  // The disk file defaults to the image's own path. When the Disks folder exists, the file name
  // alone is placed inside that folder instead.
  if (!DisksFolder.empty()) FDSFile.Name = DisksFolder + Common_FileNameOnly(ImageName);
  if (!NES_LoadFDS()) return false;
  // PALMode is forced off, and Sym_Activate runs, only when the FDS load succeeds. On failure
  // CurrentSystem remains sysNES.
  PALMode = false;
  Sym_Activate(1);
  return true;
}

// ---- loaders by ImageKind ----

// A file too short to hold its own header is refused as such, naming the
// file (the header's fields would otherwise come from the arena's fill).
bool HeaderPresent(const char* what, int32_t headerBytes) {
  // For example, a 10-byte iNES file logs "iNES image refused: "name" is too short: 10 bytes, its
  // header needs 16." in colour 12 and returns false before CurrentSystem changes.
  if (ImageSize >= headerBytes) return true;
  TShortStr line(what);
  Common_PStrAppendPChar(line, " image refused: \"");
  Common_PStrAppend(line, Common_FileNameOnly(ImageName));
  Common_PStrAppendPChar(line, "\" is too short: ");
  Common_PStrAppendDecimal(line, ImageSize);
  Common_PStrAppendPChar(line, " bytes, its header needs ");
  Common_PStrAppendDecimal(line, headerBytes);
  Common_PStrAppendPChar(line, ".");
  Log_ColourLine(12, line);
  return false;
}

// The NES loaders refuse an image whose header announces more than the
// file holds.
bool LoadINES() {
  if (!HeaderPresent("iNES", 16)) return false;
  CurrentSystem = sysNES;
  // The header bytes are taken from ImageBase before GamePak_SkipHeader advances CartImage.Data
  // past the 16 header bytes.
  std::memcpy(INESHeader.Bytes, ImageBase, sizeof(INESHeader.Bytes));
  GamePak_SkipHeader(16);
  Common_ZeroBytes(SRAMBuffer, kSRAMBufferSize);
  SetBatteryFile(".sav");
  if (!NES_LoadINES()) return false;
  // Header byte 9 must equal exactly 1 to select PAL; any other value gives NTSC.
  PALMode = INESHeader.Bytes[9] == 1;
  Sym_Activate(1);
  return true;
}

bool LoadNINA() {
  if (!HeaderPresent("NINA", 56)) return false;
  CurrentSystem = sysNES;
  // The header fields are copied from byte 8 of the file, and the whole 56 bytes, including those
  // first 8, are skipped.
  std::memcpy(NINAHeader.Bytes, ImageBase + 8, sizeof(NINAHeader.Bytes));
  GamePak_SkipHeader(56);
  SetBatteryFile(".sav");
  Common_ZeroBytes(SRAMBuffer, kSRAMBufferSize);
  if (!NES_LoadNINA()) return false;
  // The region sits in the low nibble of header byte 41 and is judged by the same rule as the
  // other systems' destination codes.
  PALMode = Region_IsPAL(NINAHeader.Bytes[41] & 0x0F);
  Sym_Activate(1);
  return true;
}

void LoadPlainSFC() {
  CurrentSystem = sysSFC;
  // Skips 512 bytes exactly when bit 9 of the size is set. For example, 1049088 (1 MiB + 512)
  // skips 512, while 1048576 skips nothing.
  GamePak_SkipHeader(static_cast<uint32_t>(ImageSize) & 0x200);
  SFC_ClearIOTables();
  // The internal header is located in the data after the skip, so the offset is relative to
  // CartImage.Data.
  HeaderOffset = SFCHeader_Locate(CartImage.Data);
  SFCHeader_Load(CartImage.Data + HeaderOffset);
  SFC_SetupCartridge();
  // Fills the 0x20000-byte work RAM from a data file, not with zeros.
  Common_LoadFile(Common_DataFile("sfc/wram.bin"), 0x20000, WorkRAM);
  PALMode = Region_IsPAL(SFCHeaderCopy.Destination);
  Sym_Activate(3);
}

void LoadCopierSFC(bool gameDoctor) {
  CurrentSystem = sysSFC;
  // The parts must be loaded before the header map or chip attach, which work on the joined image.
  if (gameDoctor)
    GamePak_LoadGameDoctorParts();
  else
    GamePak_LoadBlockHeaderParts();
  SFC_ClearIOTables();
  SetBatteryFile(gameDoctor ? ".b01" : ".bbd");
  Common_ZeroBytes(WorkRAM, kWorkRAMSize);
  if (gameDoctor) {
    GamePak_SetPowerOfTwoSpan();
    Copier_ApplyHeaderMap(GD3Header);
  } else {
    Chip_Attach(MagicomChip);
  }
  // The header is read through the CPU address 0x00FFB0. This must come after the header map or
  // Magicom attach has set up the address mapping.
  SFCHeader_Load(SFC_HostAddress(0x00FFB0));
  PALMode = Region_IsPAL(SFCHeaderCopy.Destination);
  Sym_Activate(3);
}

// ---- header report ----

void LogEmptyLine() {
  TShortStr crlf;
  Common_PStrAppendCRLF(crlf);
  Log_Text(crlf);
}

void LogField(const char* label, const TShortStr& value) {
  TShortStr line(label);
  Common_PStrAppend(line, value);
  Log_Line(line);
}

using TTextProc = void (*)(TShortStr&);

// Formats the value by calling text into a fresh string, then logs it after the label.
void LogField(const char* label, TTextProc text) {
  TShortStr value;
  text(value);
  LogField(label, value);
}

constexpr const char* kInternalHeaderTitle = "------------------- Internal Header -------------------";

// Blank line, hex dump, blank line, then the title line in colour 15; the
// caller adds the field lines and ends the report with LogEmptyLine.
void BeginReport(const uint8_t* data, uint32_t base, uint32_t count,
                 const char* title = kInternalHeaderTitle) {
  LogEmptyLine();
  // Dumps count bytes as 16-byte rows, so count must be a multiple of 16 for the last row to stay
  // inside the shown range.
  for (uint32_t row = 0; row < count; row += 16) {
    TShortStr line;
    GamePak_DumpRow(data, base, row, line);
    Log_Line(line);
  }
  LogEmptyLine();
  Log_ColourLine(15, title);
}

void ReportSFC() {
  // 48 bytes starting at 0xFFB0 cover 0xFFB0-0xFFDF, read through the current mapping.
  BeginReport(SFC_HostAddress(0x00FFB0), 0xFFB0, 48);
  LogField("      Game Title: ", SFCHeader_GetTitle);
  LogField("        Map Mode: ", SFCHeader_GetMapModeText);
  LogField("  Cartridge Type: ", SFCHeader_GetTypeText);
  LogField("        ROM Size: ", SFCHeader_GetROMSizeText);
  LogField("        RAM Size: ", SFCHeader_GetRAMSizeText);
  LogField("Destination Code: ", SFCHeader_GetRegionText);
  LogField("        Licensee: ", SFCHeader_GetMakerText);
  LogField("     ROM Version: ", SFCHeader_GetVersionText);
  LogField("Complement Check: ", SFCHeader_GetComplementText);
  LogField("       Check Sum: ", SFCHeader_GetChecksumText);
  LogEmptyLine();
}

void ReportDMG() {
  // 32 bytes covering 0x130-0x14F.
  BeginReport(DMG_HostAddress(0x130), 0x130, 32);
  LogField("      Game Title: ", DMG_Header_TitleText);
  LogField("  Cartridge Type: ", DMG_Header_CartTypeText);
  LogField("        ROM Size: ", DMG_Header_ROMSizeText);
  LogField("        RAM Size: ", DMG_Header_RAMSizeText);
  LogField("Destination Code: ", DMG_Header_DestinationText);
  LogField("        Licensee: ", DMG_Header_LicenseeText);
  LogField("     ROM Version: ", DMG_Header_VersionText);
  LogField("Complement Check: ", DMG_Header_ComplementCheckText);
  LogField("       Check Sum: ", DMG_Header_CheckSumText);
  LogEmptyLine();
}

void ReportAGB() {
  BeginReport(CartImage.Data + 0xA0, 0xA0, 32);
  LogField("      Game Title: ", AGB_Header_TitleText);
  // Builds "AGB-" + game code + "-" + version, with part reused for both pieces.
  TShortStr version("AGB-");
  TShortStr part;
  AGB_Header_GameCodeText(part);
  Common_PStrAppend(version, part);
  Common_PStrAppendChar(version, '-');
  AGB_Header_VersionText(part);
  Common_PStrAppend(version, part);
  LogField("Mask ROM Version: ", version);
  LogField("      Maker Code: ", AGB_Header_MakerText);
  LogEmptyLine();
}

void ReportNINA() {
  // These rows are labelled from 0 because the copied header has no address in the machine.
  BeginReport(NINAHeader.Bytes, 0, 48, "------------------- External Header -------------------");
  LogField("      Game Title: ", NINA_Header_TitleText);
  LogField("  Cartridge Type: ", NINA_Header_CartTypeText);
  LogField("        ROM Size: ", NINA_Header_ROMSizeText);
  LogField("        RAM Size: ", NINA_Header_RAMSizeText);
  LogField("    VRAM Control: ", NINA_Header_VRAMControlText);
  TShortStr standard;
  GamePak_VideoStandardText(NINAHeader.Bytes[41] & 0x0F, standard);
  LogField("  Video Standard: ", standard);
  LogField("    Manufacturer: ", NINA_Header_ManufacturerText);
  // The mask ROM version lines appear only when byte 42 is '3'. The CHR line is added only when
  // byte 39 is above 15.
  if (NINAHeader.Bytes[42] == '3') {
    TShortStr text;
    NINA_Header_MaskROMVersionText(text, 0);
    Common_PStrAppendPChar(text, " PRG");
    LogField("Mask ROM Version: ", text);
    if (NINAHeader.Bytes[39] > 15) {
      NINA_Header_MaskROMVersionText(text, 4);
      Common_PStrAppendPChar(text, " CHR");
      LogField("Mask ROM Version: ", text);
    }
  }
  LogField("       Check Sum: ", NINA_Header_CheckSumText);
  LogEmptyLine();
}
}  // namespace

// For example, regions 2 and 11 are PAL, 12 is NTSC, and 17 is PAL again. It is used for the NINA
// region nibble and the SFC destination code.
bool Region_IsPAL(uint8_t region) { return (region >= 2 && region <= 11) || region == 17; }

void GamePak_VideoStandardText(uint8_t region, TShortStr& out) {
  out = TShortStr(Region_IsPAL(region) ? "PAL" : "NTSC");
}

bool GamePak_RunSystemLoader() {
  // The extension-based selector is tried first. SELECT_BY_KIND, or any value not listed, falls
  // through to ImageKind.
  switch (ImageSelector) {
    case SELECT_AGB: LoadAGB(); return true;
    case SELECT_D64: LoadC64(false); return true;
    case SELECT_DMG: LoadDMG(); return true;
    case SELECT_CRT: LoadC64(true); return true;
    case SELECT_FDS: return LoadFDS();
    // NDS and SPC set only CurrentSystem here: they have no loader, span or battery file.
    case SELECT_NDS: CurrentSystem = sysNDS; return true;
    case SELECT_SMD:
      CurrentSystem = sysSMD;
      GamePak_SetPowerOfTwoSpan();
      SetBatteryFile(".sav");
      SMD_MapMemory();
      return true;
    case SELECT_SMS:
      CurrentSystem = sysSMS;
      GamePak_SetPowerOfTwoSpan();
      SetBatteryFile(".sav");
      SMS_AttachCartridge();
      return true;
    case SELECT_SPC: CurrentSystem = sysSPC; return true;
    case SELECT_PCE:
      CurrentSystem = sysPCE;
      GamePak_SetPowerOfTwoSpan();
      PCE_MapMemory();
      return true;
    case SELECT_VCS:
      CurrentSystem = sysVCS;
      GamePak_SetPowerOfTwoSpan();
      VCS_MapMemory();
      return true;
    case SELECT_APL:
      CurrentSystem = sysAPL;
      GamePak_SetPowerOfTwoSpan();
      APL_MapMemory();
      return true;
    case SELECT_IBM:
      CurrentSystem = sys286;
      IBM_MapMemory();
      return true;
    default: break;
  }
  // A kind not listed here, including KIND_PLAIN, loads as a plain Super Famicom image, which
  // always succeeds.
  switch (ImageKind) {
    case KIND_INES: return LoadINES();
    case KIND_NINA: return LoadNINA();
    case KIND_SWC:
      // Both copier kinds check for a full copier header before loading, because LoadCopierSFC
      // itself cannot refuse.
      if (!HeaderPresent("Copier", static_cast<int32_t>(kCopierHeaderSize))) return false;
      LoadCopierSFC(false);
      return true;
    case KIND_GD3:
      if (!HeaderPresent("Copier", static_cast<int32_t>(kCopierHeaderSize))) return false;
      LoadCopierSFC(true);
      return true;
    default: LoadPlainSFC(); return true;
  }
}

void GamePak_AttachMachine() {
  // VideoFormat 2 (Auto) leaves PALMode as the system loader set it; 0 and 1 override it.
  if (VideoFormat == 0) PALMode = false;
  if (VideoFormat == 1) PALMode = true;
  switch (CurrentSystem) {
    case sysNES:
      // The chosen record is copied into the slot before the slot is attached.
      NESMachineSlot = PALMode ? NESMachinePAL : NESMachineNTSC;
      Chip_Attach(NESMachineSlot);
      Common_LoadFile(Common_DataFile("nes/keyboard.bin"), sizeof(KeyboardTable), KeyboardTable);
      break;
    case sysSFC:
      SFCMachineSlot = PALMode ? SFCMachinePAL : SFCMachineNTSC;
      Chip_Attach(SFCMachineSlot);
      // The CD-ROM chip and the B-bus stubs are attached after the machine.
      Chip_Attach(SFCCDROMChip);
      SFC_InstallBBusStubs();
      break;
    case sysDMG: Chip_Attach(DMGMachine); break;
    case sysAGB: Chip_Attach(AGBMachine); break;
    case sysC64: Chip_Attach(C64Machine); break;
    case sysSMS:
      Chip_Attach(SMSMachine);
      // The PAL switch is applied only after the SMS machine is attached.
      if (PALMode) SMS_SetPAL();
      break;
    case sysSMD: Chip_Attach(SMDMachine); break;
    case sysVCS: Chip_Attach(VCSMachine); break;
    case sysPCE: Chip_Attach(PCEMachine); break;
    case sysAPL: Chip_Attach(APLMachine); break;
    case sys286: Chip_Attach(IBMMachine); break;
    case sysSPC: Chip_Attach(SPCPlayerChip); break;
    default: break;
  }
}

void GamePak_DumpRow(const uint8_t* data, uint32_t base, uint32_t rowOffset, TShortStr& out) {
  // Produces the address, a colon, the 16 bytes in hex each preceded by a space, two spaces, then
  // the bytes as text. For example, base 0xFFB0 with rowOffset 16 is labelled 0xFFC0. All 16 bytes
  // at data + rowOffset are read.
  Common_PStrHex24U(base + rowOffset, out);
  Common_PStrAppendChar(out, ':');
  const uint8_t* row = data + rowOffset;
  for (int i = 0; i < 16; i++) {
    Common_PStrAppendChar(out, ' ');
    Common_PStrAppendHexByteU(out, row[i]);
  }
  Common_PStrAppendPChar(out, "  ");
  for (int i = 0; i < 16; i++)
    Common_PStrAppendChar(out, (row[i] >= 32 && row[i] <= 126) ? static_cast<char>(row[i]) : '.');
}

void GamePak_PrintHeader() {
  // Resets the console colour to 7 before any report line is written.
  ConsoleColour = 7;
  switch (CurrentSystem) {
    case sysNES:
      // FDS images print no header report.
      if (ImageSelector == SELECT_FDS) break;
      if (ImageKind == KIND_NINA) {
        ReportNINA();
      } else if (INESMapperNumber < 0) {
        Log_ColourLine(12, "Mapper not supported!");
      }
      break;
    case sysSFC: ReportSFC(); break;
    case sysDMG: ReportDMG(); break;
    case sysAGB: ReportAGB(); break;
    default: break;
  }
}
