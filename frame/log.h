// The log: every report line goes to "log.txt" and is echoed to the terminal
// window in the current ConsoleColour (12 errors, 15 header reports,
// 11 notices, 7 ordinary lines).
#pragma once

#include <cstddef>
#include <string>

#include "frame/common.h"

extern bool LogOpen;

bool Log_Open(const std::string& fileName);
void Log_Close();
void Log_Line(const TShortStr& text);
void Log_Text(const TShortStr& text);
// Copies the text and CR LF into dest (at least 257 bytes); returns the count.
size_t Log_FormatLine(char* dest, const TShortStr& text);
// Sets ConsoleColour to 12; when found is false logs "file not found: name"
// and keeps the name in LogMissingFile.
void Log_FileNotFound(bool found, const std::string& name);
// The last file Log_FileNotFound reported missing. The loader empties it
// before a load, so when a machine refuses an image it can tell that a data
// file the machine needs was not there.
extern std::string LogMissingFile;
// Logs why an image was refused, in colour 12, and keeps the line in
// LogRefusal; LogRefusalNote, when there is one, follows the reason on that
// line.
void Log_Refusal(const TShortStr& line);
// The last line Log_Refusal logged. The loader empties it before it asks a
// machine about an image, and puts it in its box when the image is refused.
extern std::string LogRefusal;
// A sentence every refusal reason ends with while the loader asks a machine
// about an image (the patch the image was read with); empty otherwise.
extern std::string LogRefusalNote;
// Logs what followed by the file name (cut at 255 characters) in colour 12.
void Log_FileError(const char* what, const std::string& name);
// Sends the file layer's failure reports (platform/host_file.h) into the
// log; called once at program start (Frame_Init).
void Log_ConnectFileLayer();
// ConsoleColour := colour, then Log_Line.
void Log_ColourLine(uint8_t colour, const TShortStr& text);
