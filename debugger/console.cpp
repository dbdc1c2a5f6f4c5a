/*
 * Passes terminal text to one replaceable sink along with the current colour; while no sink is
 * installed, writes are dropped.
 */
#include "debugger/console.h"

uint8_t ConsoleColour = 7;

namespace {
TConsoleSink Sink = nullptr;
}

void Console_Write(const TShortStr& text) {
  if (Sink) Sink(text, false, ConsoleColour);
}

void Console_WriteLn(const TShortStr& text) {
  if (Sink) Sink(text, true, ConsoleColour);
}

TConsoleSink Console_SetSink(TConsoleSink sink) {
  TConsoleSink old = Sink;
  Sink = sink;
  return old;
}
