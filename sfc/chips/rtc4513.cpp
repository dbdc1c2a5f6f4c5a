/*
 * Keeps a calendar clock as decimal digits, one per four-bit register. A scheduled event adds 2 to
 * a 16-bit tick counter, and each wrap advances the seconds, which carry up through the year. The
 * SPC7110's port drives a serial state machine that takes a command and a register pointer, then
 * writes or reads one register per nibble. The registers and the tick counter are kept in an
 * 18-byte clock file, and state saves pack the chip into "RTC1" and its event into "RTCP".
 */
#include "sfc/chips/rtc4513.h"

#include "frame/common.h"
#include "frame/log.h"
#include "sfc/chips/srtc.h"
#include "sfc/sfc_state.h"

constinit TChipRecord RTC4513Chip = Chip_Record("RTC-4513", RTC4513_Attach, RTC4513_SaveFile);
TSchedEvent RTC4513Event;
constinit TRTC4513State RTC4513{};

namespace {

TRTC4513State& R = RTC4513;

// The block is 4 + 2 + 16 + 1 + 1 + 1 = 25 bytes, the fields RTC4513_PackBlock writes, in that
// order.
constexpr uint32_t kBlockSize = 25;
uint8_t blockData[kBlockSize];
uint8_t phaseData[kClockPhaseSize];

// Registers that carry a roll-over flag in bit 3.
constexpr int kFlagged[5] = {3, 5, 7, 9, 12};

void PackState() { State_RunPack(blockData, kBlockSize, false, RTC4513_PackBlock); }

void AfterLoad() { State_RunPack(blockData, kBlockSize, true, RTC4513_PackBlock); }

// A serial state above 4 would leave the port in no state at all; the
// registers are 4 bits wide.
const char* Check(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, RTC4513_PackBlock,
      []() -> const char* {
        if (R.Serial > 4) return "serial state out of range";
        for (uint8_t r : R.Registers)
          if (r > 15) return "register out of range";
        return nullptr;
      },
      R);
}

// The event's timing goes into its own block "RTCP", and that block's check is given the event
// period.
void PackPhase() { SFC_PackClockPhase(phaseData, RTC4513Event); }
void AfterLoadPhase() { SFC_RestoreClockPhase(phaseData, RTC4513Event); }
const char* CheckPhase(const uint8_t* data, uint32_t) { return SFC_CheckClockPhase(data, kRTC4513EventTicks); }

constinit TStateBlock rtcBlock = State_Checked(State_Block("RTC1", blockData, kBlockSize, AfterLoad, PackState), Check);
constinit TStateBlock phaseBlock =
    State_Checked(State_Block("RTCP", phaseData, kClockPhaseSize, AfterLoadPhase, PackPhase), CheckPhase);

inline uint8_t& Reg(int n) { return R.Registers[n]; }

// A counter nibble of width bits (the other bits kept) + 1; true when it
// reached limit, which then becomes 0.
bool Count(int reg, uint8_t bits, uint8_t limit) {
  uint8_t& r = Reg(reg);
  // Example, units of seconds at 9 with bits 15 and limit 10: (9 + 1) & 15 = 10 meets the limit,
  // so the digit becomes 0 with a carry. Bits of the nibble outside the mask are kept, so a tens
  // register keeps its flag in bit 3.
  uint8_t v = static_cast<uint8_t>(((r & bits) + 1) & bits);
  bool carry = v == limit;
  if (carry) v = 0;
  r = static_cast<uint8_t>((r & ~bits & 15) | v);
  return carry;
}

uint32_t MonthLength(uint32_t month) {
  static constexpr uint8_t kDays[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Months outside 1-12 (no clock file yet, or a value the game wrote)
  // count to 31, so the day stays within its two digits.
  if (month < 1 || month > 12) return 31;
  // Only the parity of the tens digit matters, because 10 x tens mod 4 equals 2 x (tens mod 2).
  // Year 24 gives 4 + 0 and year 12 gives 2 + 2, both leap years; year 10 gives 2, not a leap
  // year.
  if (month == 2 && ((Reg(10) & 15) + 2 * (Reg(11) & 1)) % 4 == 0) return 29;
  return kDays[month];
}

void AdvanceYear() {
  if (Count(10, 15, 10)) Count(11, 15, 10);
}

void AdvanceMonth() {
  if (Count(8, 15, 10)) Reg(9) ^= 1;
  // Month 12 + 1 reads 13 (units 3, tens 1), so it becomes 01 and the year advances.
  if ((Reg(8) & 15) + 10 * (Reg(9) & 1) == 13) {
    Reg(8) = 1;
    Reg(9) = 0;
    AdvanceYear();
  }
}

void AdvanceDay() {
  // Register 12 counts 0-6 on its own. A day past the month's length, such as 29 in a 28-day
  // February, becomes 01 and the month advances.
  if (Count(6, 15, 10)) Count(7, 3, 4);
  Count(12, 7, 7);
  const uint32_t day = (Reg(6) & 15) + 10 * (Reg(7) & 3);
  const uint32_t month = (Reg(8) & 15) + 10 * (Reg(9) & 1);
  if (day > MonthLength(month)) {
    Reg(6) = 1;
    Reg(7) = 0;
    AdvanceMonth();
  }
}

void AdvanceSecond() {
  // Each stage runs only when the one below it carried, so hours count 00-23.
  if (!Count(0, 15, 10) || !Count(1, 7, 6)) return;
  if (!Count(2, 15, 10) || !Count(3, 7, 6)) return;
  if (Count(4, 15, 10)) Count(5, 3, 4);
  if ((Reg(4) & 15) + 10 * (Reg(5) & 3) == 24) {
    Reg(4) = 0;
    Reg(5) = 0;
    AdvanceDay();
  }
}

}  // namespace

void RTC4513_PackBlock(TStatePack& p) {
  p.Field(R.Serial);
  p.Field(R.TickCounter);
  p.Bytes(R.Registers, 16);
  p.Field(R.ChipEnable);
  p.Field(R.Command);
  p.Field(R.Pointer);
}

void RTC4513_LoadFile() {
  uint8_t file[kRTC4513FileSize] = {};
  if (!SFC_ReadClockFile(file, sizeof(file))) return;
  R.TickCounter = Common_GetLE16(file);
  for (int i = 0; i < 16; i++) R.Registers[i] = file[2 + i] & 15;
}

void RTC4513_SaveFile() {
  uint8_t file[kRTC4513FileSize];
  Common_PutLE16(file, R.TickCounter);
  for (int i = 0; i < 16; i++) file[2 + i] = R.Registers[i];
  SFC_WriteClockFile(file, sizeof(file));
  // A board without the clock still reaches its ports: it finds them idle.
  R = TRTC4513State{};
}

void RTC4513_Attach() {
  R = TRTC4513State{};
  RTC4513_LoadFile();
  Sched_CancelEvent(RTC4513Event);
  Sched_SetupEvent(RTC4513Event, "", kRTC4513EventTicks, RTC4513_Event);
  Sched_AddEvent(RTC4513Event);
  State_RegisterBlock(rtcBlock);
  State_RegisterBlock(phaseBlock);
}

void RTC4513_Event() {
  // The event requeues itself first, so it keeps recurring even while bits 0-1 of register 15 stop
  // the count. 32768 events of + 2 wrap the counter once.
  Sched_InsertEvent(&RTC4513Event);
  if (Reg(15) & 3) return;
  R.TickCounter = static_cast<uint16_t>(R.TickCounter + 2);
  if (R.TickCounter != 0) return;
  AdvanceSecond();
  // The flags are set only while the chip is enabled; they are cleared when enable falls.
  if (R.ChipEnable)
    for (int n : kFlagged) Reg(n) |= 8;
}

void RTC4513_WriteEnable(uint8_t value) {
  // Only a change of bit 0 acts. A rise starts a transfer at the command stage, and a fall clears
  // the roll-over flags and idles the port.
  const uint8_t enable = value & 1;
  if (enable == R.ChipEnable) return;
  R.ChipEnable = enable;
  R.Serial = 1;
  if (!enable) {
    for (int n : kFlagged) Reg(n) &= 7;
    R.Serial = 0;
  }
}

uint8_t RTC4513_ReadZero() { return 0; }

void RTC4513_WriteData(uint8_t value) {
  value &= 15;
  // Stage 1 takes the command and stage 2 the register pointer. Command 3 then opens writing,
  // command 12 opens reading, and any other command returns to idle.
  switch (R.Serial) {
    case 1:
      R.Command = value;
      R.Serial = 2;
      break;
    case 2:
      R.Pointer = value;
      R.Serial = 0;
      if ((R.Command & 15) == 3) R.Serial = 3;
      if ((R.Command & 15) == 12) R.Serial = 4;
      break;
    case 3: {
      const int n = R.Pointer & 15;
      if (n == 13) {
        Reg(13) = static_cast<uint8_t>((value & 0xB) | (Reg(13) & 4));
      } else {
        Reg(n) = value;
        if (n == 15 && (value & 1)) {
          Reg(0) = 0;
          Reg(1) &= 8;
        }
      }
      R.Pointer++;
      break;
    }
    default: break;
  }
}

// Unlike ReadData, this neither moves the pointer nor clears bit 2 of register 13, so viewing
// memory leaves the transfer as it was.
uint8_t RTC4513_PeekData() { return R.Serial == 4 ? Reg(R.Pointer & 15) : 0; }

uint8_t RTC4513_ReadData() {
  if (R.Serial != 4) return 0;
  const int n = R.Pointer & 15;
  const uint8_t v = Reg(n);
  if (n == 13) Reg(13) &= static_cast<uint8_t>(~4);
  R.Pointer++;
  return v;
}

uint8_t RTC4513_ReadStatus() { return 0x80; }
