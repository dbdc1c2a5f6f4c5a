/*
 * Holds the scheduler's operations outside the inline fast path, all on the single EventList.
 * Sched_Run takes the earliest event in turn and stops once CycleBudget is 0 after an event, or at
 * once when the list is empty. Sched_SaveDue and Sched_RequeueIn save a node's remaining ticks and
 * queue it again from them.
 */
#include "frame/sched.h"

#include "frame/common.h"

TSchedEvent* EventList = nullptr;
uint32_t SchedTime = 0;
int32_t CycleBudget = 0;
TSchedEvent CPUEvent;
TSchedEvent VideoEvent;

void Sched_AddEvent(TSchedEvent& ev) { Sched_InsertEvent(&ev); }

TSchedEvent* Sched_CancelEvent(TSchedEvent& ev) {
  // The walk goes through the link pointers, so taking out the head needs no separate case; a node
  // that is not pending leaves the list as it was.
  for (TSchedEvent** link = &EventList; *link; link = &(*link)->Next) {
    if (*link == &ev) {
      *link = ev.Next;
      break;
    }
  }
  return &ev;
}

bool Sched_IsPending(const TSchedEvent& ev) {
  for (TSchedEvent* e = EventList; e; e = e->Next)
    if (e == &ev) return true;
  return false;
}

void Sched_Clear() {
  EventList = nullptr;
  SchedTime = 0;
}

void Sched_SaveDue(const TSchedEvent& ev, uint32_t& ticks, uint8_t& queued) {
  queued = Sched_IsPending(ev) ? 1 : 0;
  // Example: Due 1500 with SchedTime 1200 gives 300 ticks.
  ticks = queued ? ev.Due - SchedTime : 0;
}

void Sched_RequeueIn(TSchedEvent& ev, uint32_t ticks) {
  Sched_CancelEvent(ev);
  // Sched_InsertEvent adds Delay, so Delay holds ticks for the insert and gets its period back
  // afterwards. Example: period 100 and ticks 30 give Due = SchedTime + 30, with Delay back at
  // 100.
  const uint32_t period = ev.Delay;
  ev.Delay = ticks;
  Sched_InsertEvent(&ev);
  ev.Delay = period;
}

// Marked hot: the loop around every event of a frame.
[[gnu::hot]] void Sched_Run() {
  do {
    if (!EventList) {  // a machine without a running processor: nothing to run
      CycleBudget = 0;
      return;
    }
    Sched_RunNext();
  } while (CycleBudget != 0);
}

void Sched_Rebase() {
  // Every Due drops by the same amount, so the order stays the same; a node due at 5000 with
  // SchedTime 4800 becomes due at 200.
  for (TSchedEvent* e = EventList; e; e = e->Next) e->Due -= SchedTime;
  SchedTime = 0;
}

void Sched_CallProc(TSchedCallback proc) { proc(); }

void Sched_SetupEvent(TSchedEvent& ev, const char* name, uint32_t delay, TSchedCallback callback) {
  Common_PutField(ev.Name, sizeof(ev.Name), name, 0);
  ev.Delay = delay;
  ev.Callback = callback;
}
