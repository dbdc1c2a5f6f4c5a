// Event scheduler: a time-ordered list of static event nodes. The insert and
// run routines are inline because every processor step goes through them.
#pragma once

#include <cstdint>

using TSchedCallback = void (*)();

struct TSchedEvent {
  TSchedEvent* Next;
  uint32_t Due;    // absolute scheduler time
  uint32_t Delay;  // added to SchedTime on every insertion
  char Name[8];    // ASCII, zero-padded
  TSchedCallback Callback;
};

extern TSchedEvent* EventList;  // ascending Due, equal Due in insertion order
extern uint32_t SchedTime;
extern int32_t CycleBudget;
// The budget of a frame whose length the sound sets: the clocks that make
// the frame's samples, at least one, so that a frame whose samples the
// buffer already holds (cycles a debugger stepped between frames) still
// ends, and the waiting sound is read out over the frames that follow.
inline void Sched_SetSoundFrameBudget(int32_t clocks) { CycleBudget = clocks > 0 ? clocks : 1; }
extern TSchedEvent CPUEvent;    // the running machine's main processor
extern TSchedEvent VideoEvent;  // line event of video chips that use one

// Due := SchedTime + Delay, linked after every node with an equal or smaller
// Due. The node must not be pending already. A machine keeps only a few
// events pending and a re-inserted event is often due first, so the head is
// tested on its own before the walk.
inline void Sched_InsertEvent(TSchedEvent* ev) {
  const uint32_t due = SchedTime + ev->Delay;
  ev->Due = due;
  TSchedEvent* cur = EventList;
  if (!cur || due < cur->Due) {
    ev->Next = cur;
    EventList = ev;
    return;
  }
  TSchedEvent* prev = cur;
  for (cur = cur->Next; cur && cur->Due <= due; cur = cur->Next) prev = cur;
  ev->Next = cur;
  prev->Next = ev;
}

inline void Sched_RunNext() {
  TSchedEvent* ev = EventList;
  EventList = ev->Next;
  SchedTime = ev->Due;
  ev->Callback();
}

void Sched_AddEvent(TSchedEvent& ev);
TSchedEvent* Sched_CancelEvent(TSchedEvent& ev);
bool Sched_IsPending(const TSchedEvent& ev);
// Empties the list and starts the time at 0: the next machine's events are
// queued from 0, whatever time the machine before left.
void Sched_Clear();
void Sched_Run();
void Sched_Rebase();
void Sched_CallProc(TSchedCallback proc);
// Fills Name (cut to 8 characters), Delay and Callback.
void Sched_SetupEvent(TSchedEvent& ev, const char* name, uint32_t delay, TSchedCallback callback);
// For save blocks: whether ev is queued and the ticks from now to its time
// (0 when it is not); and ev queued again that many ticks from now, its
// period kept.
void Sched_SaveDue(const TSchedEvent& ev, uint32_t& ticks, uint8_t& queued);
void Sched_RequeueIn(TSchedEvent& ev, uint32_t ticks);
