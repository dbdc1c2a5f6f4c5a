// The Game Boy machine record: the per-system loader, the machine attach,
// one frame for the frame loop, the header report, the processor as the
// debugger sees it and the test programs' two ways of reporting.
#include <string>

#include "cpu/processor.h"
#include "frame/machine.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_apu.h"
#include "systems/gb/dmg_cart.h"
#include "systems/gb/dmg_cpu.h"
#include "systems/gb/dmg_header.h"
#include "systems/gb/dmg_ppu.h"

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

// A frame a stop ended early reads no sound out: its samples stay in the
// buffer, and the call that ends the frame (its budget the clocks still
// missing) reads the frame's samples whole.
int32_t RunFrame(int16_t* samples, int32_t count) {
  DMG_PollJoypad();
  Sched_SetSoundFrameBudget(DMG_APU_ClocksForSamples(count));
  Sched_Run();
  if (DMG_APU_ClocksForSamples(count) > 0) return 0;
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


// ---- the processor as the debugger sees it ----

void Registers(TCPURegisters& out) { DMG_CPU_GetRegisters(out.RSM83); }

// The picture unit's line (and dot) as the debugger's stop at a line reads it.
void Beam(int32_t& line, int32_t& dot) {
  line = DMGPPU.LY;
  dot = 0;
}

bool BeamHasLine(int32_t line) { return line >= 0 && line <= 153; }

uint32_t OpcodeAddress() { return DMGCPU.PC; }

// The processor's event has already taken this cycle's sound clock, so the
// scheduler stops after it.
void EndRun() {
  DMG_CPU_SyncRun();
  CycleBudget = 0;
}

// ---- how test programs report ----

// The status protocol at $A000 in the cartridge RAM itself (read even while
// the program has switched its RAM off), or serial text: every byte in SB
// when $81 is written to SC; "Passed" gives status 0, "Failed" status 1.
std::string SerialText;
TBusHandler SerialWrite = nullptr;
uint32_t ResetRequests = 0;
uint8_t LastStatus = 0;

void WatchSerial(uint32_t address) {
  if (DataBus == 0x81) SerialText.push_back(static_cast<char>(DMGIO.SB));
  SerialWrite(address);
}

void WatchReport(bool) {
  SerialText.clear();
  ResetRequests = 0;
  LastStatus = 0;
  SerialWrite = DMGHighWriteHandlers[0xFF02 & 0x1FF];
  DMGHighWriteHandlers[0xFF02 & 0x1FF] = WatchSerial;
}

bool ReadReport(TTestReport& report) {
  uint32_t size = SRAMSize > 0 ? static_cast<uint32_t>(SRAMSize) : 0;
  if (size > kSRAMBufferSize) size = kSRAMBufferSize;
  if (size >= 4 && TestReport_Signed(SRAMBuffer)) {
    // The battery RAM is read as it stands, so a request counts when the
    // status is seen turning to $81.
    if (SRAMBuffer[0] == 0x81 && LastStatus != 0x81) ResetRequests++;
    LastStatus = SRAMBuffer[0];
    report.Status = SRAMBuffer[0];
    report.ResetRequests = ResetRequests;
    report.Text = TestReport_Text(SRAMBuffer, size);
    return true;
  }
  report.Text = SerialText;
  const bool passed = SerialText.find("Passed") != std::string::npos;
  if (!passed && SerialText.find("Failed") == std::string::npos) return false;
  report.Status = passed ? 0 : 1;
  return true;
}

}  // namespace

// The Game Boy's header gives no serial.
void Info_DMGVersionText(TShortStr&) {}

constinit const TMachineRecord DMGMachineRecord = {
    .System = sysDMG,
    .Name = "Game Boy",
    .Init = DMG_Init,
    .Names = {{"*.gb", SELECT_BY_KIND}, {"*.gbc", SELECT_BY_KIND}},
    .LogoTest = DMG_Header_LogoOK,
    .LogoSelector = SELECT_DMG,
    .Load = Load,
    .Attach = Attach,
    .RunFrame = RunFrame,
    .PrintHeader = PrintHeader,
    .FrameWidth = 160,
    .FrameHeight = 144,
    .Pads = PADS_DMG,
    .Format = "DMG",
    .VersionText = Info_DMGVersionText,
    .SymbolSection = 2,
    .Processors = {{
        .Kind = PROCESSOR_SM83,
        .Slot = &DMG_TraceHook,
        .Registers = Registers,
        .Beam = Beam,
        .BeamHasLine = BeamHasLine,
        .OpcodeAddress = OpcodeAddress,
        .EndRun = EndRun,
        .Step = DMG_CPU_StepInstruction,
    }},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
    .WatchReport = WatchReport,
    .ReadReport = ReadReport,
};
