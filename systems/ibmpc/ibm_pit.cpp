/*
 * Emulates three counters behind ports $40-$43, stepped by the "TIMER" event. The control word at
 * $43 sets a counter's access and mode bits, or latches its count. Data writes build Reload a byte
 * at a time, and Step counts every Count down, reloading it at 0. The fields are packed into a
 * 27-byte block before saves and unpacked after loads.
 */
#include "systems/ibmpc/ibm_pit.h"

#include "frame/sched.h"
#include "frame/state.h"
#include "systems/ibmpc/ibm_bus.h"

TIBMPIT IBMPIT;
TSchedEvent IBMTimerEvent;
constinit TChipRecord IBMPITChip = Chip_Record("IBM-PIT", IBM_PIT_Init);

namespace {

uint8_t blockData[kIBMPITBlockSize];
TStateBlock block;

void MoveState(TIBMBlockCursor c) {
  for (TIBMPITCounter& k : IBMPIT.Counter) {
    c.Byte(k.Mode);
    c.Byte(k.Access);
    c.Word(k.Latch);
    c.Word(k.Count);
    c.Word(k.Reload);
    c.Byte(k.FlipFlop);
  }
}
void AfterLoad() { MoveState({blockData, false}); }
void BeforeSave() { MoveState({blockData, true}); }

// Port $43: the control word. Counter 3 does not exist; access 0 latches
// the count (and leaves the counter loading byte pairs).
void WriteControl(uint16_t, uint8_t value) {
  const int c = value >> 6;
  if (c == 3) return;
  TIBMPITCounter& k = IBMPIT.Counter[c];
  k.Access = (value >> 4) & 3;
  if (k.Access == 0)
    k.Latch = k.Count;
  else
    k.Mode = value & 0x0F;
}

void WriteCounter(uint16_t port, uint8_t value) {
  // Ports $40-$42 map to counters 0-2; % 3 keeps the index within the three counters.
  TIBMPITCounter& k = IBMPIT.Counter[(port & 3) % 3];
  bool high;
  if (k.Access == 1) {
    high = false;
  } else if (k.Access == 2) {
    high = true;
  } else {
    // Access 0 and 3 alternate low and high bytes through FlipFlop, low first after attach.
    high = k.FlipFlop & 1;
    k.FlipFlop++;
  }
  k.Reload = high ? static_cast<uint16_t>((k.Reload & 0x00FF) | value << 8)
                  : static_cast<uint16_t>((k.Reload & 0xFF00) | value);
}

// A counter reads the high byte of its running count.
uint8_t ReadCounter(uint16_t port) { return static_cast<uint8_t>(IBMPIT.Counter[(port & 3) % 3].Count >> 8); }

}  // namespace

void IBM_PIT_Step() {
  for (TIBMPITCounter& k : IBMPIT.Counter)
    if (--k.Count == 0) k.Count = k.Reload;
}

void IBM_PIT_Tick() {
  IBM_PIT_Step();
  // Reinserting after the step keeps the timer firing every kIBMPITTicks ticks.
  Sched_InsertEvent(&IBMTimerEvent);
}

void IBM_PIT_Init() {
  IBMPIT = TIBMPIT{};
  for (uint16_t port = 0x40; port < 0x43; port++) {
    IBM_SetPortWrite(port, WriteCounter);
    IBM_SetPortRead(port, ReadCounter);
  }
  IBM_SetPortWrite(0x43, WriteControl);
  State_InitBlock(block, "PIT1", blockData, kIBMPITBlockSize, AfterLoad, BeforeSave);
  State_RegisterBlock(block);
  Sched_SetupEvent(IBMTimerEvent, "TIMER", kIBMPITTicks, IBM_PIT_Tick);
  Sched_AddEvent(IBMTimerEvent);
}
