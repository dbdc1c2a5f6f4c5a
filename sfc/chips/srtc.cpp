/*
 * Emulates the S-RTC clock through one nibble port at $2800/$2801. Writes feed the command state
 * machine in SRTC_WriteNibble, and reads step SRTC_ReadNibble through a 15-nibble reply prepared
 * from the record chosen by a read command. Four calendar records (record 0 the main clock, 1-3
 * set by commands 1-3) and a seconds/minutes counter live in SRTC. SRTC_Event, set up with
 * kSRTCEventTicks, requeues itself, and every 32768th call advances the time, carrying into the
 * hours of record 0 and of the running records. The record block lives in the clock file (read at
 * attach, written by the save hook) and in the save block "SRTC", loads pass through
 * SRTC_Normalise, and the event's phase travels in "SRTP".
 */
#include "sfc/chips/srtc.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "platform/host_file.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_state.h"

constinit TChipRecord SRTCChip = Chip_Record("S-RTC", SRTC_Attach, SRTC_SaveFile, SRTC_Reset);
TSchedEvent SRTCEvent;
constinit TSRTCState SRTC{};

namespace {

TSRTCState& S = SRTC;

// The clock file holds the packed block from byte 8 on, kSRTCFileSize bytes; the bytes before it
// are never written to or read from the file.
constexpr uint32_t kFileOffset = 8;
uint8_t blockData[kSRTCBlockSize];
uint8_t phaseData[kClockPhaseSize];

void PackState() { State_RunPack(blockData, kSRTCBlockSize, false, SRTC_PackBlock); }

void AfterLoad() {
  State_RunPack(blockData, kSRTCBlockSize, true, SRTC_PackBlock);
  SRTC_Normalise();
}

// The command and read positions step through 18 and 15 places.
const char* Check(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SRTC_PackBlock,
      [] { return S.WritePosition > 17 || S.ReadPosition > 14 ? "port position out of range" : nullptr; }, S);
}

// The phase block keeps the ticks until SRTCEvent falls due, or 0 when it is not pending. The
// check refuses 0 and anything over one period, so only a pending event's phase passes.
void PackPhase() { SFC_PackClockPhase(phaseData, SRTCEvent); }
void AfterLoadPhase() { SFC_RestoreClockPhase(phaseData, SRTCEvent); }
const char* CheckPhase(const uint8_t* data, uint32_t) { return SFC_CheckClockPhase(data, kSRTCEventTicks); }

constinit TStateBlock srtcBlock =
    State_Checked(State_Block("SRTC", blockData, kSRTCBlockSize, AfterLoad, PackState), Check);
constinit TStateBlock phaseBlock =
    State_Checked(State_Block("SRTP", phaseData, kClockPhaseSize, AfterLoadPhase, PackPhase), CheckPhase);

// ---- calendar ----

// A two-digit field is valid when its units are a digit and it is at
// most max.
bool Valid(uint8_t units, uint8_t tens, uint32_t max) { return units < 10 && tens * 10u + units <= max; }

bool LeapYear(const uint8_t* r) {
  // A year ending 00 is a leap year when century + 2 is a multiple of 4, matching DayOfWeek's year
  // 1000 + 100 x century: century 10 (2000) leaps and 9 (1900) does not. Otherwise 10 x tens
  // equals 2 x tens mod 4, so year 96 gives 6 + 2 = 8, a leap year.
  if (r[SRTC_YEAR_UNITS] == 0 && r[SRTC_YEAR_TENS] == 0) return (r[SRTC_CENTURY] + 2) % 4 == 0;
  return (r[SRTC_YEAR_UNITS] + 2 * (r[SRTC_YEAR_TENS] % 2)) % 4 == 0;
}

uint32_t MonthLength(const uint8_t* r) {
  // Entry 0 pads the table so that the month indexes it directly.
  static constexpr uint8_t kDays[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const uint8_t month = r[SRTC_MONTH];
  if (month < 1 || month > 12) return 31;  // never an index outside the table
  return month == 2 && LeapYear(r) ? 29 : kDays[month];
}

uint8_t DayOfWeek(const uint8_t* r) {
  static constexpr uint8_t kMonthOffset[13] = {0, 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const uint32_t month = r[SRTC_MONTH] >= 1 && r[SRTC_MONTH] <= 12 ? r[SRTC_MONTH] : 1;
  uint32_t y = 1000 + 100u * r[SRTC_CENTURY] + 10u * r[SRTC_YEAR_TENS] + r[SRTC_YEAR_UNITS];
  // January and February count in the previous year; the sum is taken mod 7, so the result is 0-6.
  if (month <= 2) y--;
  const uint32_t day = 10u * r[SRTC_DAY_TENS] + r[SRTC_DAY_UNITS];
  return static_cast<uint8_t>((y + y / 4 - y / 100 + y / 400 + kMonthOffset[month] + day) % 7);
}

// The set command's rules: d holds the digits from d[4] (hours units) to
// d[11] (century), as the digit buffer does.
void SetRecord(uint8_t* r, const uint8_t* d) {
  // The fields are set in this order because the day is checked against MonthLength of the year
  // and month just stored. The century is taken as written; an invalid year becomes 01, an invalid
  // month 1, an invalid day 01 and an invalid hour 00. Example: month 2, year 23 and day 29 give
  // 29 > 28, so the day becomes 01.
  r[SRTC_CENTURY] = d[11];
  const bool year = Valid(d[9], d[10], 99);
  r[SRTC_YEAR_UNITS] = year ? d[9] : 1;
  r[SRTC_YEAR_TENS] = year ? d[10] : 0;
  r[SRTC_MONTH] = d[8] >= 1 && d[8] <= 12 ? d[8] : 1;
  const bool day = Valid(d[6], d[7], MonthLength(r));
  r[SRTC_DAY_UNITS] = day ? d[6] : 1;
  r[SRTC_DAY_TENS] = day ? d[7] : 0;
  const bool hours = Valid(d[4], d[5], 23);
  r[SRTC_HOUR_UNITS] = hours ? d[4] : 0;
  r[SRTC_HOUR_TENS] = hours ? d[5] : 0;
  r[SRTC_DAY_OF_WEEK] = DayOfWeek(r);
}

void SetTime(const uint8_t* d) {
  // Digits 0-1 and 2-3 are two fields, each checked against 59; a bad field becomes 00 and the
  // other is kept.
  for (int field = 0; field < 4; field += 2) {
    const bool ok = Valid(d[field], d[field + 1], 59);
    S.Time[field] = ok ? d[field] : 0;
    S.Time[field + 1] = ok ? d[field + 1] : 0;
  }
}

// Two decimal digits + 1.
void Increment(uint8_t& units, uint8_t& tens) {
  if (++units == 10) {
    units = 0;
    tens++;
  }
}

void AdvanceHour(uint8_t* r) {
  Increment(r[SRTC_HOUR_UNITS], r[SRTC_HOUR_TENS]);
  // At 24 the hour becomes 00 and the day of week and day advance. Past the month's length the day
  // becomes 01 and the month advances; month 13 becomes 1 with the year +1, and year tens reaching
  // 10 carry into the century.
  if (10 * r[SRTC_HOUR_TENS] + r[SRTC_HOUR_UNITS] != 24) return;
  r[SRTC_HOUR_UNITS] = r[SRTC_HOUR_TENS] = 0;
  r[SRTC_DAY_OF_WEEK] = static_cast<uint8_t>((r[SRTC_DAY_OF_WEEK] + 1) % 7);
  Increment(r[SRTC_DAY_UNITS], r[SRTC_DAY_TENS]);
  if (10u * r[SRTC_DAY_TENS] + r[SRTC_DAY_UNITS] <= MonthLength(r)) return;
  r[SRTC_DAY_UNITS] = 1;
  r[SRTC_DAY_TENS] = 0;
  if (++r[SRTC_MONTH] != 13) return;
  r[SRTC_MONTH] = 1;
  Increment(r[SRTC_YEAR_UNITS], r[SRTC_YEAR_TENS]);
  if (r[SRTC_YEAR_TENS] == 10) {
    r[SRTC_YEAR_TENS] = 0;
    r[SRTC_CENTURY]++;
  }
}

void TickSecond() {
  // Nothing runs until record 0 is set (SetFlags bit 3). Seconds are Time[0-1] and minutes
  // Time[2-3]. A carry past 59:59 advances record 0's hour, and that of each record n in 1-3 whose
  // SetFlags and RunMask bit n-1 are both set.
  if (!(S.SetFlags & 8)) return;
  uint8_t* t = S.Time;
  if (++t[0] < 10) return;
  t[0] = 0;
  if (++t[1] < 6) return;
  t[1] = 0;
  if (++t[2] < 10) return;
  t[2] = 0;
  if (++t[3] < 6) return;
  t[3] = 0;
  AdvanceHour(S.Records[0]);
  for (int n = 1; n < 4; n++) {
    const uint8_t bit = static_cast<uint8_t>(1 << (n - 1));
    if (S.SetFlags & S.RunMask & bit) AdvanceHour(S.Records[n]);
  }
}

bool RecordSet(int n) { return n == 0 ? (S.SetFlags & 8) : (S.SetFlags & (1 << (n - 1))); }

void Commit() {
  // Command 0 sets record 0 and the time from all 12 digits and marks the record set. Commands 1-3
  // set record n from digits 4-11, but only once record 0 is set; otherwise they are ignored.
  const int n = S.Command & 3;
  if (n == 0) {
    S.SetFlags |= 8;
    SetRecord(S.Records[0], S.Digits);
    SetTime(S.Digits);
  } else if (S.SetFlags & 8) {
    S.SetFlags = static_cast<uint8_t>(S.SetFlags | (1 << (n - 1)));
    SetRecord(S.Records[n], S.Digits);
  }
}

void PrepareRead() {
  const int n = S.ReadSelector & 3;
  if (!RecordSet(n)) {
    // An unset record reads back as digits alternating $A (even places) and $5 (odd places).
    for (int i = 0; i < 14; i++) S.Digits[i] = (i & 1) ? 0x5 : 0xA;
    return;
  }
  for (int i = 0; i < SRTC_RECORD_SIZE; i++) S.Digits[4 + i] = S.Records[n][i];
  // Time digits are reported for record 0 and for running records, and read 0 for the rest; Digits
  // 12 and 13 are left as they were.
  const bool time = n == 0 || (S.RunMask & (1 << (n - 1)));
  for (int i = 0; i < 4; i++) S.Digits[i] = time ? S.Time[i] : 0;
}

// ---- ports ----

void ReadPort(uint32_t address) {
  if (address & 1) return;  // $2801 reads open bus
  const uint8_t nibble = SFCPeeking ? SRTC_PeekNibble() : SRTC_ReadNibble();
  // Only the low nibble is driven; the upper four bits keep the bus value.
  DataBus = static_cast<uint8_t>((DataBus & 0xF0) | (nibble & 0x0F));
}

void WritePort(uint32_t address) {
  // Only $2801 takes writes, and only its low nibble.
  if (address & 1) SRTC_WriteNibble(DataBus & 0x0F);
}

}  // namespace

void SRTC_PackBlock(TStatePack& p) {
  p.Field(S.WritePosition);
  p.Field(S.ReadPosition);
  p.Field(S.TickCounter);
  p.Field(S.SetFlags);
  p.Field(S.RunMask);
  p.Field(S.Command);
  p.Field(S.ReadSelector);
  p.Bytes(S.Time, 4);
  p.Bytes(S.Records, sizeof(S.Records));
  p.Bytes(S.Digits, sizeof(S.Digits));
  p.Zeros(2);
}

void SRTC_Normalise() {
  for (int n = 0; n < 4; n++) {
    if (!RecordSet(n)) continue;
    uint8_t* r = S.Records[n];
    uint8_t d[12] = {};
    // Each set record is passed back through SetRecord, so an out-of-range field from a file or
    // state takes the same default a set command gives; unset records are left alone.
    for (int i = 0; i < 8; i++) d[4 + i] = r[i];
    uint8_t fixed[SRTC_RECORD_SIZE];
    SetRecord(fixed, d);
    // A day of week the game's clock carried stays while the date it
    // belongs to was in range.
    bool same = true;
    for (int i = 0; i < SRTC_DAY_OF_WEEK; i++) same &= fixed[i] == r[i];
    if (same && r[SRTC_DAY_OF_WEEK] < 7) fixed[SRTC_DAY_OF_WEEK] = r[SRTC_DAY_OF_WEEK];
    for (int i = 0; i < SRTC_RECORD_SIZE; i++) r[i] = fixed[i];
  }
  if (RecordSet(0)) {
    uint8_t d[4] = {S.Time[0], S.Time[1], S.Time[2], S.Time[3]};
    SetTime(d);
  }
}

void SRTC_LoadFile() {
  uint8_t block[kSRTCBlockSize];
  // The live state is packed first so that the file's bytes overlay only block bytes 8 on; a
  // missing or unreadable file leaves the state untouched.
  State_RunPack(block, kSRTCBlockSize, false, SRTC_PackBlock);
  if (!SFC_ReadClockFile(block + kFileOffset, kSRTCFileSize)) return;
  State_RunPack(block, kSRTCBlockSize, true, SRTC_PackBlock);
  SRTC_Normalise();
}

void SRTC_SaveFile() {
  uint8_t block[kSRTCBlockSize];
  State_RunPack(block, kSRTCBlockSize, false, SRTC_PackBlock);
  SFC_WriteClockFile(block + kFileOffset, kSRTCFileSize);
}

void SRTC_Attach() {
  // Attach starts from a cleared state, so without a file every record is unset.
  S = TSRTCState{};
  SRTC_LoadFile();
  Sched_CancelEvent(SRTCEvent);
  Sched_SetupEvent(SRTCEvent, "", kSRTCEventTicks, SRTC_Event);
  Sched_AddEvent(SRTCEvent);
  Bus_SetHandlers(0x28, 0x28, ReadPort, WritePort);
  State_RegisterBlock(srtcBlock);
  State_RegisterBlock(phaseBlock);
}

void SRTC_Reset() {
  // A reset only restarts the port sequences; the time and records run on.
  S.WritePosition = 0;
  S.ReadPosition = 0;
}

void SRTC_Event() {
  Sched_InsertEvent(&SRTCEvent);
  // TickCounter is 16 bits and steps by 2, so it returns to 0, and a second passes, on every
  // 32768th event.
  S.TickCounter = static_cast<uint16_t>(S.TickCounter + 2);
  if (S.TickCounter == 0) TickSecond();
}

void SRTC_WriteNibble(uint8_t nibble) {
  S.ReadPosition = 0;
  const uint32_t pos = S.WritePosition;
  uint32_t next = 0;
  // $E opens a command and the next nibble is the command. Command 0 takes 12 digits into Digits
  // 0-11 (positions 2-13), and 1-3 take 8 into Digits 4-11; a $D at position 14 then commits.
  // Commands 4-7 need $D at position 15 to select the record to read, and 8 takes a run mask at
  // 16, applied by $D at 17. Any other command nibble, and every final nibble, returns to position
  // 0.
  if (pos == 0) {
    next = nibble == 0xE ? 1 : 0;
  } else if (pos == 1) {
    S.Command = nibble;
    if (nibble == 0) next = 2;
    else if (nibble <= 3) next = 6;
    else if (nibble <= 7) next = 15;
    else if (nibble == 8) next = 16;
  } else if (pos <= 13) {
    S.Digits[pos - 2] = nibble;
    next = pos + 1;
  } else if (pos == 14) {
    if (nibble == 0xD) Commit();
  } else if (pos == 15) {
    if (nibble == 0xD) S.ReadSelector = S.Command;
  } else if (pos == 16) {
    S.Digits[0] = nibble;
    next = 17;
  } else if (pos == 17) {
    if (nibble == 0xD) S.RunMask = S.Digits[0];
  }
  S.WritePosition = next;
}

uint8_t SRTC_PeekNibble() {
  const uint32_t pos = S.ReadPosition;
  // A peek at position 0 returns $F without preparing the digits.
  return pos >= 1 && pos <= 13 ? S.Digits[pos - 1] & 0xF : 0xF;
}

uint8_t SRTC_ReadNibble() {
  // A read cycle is 15 nibbles: $F while the digits are prepared, Digits 0-12 at positions 1-13,
  // then $F and back to position 0. Any read resets the write position, just as any write resets
  // the read position.
  S.WritePosition = 0;
  const uint32_t pos = S.ReadPosition;
  if (pos == 0) {
    PrepareRead();
    S.ReadPosition = 1;
    return 0xF;
  }
  if (pos <= 13) {
    S.ReadPosition = pos + 1;
    return S.Digits[pos - 1] & 0xF;
  }
  S.ReadPosition = 0;
  return 0xF;
}

// ---- shared by the cartridge clocks ----

bool SFC_ReadClockFile(uint8_t* buffer, size_t size) {
  size_t got = 0;
  switch (Host_ReadFile(RTCFileName, buffer, size, got)) {
    // A missing file is silent and counts as not read; any result other than the two failures
    // counts as read.
    case HOST_READ_MISSING:
      return false;
    case HOST_READ_FAILED:
      Host_ReportFileFailure(HOST_FILE_READ, "Unable to read clock file", RTCFileName);
      return false;
    default:
      return true;
  }
}

void SFC_WriteClockFile(const uint8_t* buffer, size_t size) {
  if (!Common_SaveFile(RTCFileName, size, buffer))
    Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write clock file", RTCFileName);
}

void SFC_PackClockPhase(uint8_t* data, const TSchedEvent& event) {
  Common_PutLE32(data, Sched_IsPending(event) ? event.Due - SchedTime : 0);
}

const char* SFC_CheckClockPhase(const uint8_t* data, uint32_t period) {
  const uint32_t left = Common_GetLE32(data);
  return left == 0 || left > period ? "clock phase out of range" : nullptr;
}

void SFC_RestoreClockPhase(const uint8_t* data, TSchedEvent& event) {
  Sched_RequeueIn(event, Common_GetLE32(data));
}
