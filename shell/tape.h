// Cassette tape on a RIFF/WAVE file, played into or recorded from the data
// recorder lines of the Family BASIC keyboard. A scheduler event reads or
// writes one sample per sample period of the file while the machine runs.
#pragma once

#include <cstdint>
#include <string>

#include "frame/sched.h"

// The canonical 44-byte RIFF/WAVE header; also the record of the open tape.
// Read and written field by field, little-endian.
struct TWavHeader {
  char Riff[4];
  uint32_t RiffSize;
  char Wave[4];
  char FmtId[4];
  uint32_t FmtSize;
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SampleRate;
  uint32_t BytesPerSecond;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  char DataId[4];
  uint32_t DataSize;
};
constexpr int kWavHeaderBytes = 44;

// Scheduler ticks per second of the NTSC NES (12 per CPU cycle); the tape
// event's delay is this divided by the tape's sample rate.
constexpr uint32_t TapeClock = 21477270;
// Sample rates a tape may have.
constexpr uint32_t kTapeMinRate = 1;
constexpr uint32_t kTapeMaxRate = 192000;

extern int TapeFile;  // file descriptor, -1 when no tape is open
extern TWavHeader TapeHeader;
extern uint64_t TapeDataStart;  // file offset of the first data byte
extern uint32_t TapePos;        // data offset of the buffer (reading) or of the next write
extern uint8_t TapeBuffer[512];
extern uint32_t TapeBufLen;  // bytes held
extern uint32_t TapeBufPos;  // next byte to read; 512 = empty
extern bool TapeDirty;       // the buffer holds bytes not yet written
extern TSchedEvent TapeEvent;

void InitWavHeader(TWavHeader& header, uint32_t rate, uint16_t bits, uint16_t channels);
// Opens an existing RIFF/WAVE file for reading and writing, or creates a new
// 44100 Hz 8-bit mono tape when none exists. False (and no tape) when the
// file cannot be opened or created, is not RIFF/WAVE with "fmt " and "data"
// chunks, or has a sample rate outside 1-192000 Hz.
bool OpenTapeWav(const std::string& fileName);
// For a ".wav" name (any case): opens the tape and sets the event delay from
// its rate; the tape event is stopped in every case. Other names do nothing.
void AttachTape(const std::string& fileName);
// Stops the tape event, writes the buffered bytes and the final sizes and
// closes the file.
void CloseTape();
bool TapeIsOpen();
// 0 stop, 1 play, 2 rewind, 3 forward, 4 record.
void TapeCommand(int command);
