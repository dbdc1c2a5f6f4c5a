#include "systems/c64/c64_cia.h"

#include "frame/common.h"
#include "frame/ports.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "systems/c64/c64_cpu.h"
#include "systems/c64/c64_keyboard.h"
#include "systems/c64/c64_map.h"

TC64CIA C64CIA[2];
uint16_t C64_VICBank = 0;
TSchedEvent C64CIATODEvent[2];

namespace {

// I/O pages of the two chips.
constexpr uint32_t kIOEntry[2] = {12, 13};

void AfterLoad1();
void AfterLoad2();
void BeforeSave1();
void BeforeSave2();

uint8_t stateData[2][kC64CIAStateSize];
constinit TStateBlock stateBlock[2] = {
    State_Block("CIA1", stateData[0], kC64CIAStateSize, AfterLoad1, BeforeSave1),
    State_Block("CIA2", stateData[1], kC64CIAStateSize, AfterLoad2, BeforeSave2),
};

int IndexOf(const TC64CIA& cia) { return &cia == &C64CIA[0] ? 0 : 1; }

// CIA 1 drives IRQ, CIA 2 NMI. Loading a state sets the NMI line's level
// without an edge: whether one was waiting comes with the machine's block.
void Output(TC64CIA& cia, bool edge = true) {
  const bool active = (cia.Flags & cia.Mask & 0x7F) != 0;
  if (IndexOf(cia) == 0) {
    C64_SetIRQ(C64_IRQ_CIA1, active);
  } else if (edge || !active) {
    C64_SetNMI(C64_NMI_CIA2, active);
  } else {
    C64CPU.NMILines |= C64_NMI_CIA2;
  }
}

void UpdateVICBank() {
  const TC64CIA& c = C64CIA[1];
  C64_VICBank = static_cast<uint16_t>((((c.PRA | ~c.DDRA) & 3) ^ 3) * 0x4000);
}

void CountTimerB(TC64CIA& c) {
  if (c.TimerB != 0) {
    c.TimerB--;
    return;
  }
  c.Flags |= 0x02;
  Output(c);
  c.TimerB = c.LatchB;
  if (c.CRB & 0x08) c.CRB &= ~0x01;
}

void LoadTimerB(TC64CIA& c) {
  c.TimerB = c.LatchB;
  c.CRB &= ~0x10;
}

// BCD seconds or minutes plus one; true when 60 was reached (then 0).
bool NextSixty(uint8_t& value) {
  uint8_t v = value & 0x7F;
  v = (v & 0x0F) == 9 ? static_cast<uint8_t>((v & 0xF0) + 0x10) : static_cast<uint8_t>(v + 1);
  v &= 0x7F;
  if (v == 0x60) v = 0;
  value = v;
  return v == 0;
}

// ---- registers ----

uint8_t ReadRegister(TC64CIA& c, uint32_t reg, bool peek) {
  const int index = IndexOf(c);
  switch (reg) {
    case 0:
    case 1: {
      uint8_t a, b;
      if (index == 0) {
        C64_Keyboard_ReadPorts(c, a, b);
        // A program that drives a column or row low is scanning the keys.
        if (!peek && ((c.DDRA & ~c.PRA) | (c.DDRB & ~c.PRB)) != 0) KeyScriptReady = 1;
      } else {
        a = static_cast<uint8_t>(c.PRA | ~c.DDRA);
        b = static_cast<uint8_t>(c.PRB | ~c.DDRB);
      }
      return reg == 0 ? a : b;
    }
    case 2: return c.DDRA;
    case 3: return c.DDRB;
    case 4: return static_cast<uint8_t>(c.TimerA);
    case 5: return static_cast<uint8_t>(c.TimerA >> 8);
    case 6: return static_cast<uint8_t>(c.TimerB);
    case 7: return static_cast<uint8_t>(c.TimerB >> 8);
    case 8: return c.TOD[3];
    case 9: return c.TOD[2];
    case 10: return c.TOD[1];
    case 11: return c.TOD[0];
    case 12: return c.SDR;
    case 13: {
      const uint8_t flags = static_cast<uint8_t>(c.Flags | ((c.Flags & 0x7F) ? 0x80 : 0));
      if (!peek) {
        // The output is released before the flags are cleared.
        if (index == 0)
          C64_SetIRQ(C64_IRQ_CIA1, false);
        else
          C64_SetNMI(C64_NMI_CIA2, false);
        c.Flags = 0;
      }
      return flags;
    }
    case 14: return c.CRA;
    default: return c.CRB;
  }
}

void WriteTOD(TC64CIA& c, int field, uint8_t value) {
  uint8_t* target = (c.CRB & 0x80) ? c.Alarm : c.TOD;
  if (field == 0) {  // hours always go to the latch
    c.TODLatch[0] = value;
    c.LatchFlag = 1;
    return;
  }
  if (!c.LatchFlag) {
    target[field] = value;
    return;
  }
  c.TODLatch[field] = value;
  if (field == 3) {  // the tenths write hands the whole latch over
    c.LatchFlag = 0;
    for (int i = 0; i < 4; i++) target[i] = c.TODLatch[i];
  }
}

void WriteRegister(TC64CIA& c, uint32_t reg, uint8_t value) {
  const int index = IndexOf(c);
  switch (reg) {
    case 0: c.PRA = value; break;
    case 1: c.PRB = value; break;
    case 2: c.DDRA = value; break;
    case 3: c.DDRB = value; break;
    case 4: c.LatchA = static_cast<uint16_t>((c.LatchA & 0xFF00) | value); break;
    case 5:
      c.LatchA = static_cast<uint16_t>((c.LatchA & 0x00FF) | (value << 8));
      c.TimerA = c.LatchA;
      c.CRA &= ~0x10;
      break;
    case 6: c.LatchB = static_cast<uint16_t>((c.LatchB & 0xFF00) | value); break;
    case 7:
      c.LatchB = static_cast<uint16_t>((c.LatchB & 0x00FF) | (value << 8));
      c.TimerB = c.LatchB;
      c.CRB &= ~0x10;
      break;
    case 8: WriteTOD(c, 3, value & 0x0F); break;
    case 9: WriteTOD(c, 2, value & 0x7F); break;
    case 10: WriteTOD(c, 1, value & 0x7F); break;
    case 11: WriteTOD(c, 0, value & 0x9F); break;  // PM, tens and units
    case 12: c.SDR = value; break;
    case 13:
      if (value & 0x80)
        c.Mask |= value;
      else
        c.Mask &= static_cast<uint8_t>(~(value | 0x80));
      Output(c);
      break;
    case 14: c.CRA = value; break;
    default: c.CRB = value; break;
  }
  if (index == 1 && (reg == 0 || reg == 2)) UpdateVICBank();
}

void Read1(uint32_t address) { DataBus = ReadRegister(C64CIA[0], address & 0x0F, false); }
void Read2(uint32_t address) { DataBus = ReadRegister(C64CIA[1], address & 0x0F, false); }
void Peek1(uint32_t address) { DataBus = ReadRegister(C64CIA[0], address & 0x0F, true); }
void Peek2(uint32_t address) { DataBus = ReadRegister(C64CIA[1], address & 0x0F, true); }
void Write1(uint32_t address) { WriteRegister(C64CIA[0], address & 0x0F, DataBus); }
void Write2(uint32_t address) { WriteRegister(C64CIA[1], address & 0x0F, DataBus); }

void TODEvent1() {
  Sched_InsertEvent(&C64CIATODEvent[0]);
  C64_CIA_TODStep(C64CIA[0]);
}
void TODEvent2() {
  Sched_InsertEvent(&C64CIATODEvent[1]);
  C64_CIA_TODStep(C64CIA[1]);
}

void Pack1(TStatePack& p) { C64_CIA_PackState(p, C64CIA[0]); }
void Pack2(TStatePack& p) { C64_CIA_PackState(p, C64CIA[1]); }
void BeforeSave1() { State_RunPack(stateData[0], kC64CIAStateSize, false, Pack1); }
void BeforeSave2() { State_RunPack(stateData[1], kC64CIAStateSize, false, Pack2); }
void AfterLoad1() {
  State_RunPack(stateData[0], kC64CIAStateSize, true, Pack1);
  Output(C64CIA[0], false);
}
void AfterLoad2() {
  State_RunPack(stateData[1], kC64CIAStateSize, true, Pack2);
  Output(C64CIA[1], false);
  UpdateVICBank();
}

void Attach(int index) {
  TC64CIA& c = C64CIA[index];
  c = TC64CIA{};
  c.TODLatch[0] = 0x01;  // 01:00:00.0
  c.LatchFlag = 1;
  c.LatchA = c.LatchB = 0xFFFF;
  c.TimerA = c.LatchA;
  c.TimerB = c.LatchB;
  for (int i = 0; i < 4; i++) c.TOD[i] = c.TODLatch[i];
  Sched_SetupEvent(C64CIATODEvent[index], index == 0 ? "CIA1-TOD" : "CIA2-TOD", kC64TODTicks,
                   index == 0 ? TODEvent1 : TODEvent2);
  Sched_AddEvent(C64CIATODEvent[index]);
  if (index == 0)
    C64_InstallIO(kIOEntry[0], kIOEntry[0], Read1, Peek1, Write1);
  else
    C64_InstallIO(kIOEntry[1], kIOEntry[1], Read2, Peek2, Write2);
  State_RegisterBlock(stateBlock[index]);
  if (index == 0) C64Input = TC64Input{};  // no joystick line held yet
  if (index == 1) C64_VICBank = 0;
}

void Attach1() { Attach(0); }
void Attach2() { Attach(1); }

}  // namespace

// The reset command leaves both chips as they are.
constinit TChipRecord C64CIA1Chip = Chip_Record("C64-CIA1", Attach1);
constinit TChipRecord C64CIA2Chip = Chip_Record("C64-CIA2", Attach2);

void C64_CIA_PackState(TStatePack& p, TC64CIA& c) {
  for (uint8_t* b : {&c.PRA, &c.PRB, &c.DDRA, &c.DDRB, &c.SDR, &c.Flags, &c.Mask, &c.CRA, &c.CRB}) p.Field(*b);
  for (uint16_t* w : {&c.TimerA, &c.LatchA, &c.TimerB, &c.LatchB}) p.Field(*w);
  p.Bytes(c.TOD, sizeof(c.TOD));
  p.Bytes(c.Alarm, sizeof(c.Alarm));
  p.Bytes(c.TODLatch, sizeof(c.TODLatch));
  p.Field(c.LatchFlag);
}

// Timer A counts processor cycles; timer B counts cycles or timer A's
// underflows. A force load (control bit 4) loads the counter instead of a
// count; a counter that was 0 underflows: its flag is set and it reloads
// from its latch, stopping in one-shot mode (bit 3). A latch of n gives an
// underflow every n + 1 counts.
void C64_CIA_RunTimers(TC64CIA& c) {
  if (c.CRA & 0x10) {
    c.TimerA = c.LatchA;
    c.CRA &= ~0x10;
  } else if ((c.CRA & 0x21) == 0x01) {
    if (c.TimerA != 0) {
      c.TimerA--;
    } else {
      c.Flags |= 0x01;
      Output(c);
      // Timer B's underflow input comes before its cycle input.
      if (c.CRB & 0x10)
        LoadTimerB(c);
      else if ((c.CRB & 0x61) == 0x41)
        CountTimerB(c);
      c.TimerA = c.LatchA;
      if (c.CRA & 0x08) c.CRA &= ~0x01;
    }
  }
  if (c.CRB & 0x10)
    LoadTimerB(c);
  else if ((c.CRB & 0x61) == 0x01)
    CountTimerB(c);
}

uint8_t C64_CIA_NextHour(uint8_t hours) {
  const uint8_t pm = hours & 0x80;
  uint8_t h = hours & 0x7F;
  h = static_cast<uint8_t>((h & 0xF0) | ((h + 1) & 0x0F));
  if (h == 0x0A) h = 0x10;
  if (h == 0x13) h = 0x01;
  return static_cast<uint8_t>(h | (h == 0x12 ? pm ^ 0x80 : pm));
}

// The alarm is compared before the clock advances.
void C64_CIA_TODStep(TC64CIA& c) {
  if (c.TOD[0] == c.Alarm[0] && c.TOD[1] == c.Alarm[1] && c.TOD[2] == c.Alarm[2] &&
      c.TOD[3] == c.Alarm[3]) {
    c.Flags |= 0x04;
    Output(c);
  }
  c.TOD[3] = (c.TOD[3] + 1) & 0x0F;
  if (c.TOD[3] != 10) return;
  c.TOD[3] = 0;
  if (!NextSixty(c.TOD[2])) return;
  if (!NextSixty(c.TOD[1])) return;
  c.TOD[0] = C64_CIA_NextHour(c.TOD[0]);
}
