/*
 * Emulates the clock's CMOS behind index port $70 and data port $71. The index's low six bits pick
 * a byte, and two tables built at compile time give each byte its read and write routine, so the
 * status registers clear, set or ignore bits while the rest act plainly. The CMOS is loaded from
 * the data file at attach and written to the per-user folder at shutdown; reset trims status B and
 * C.
 */
#include "systems/ibmpc/ibm_rtc.h"

#include <array>
#include <cerrno>

#include "frame/common.h"
#include "frame/folders.h"
#include "frame/log.h"
#include "frame/state.h"
#include "platform/host.h"
#include "systems/ibmpc/ibm_bus.h"

TIBMRTC IBMRTC;
constinit TChipRecord IBMRTCChip = Chip_Record("IBM-RTC", IBM_RTC_Init, IBM_RTC_Shutdown, IBM_RTC_Reset);

namespace {

constexpr const char* kCMOSFile = "ibm/rtc.bin";

TStateBlock block;
using TCMOSRead = uint8_t (*)(uint8_t& reg);
using TCMOSWrite = void (*)(uint8_t& reg, uint8_t value);

uint8_t ReadPlain(uint8_t& reg) { return reg; }
// Status C: the flags, then cleared.
uint8_t ReadStatusC(uint8_t& reg) {
  // Only the high nibble is returned, but the whole register is cleared, so a second read gives 0.
  const uint8_t v = reg & 0xF0;
  reg = 0;
  return v;
}
// Status D: bit 7 as it stands, then set (the battery is good from then on).
uint8_t ReadStatusD(uint8_t& reg) {
  const uint8_t v = reg & 0x80;
  // The first read can give 0; every later one gives $80.
  reg |= 0x80;
  return v;
}
void WritePlain(uint8_t& reg, uint8_t value) { reg = value; }
// Seconds and status A keep their bit 7.
void WriteLow7(uint8_t& reg, uint8_t value) { reg = static_cast<uint8_t>((reg & 0x80) | (value & 0x7F)); }
void WriteNone(uint8_t&, uint8_t) {}

constexpr std::array<TCMOSRead, kIBMCMOSSize> BuildReads() {
  std::array<TCMOSRead, kIBMCMOSSize> t{};
  for (auto& e : t) e = ReadPlain;
  t[IBM_RTC_STATUS_C] = ReadStatusC;
  t[IBM_RTC_STATUS_D] = ReadStatusD;
  return t;
}
constexpr std::array<TCMOSWrite, kIBMCMOSSize> BuildWrites() {
  std::array<TCMOSWrite, kIBMCMOSSize> t{};
  for (auto& e : t) e = WritePlain;
  t[IBM_RTC_SECONDS] = t[IBM_RTC_STATUS_A] = WriteLow7;
  // Writes to status C and D are dropped.
  t[IBM_RTC_STATUS_C] = t[IBM_RTC_STATUS_D] = WriteNone;
  return t;
}
constexpr std::array<TCMOSRead, kIBMCMOSSize> kReads = BuildReads();
constexpr std::array<TCMOSWrite, kIBMCMOSSize> kWrites = BuildWrites();

void WriteIndex(uint16_t, uint8_t value) { IBMRTC.Index = value; }
uint8_t ReadData(uint16_t) {
  // Index bits 7-6 are ignored, so index $8A reaches byte $0A.
  const int r = IBMRTC.Index & 0x3F;
  return kReads[r](IBMRTC.CMOS[r]);
}
void WriteData(uint16_t, uint8_t value) {
  const int r = IBMRTC.Index & 0x3F;
  kWrites[r](IBMRTC.CMOS[r], value);
}

// ---- the CMOS file: every access to it is here ----

void LoadCMOSFile() {
  const std::string name = Common_DataFile(kCMOSFile);
  uint8_t bytes[kIBMCMOSSize] = {};
  size_t got = 0;
  switch (Host_ReadFile(name, bytes, kIBMCMOSSize, got)) {
    case HOST_READ_MISSING:
      return;  // a fresh CMOS, all zero; the file is made at detach
    case HOST_READ_FAILED:
      Host_ReportFileFailure(HOST_FILE_READ, "Unable to read CMOS file", name);
      return;
    default:
      // A short file is still taken: the bytes read are copied and the rest stay zero from the
      // buffer's initializer.
      Common_MoveBytes(IBMRTC.CMOS, bytes, kIBMCMOSSize);
      if (got < kIBMCMOSSize) Log_FileError("CMOS file shorter than 64 bytes, the rest is zero: ", name);
      return;
  }
}

void SaveCMOSFile() {
  const std::string name = IBM_RTC_SaveName();
  if (name.empty()) {
    // No per-user folder to write in.
    Host_NoteFileError(ENOENT);
    Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write CMOS file", kCMOSFile);
    return;
  }
  // The ibm subfolder is made first so the atomic write has a folder to go into.
  Host_CreateFolder(UserFolder + "ibm");
  if (!Host_WriteFileAtomic(name, IBMRTC.CMOS, kIBMCMOSSize))
    Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write CMOS file", name);
}

}  // namespace

// An empty name means no user folder; SaveCMOSFile checks for it before writing.
std::string IBM_RTC_SaveName() { return UserFolder.empty() ? std::string() : UserFolder + kCMOSFile; }

void IBM_RTC_Init() {
  IBMRTC = TIBMRTC{};
  // Loading after the record is cleared means a missing file leaves all zeros.
  LoadCMOSFile();
  IBM_SetPortWrite(0x70, WriteIndex);
  IBM_SetPortWrite(0x71, WriteData);
  IBM_SetPortRead(0x71, ReadData);
  State_InitBlock(block, "RTC1", &IBMRTC, sizeof(IBMRTC));
  State_RegisterBlock(block);
}

void IBM_RTC_Shutdown() { SaveCMOSFile(); }

void IBM_RTC_Reset() {
  // Status B keeps bit 7 and bits 2-0; status C keeps only its low nibble, dropping the
  // high-nibble flags.
  IBMRTC.CMOS[IBM_RTC_STATUS_B] &= 0x87;
  IBMRTC.CMOS[IBM_RTC_STATUS_C] &= 0x0F;
}
