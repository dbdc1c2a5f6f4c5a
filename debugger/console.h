// The terminal's text entry points. The log echoes every line here; the
// terminal window installs a sink that draws the text, headless nothing does.
#pragma once

#include <cstdint>

#include "frame/common.h"

// Attribute of the next terminal text: low nibble foreground, high nibble
// background colour index.
extern uint8_t ConsoleColour;

// Receives every piece of text with the colour it was written in; newline is
// true for Console_WriteLn.
using TConsoleSink = void (*)(const TShortStr& text, bool newline, uint8_t colour);

void Console_Write(const TShortStr& text);
void Console_WriteLn(const TShortStr& text);
// Installs a sink (nullptr: none). Returns the previous one.
TConsoleSink Console_SetSink(TConsoleSink sink);
