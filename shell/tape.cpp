/*
 * Plays and records a cassette tape held in a RIFF/WAVE file, one sample each time the scheduler
 * event TapeEvent fires. OpenTapeWav either writes a fresh 44-byte header or walks the chunks of
 * an existing file to find its format and the file offset of its data, TapeDataStart. Samples pass
 * through the 512-byte TapeBuffer: ReadByte refills it from the file and WriteBuffer empties it
 * into the file, and both move TapeFilePos and TapePos forward together. TapeCommand calls Flush
 * before it acts on any command, and CloseTape flushes, patches the data and RIFF sizes, and
 * reports a failed write once.
 */
#include "shell/tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frame/log.h"
#include "platform/host_file.h"
#include "shell/devices.h"

namespace {
// The two event callbacks: one sample of the tape played or recorded.
void Tape_PlayStep();
void Tape_RecordStep();
}  // namespace

int TapeFile = -1;
TWavHeader TapeHeader;
uint64_t TapeDataStart = 0;
uint32_t TapePos = 0;
uint8_t TapeBuffer[512];
uint32_t TapeBufLen = 0;
uint32_t TapeBufPos = 512;
bool TapeDirty = false;
// The default delay is one sample period at 44100 Hz: 21477270 / 44100 = 487 ticks by integer
// division. AttachTape replaces it with the file's own rate, and StartEvent swaps the callback
// between playback and recording.
TSchedEvent TapeEvent = {nullptr, 0, TapeClock / 44100, {'T', 'A', 'P', 'E', 0, 0, 0, 0}, Tape_PlayStep};

namespace {

constexpr uint32_t kBufferSize = sizeof(TapeBuffer);

uint64_t TapeFilePos = 0;      // where the next buffer read or write goes
uint64_t TapeFileSize = 0;     // real size of the file when it was opened
bool TapeWriteFailed = false;  // some bytes of this tape never reached the file
int TapeWriteError = 0;        // why (errno of the first failed write)
std::string TapeName;

// Little-endian helpers for the header fields. Put32 writes the low half and then the high half,
// so 0x12345678 is stored as 78 56 34 12.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

bool ReadAt(uint64_t offset, void* buffer, size_t count) {
  ssize_t n = pread(TapeFile, buffer, count, static_cast<off_t>(offset));
  return n == static_cast<ssize_t>(count);
}

bool WriteAt(uint64_t offset, const void* buffer, size_t count) {
  ssize_t n = pwrite(TapeFile, buffer, count, static_cast<off_t>(offset));
  if (n != static_cast<ssize_t>(count)) {
    // Only the errno of the first failure is kept; a short write that sets no errno is reported as
    // ENOSPC.
    if (!TapeWriteFailed) TapeWriteError = n < 0 ? errno : ENOSPC;
    TapeWriteFailed = true;
    return false;
  }
  return true;
}

void EncodeHeader(const TWavHeader& h, uint8_t* out) {
  std::memcpy(out, h.Riff, 4);
  Put32(out + 4, h.RiffSize);
  std::memcpy(out + 8, h.Wave, 4);
  std::memcpy(out + 12, h.FmtId, 4);
  Put32(out + 16, h.FmtSize);
  Put16(out + 20, h.FormatTag);
  Put16(out + 22, h.Channels);
  Put32(out + 24, h.SampleRate);
  Put32(out + 28, h.BytesPerSecond);
  Put16(out + 32, h.BlockAlign);
  Put16(out + 34, h.BitsPerSample);
  std::memcpy(out + 36, h.DataId, 4);
  Put32(out + 40, h.DataSize);
}

// Reads the chunk header at offset into id and size. A header must lie
// inside the RIFF size the file gives and inside the file itself.
bool ReadChunkHeader(uint64_t offset, char id[4], uint32_t& size) {
  if (offset > TapeHeader.RiffSize || offset + 8 > TapeFileSize) return false;
  uint8_t raw[8];
  if (!ReadAt(offset, raw, 8)) return false;
  std::memcpy(id, raw, 4);
  size = Get32(raw + 4);
  return true;
}

// Walks chunks from offset until one with the id; offset ends on its data.
// Every step moves forward by at least the 8 header bytes.
bool FindChunk(uint64_t& offset, const char* wanted, uint32_t& size) {
  for (;;) {
    char id[4];
    if (!ReadChunkHeader(offset, id, size)) return false;
    offset += 8;
    if (std::memcmp(id, wanted, 4) == 0) return true;
    // Skipping the chunk's size lands on the next chunk header. The loop ends when ReadChunkHeader
    // finds the offset past the RIFF size or the end of the file.
    offset += size;
  }
}

bool ParseExisting() {
  struct stat st;
  if (fstat(TapeFile, &st) != 0) return false;
  TapeFileSize = static_cast<uint64_t>(st.st_size);

  uint8_t start[12];
  // A file shorter than the 12-byte RIFF preamble, or one without the RIFF and WAVE tags, is
  // refused.
  if (TapeFileSize < 12 || !ReadAt(0, start, 12)) return false;
  if (std::memcmp(start, "RIFF", 4) != 0 || std::memcmp(start + 8, "WAVE", 4) != 0) return false;
  std::memcpy(TapeHeader.Riff, "RIFF", 4);
  std::memcpy(TapeHeader.Wave, "WAVE", 4);
  TapeHeader.RiffSize = Get32(start + 4);

  uint64_t offset = 12;
  uint32_t fmtSize = 0;
  if (!FindChunk(offset, "fmt ", fmtSize)) return false;
  uint8_t fmt[16] = {0};
  // Only the first 16 bytes of the fmt chunk are used. A shorter chunk leaves the rest of fmt at
  // zero, and FmtSize is recorded as 16 whatever the file says.
  uint32_t take = fmtSize < 16 ? fmtSize : 16;
  if (take && !ReadAt(offset, fmt, take)) return false;
  std::memcpy(TapeHeader.FmtId, "fmt ", 4);
  TapeHeader.FmtSize = 16;
  TapeHeader.FormatTag = Get16(fmt);
  TapeHeader.Channels = Get16(fmt + 2);
  TapeHeader.SampleRate = Get32(fmt + 4);
  TapeHeader.BytesPerSecond = Get32(fmt + 8);
  TapeHeader.BlockAlign = Get16(fmt + 12);
  TapeHeader.BitsPerSample = Get16(fmt + 14);
  // The bounds keep TapeClock / rate at 111 ticks or more (21477270 / 192000) and keep AttachTape
  // from dividing by zero.
  if (TapeHeader.SampleRate < kTapeMinRate || TapeHeader.SampleRate > kTapeMaxRate) return false;

  // This moves past the file's whole fmt chunk, not only the 16 bytes that were read.
  offset += fmtSize;
  uint32_t dataSize = 0;
  if (!FindChunk(offset, "data", dataSize)) return false;
  // A data chunk that claims more than the file holds is taken as far as
  // the file goes.
  if (offset + dataSize > TapeFileSize) dataSize = static_cast<uint32_t>(TapeFileSize - offset);
  std::memcpy(TapeHeader.DataId, "data", 4);
  TapeHeader.DataSize = dataSize;
  TapeDataStart = offset;
  // For example, a RiffSize of 1036 with 1000 data bytes keeps 36. If recording grows the data to
  // 1500 bytes, CloseTape writes 36 + 1500 = 1536.
  TapeHeader.RiffSize -= dataSize;  // closing adds the final data size back
  return true;
}

// Writes the held bytes at TapeFilePos and moves TapeFilePos and TapePos on by what was written.
// Writing past the old end grows DataSize: TapePos 900 with DataSize 1000 becomes 1412 for both
// after a full buffer. With no file open, held bytes are dropped and count as a failed write.
void WriteBuffer() {
  if (TapeFile < 0) {
    TapeWriteFailed = TapeWriteFailed || TapeBufLen > 0;
    TapeBufLen = 0;
    return;
  }
  ssize_t n = pwrite(TapeFile, TapeBuffer, TapeBufLen, static_cast<off_t>(TapeFilePos));
  // A failed pwrite counts as zero bytes, so the positions stay on what really reached the file.
  if (n < 0) n = 0;
  if (static_cast<uint32_t>(n) != TapeBufLen) TapeWriteFailed = true;
  TapeFilePos += static_cast<uint64_t>(n);
  TapePos += static_cast<uint32_t>(n);
  if (TapePos > TapeHeader.DataSize) TapeHeader.DataSize = TapePos;
  TapeBufLen = 0;
}

void WriteByte(uint8_t value) {
  TapeBuffer[TapeBufLen++] = value;
  TapeDirty = true;
  if (TapeBufLen == kBufferSize) WriteBuffer();
}

// The next data byte, or endValue past the end of the data.
uint8_t ReadByte(uint8_t endValue) {
  // TapeBufPos at 512 means the buffer is spent or was emptied by Flush. TapePos first moves past
  // the previous buffer's bytes, then up to 512 bytes are read, never past DataSize. With DataSize
  // 1000 and TapePos 512, the read takes 488 bytes.
  if (TapeBufPos >= kBufferSize) {
    TapePos += TapeBufLen;
    uint32_t count = 0;
    if (TapeHeader.DataSize > TapePos) {
      count = TapeHeader.DataSize - TapePos;
      if (count > kBufferSize) count = kBufferSize;
    }
    ssize_t n = 0;
    if (count && TapeFile >= 0) n = pread(TapeFile, TapeBuffer, count, static_cast<off_t>(TapeFilePos));
    if (n < 0) n = 0;
    TapeFilePos += static_cast<uint64_t>(n);
    TapeBufLen = static_cast<uint32_t>(n);
    TapeBufPos = 0;
  }
  // At the end of the data, or after a failed read, the buffer stays empty, so every later call
  // returns endValue without reading the file.
  if (TapeBufPos >= TapeBufLen) return endValue;
  return TapeBuffer[TapeBufPos++];
}

// Converts one stored sample to signed 16 bits. 8-bit data is unsigned around 128, so byte 200
// gives (200 - 128) * 256 = 18432, and the end value 128 gives silence. 16-bit data is
// little-endian and gives 0 past the end. Other sample sizes read nothing and give 0.
int16_t ReadValue() {
  switch (TapeHeader.BitsPerSample) {
    case 8:
      return static_cast<int16_t>((ReadByte(128) - 128) * 256);
    case 16: {
      uint8_t lo = ReadByte(0);
      uint8_t hi = ReadByte(0);
      return static_cast<int16_t>(lo | (hi << 8));
    }
    default:
      return 0;
  }
}

// The reverse of ReadValue. 8-bit stores the high byte plus 128, so 18432 (0x4800) is stored as
// 200 and -256 (0xFF00) as 127. Other sample sizes write nothing.
void WriteValue(int16_t sample) {
  switch (TapeHeader.BitsPerSample) {
    case 8:
      WriteByte(static_cast<uint8_t>(((static_cast<uint16_t>(sample) >> 8) + 128) & 255));
      break;
    case 16:
      WriteByte(static_cast<uint8_t>(sample));
      WriteByte(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
      break;
    default:
      break;
  }
}

// Writes pending bytes and sets the file position to the current tape
// position; the buffer is empty afterwards.
void Flush() {
  // TapeDirty means the buffer holds recorded bytes, so they are written first. For a read buffer,
  // the bytes already consumed (TapeBufPos below 512) are added to TapePos.
  if (TapeDirty) WriteBuffer();
  TapeBufLen = 0;
  if (TapeBufPos < kBufferSize) TapePos += TapeBufPos;
  TapeFilePos = TapeDataStart + TapePos;
  TapeDirty = false;
  TapeBufPos = kBufferSize;
}

void StartEvent(TSchedCallback callback) {
  Sched_CancelEvent(TapeEvent);  // never link the node twice
  TapeEvent.Callback = callback;
  Sched_AddEvent(TapeEvent);
}

}  // namespace

// RiffSize 36 counts the header bytes after the RIFF size field when there is no data (44 - 8).
// For 44100 Hz 8-bit mono, BytesPerSecond is 44100 and BlockAlign is 1.
void InitWavHeader(TWavHeader& header, uint32_t rate, uint16_t bits, uint16_t channels) {
  std::memcpy(header.Riff, "RIFF", 4);
  header.RiffSize = 36;
  std::memcpy(header.Wave, "WAVE", 4);
  std::memcpy(header.FmtId, "fmt ", 4);
  header.FmtSize = 16;
  header.FormatTag = 1;
  header.Channels = channels;
  header.SampleRate = rate;
  header.BytesPerSecond = rate * channels * (bits / 8);
  header.BlockAlign = static_cast<uint16_t>((bits / 8) * channels);
  header.BitsPerSample = bits;
  std::memcpy(header.DataId, "data", 4);
  header.DataSize = 0;
}

bool OpenTapeWav(const std::string& fileName) {
  // A tape that is still open is closed first, so its sizes are written before the state below is
  // reset.
  if (TapeFile >= 0) CloseTape();
  std::memset(&TapeHeader, 0, sizeof(TapeHeader));
  TapeBufLen = 0;
  TapeBufPos = kBufferSize;
  TapePos = 0;
  TapeDirty = false;
  TapeWriteFailed = false;
  TapeDataStart = 0;
  TapeFilePos = 0;
  TapeName = fileName;

  // Only a file that does not exist yet is created: an existing file that
  // cannot be opened for reading and writing is left alone.
  uint64_t size = 0;
  const bool existed = Host_FileSize(fileName, size) != HOST_READ_MISSING;
  TapeFile = Host_OpenFileInPlace(fileName, true);
  if (TapeFile < 0) return false;
  if (!existed) {
    InitWavHeader(TapeHeader, 44100, 8, 1);
    uint8_t raw[kWavHeaderBytes];
    EncodeHeader(TapeHeader, raw);
    // If the header cannot be written, the new file is closed and removed, so no file without a
    // header is left behind.
    if (!WriteAt(0, raw, sizeof(raw))) {
      close(TapeFile);
      TapeFile = -1;
      Host_RemoveFile(fileName);
      return false;
    }
    // A new tape's data begins right after the 44-byte header, with DataSize 0.
    TapeFileSize = kWavHeaderBytes;
    TapeDataStart = kWavHeaderBytes;
    TapeFilePos = TapeDataStart;
    return true;
  }
  if (!ParseExisting()) {
    close(TapeFile);
    TapeFile = -1;
    // The zeroed header leaves SampleRate at 0, so AttachTape keeps the old event delay after a
    // refused file.
    std::memset(&TapeHeader, 0, sizeof(TapeHeader));
    return false;
  }
  TapeFilePos = TapeDataStart;
  return true;
}

void AttachTape(const std::string& fileName) {
  std::string ext = Common_ExtOf(fileName);
  // The extension is lowercased by hand so that ".WAV" and ".Wav" also match.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext != ".wav") return;
  OpenTapeWav(fileName);
  // For example, 8000 Hz gives 21477270 / 8000 = 2684 ticks per sample.
  if (TapeHeader.SampleRate > 0) TapeEvent.Delay = TapeClock / TapeHeader.SampleRate;
  // The tape stays stopped after it is attached, until TapeCommand plays or records.
  Sched_CancelEvent(TapeEvent);
}

void CloseTape() {
  // A running step would go on into a closed file and lose what it records.
  Sched_CancelEvent(TapeEvent);
  if (TapeFile < 0) return;
  Flush();
  uint8_t raw[8];
  std::memcpy(raw, "data", 4);
  Put32(raw + 4, TapeHeader.DataSize);
  // The 8 bytes before the data are the data chunk's id and size. For a new file that is offset
  // 36; for a parsed file, FindChunk left TapeDataStart just past them. The results of these
  // writes are not checked here, because WriteAt records any failure.
  WriteAt(TapeDataStart - 8, raw, 8);
  TapeHeader.RiffSize += TapeHeader.DataSize;
  uint8_t start[12];
  std::memcpy(start, "RIFF", 4);
  Put32(start + 4, TapeHeader.RiffSize);
  std::memcpy(start + 8, "WAVE", 4);
  WriteAt(0, start, 12);
  // A failing close counts as a write failure only when none was recorded before, so the errno
  // reported is the first one.
  if (close(TapeFile) != 0 && !TapeWriteFailed) {
    TapeWriteFailed = true;
    TapeWriteError = errno;
  }
  TapeFile = -1;
  if (TapeWriteFailed) {
    Host_NoteFileError(TapeWriteError);
    Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write the tape file", TapeName);
  }
  TapeWriteFailed = false;
}

bool TapeIsOpen() { return TapeFile >= 0; }

void TapeCommand(int command) {
  // Each command first flushes, so recorded bytes reach the file and the buffer is empty before
  // the mode or position changes.
  Flush();
  switch (command) {
    case 0:
      Sched_CancelEvent(TapeEvent);
      break;
    case 1:
      StartEvent(Tape_PlayStep);
      break;
    case 2:
      Sched_CancelEvent(TapeEvent);
      // Rewind and forward stop the event and set TapePos to the start or end of the data.
      // TapeBufPos at 512 makes the next ReadByte refill.
      TapePos = 0;
      TapeBufPos = kBufferSize;
      break;
    case 3:
      Sched_CancelEvent(TapeEvent);
      TapePos = TapeHeader.DataSize;
      TapeBufPos = kBufferSize;
      break;
    case 4:
      StartEvent(Tape_RecordStep);
      break;
    default:
      break;
  }
}

namespace {

// Reads one sample per period and keeps the left channel of stereo. Other channel counts give
// silence and read nothing. The step adds itself again, so playback runs until the event is
// cancelled.
void Tape_PlayStep() {
  int16_t sample = 0;
  switch (TapeHeader.Channels) {
    case 1:
      sample = ReadValue();
      break;
    case 2:
      sample = ReadValue();
      ReadValue();  // right channel, dropped
      break;
    default:
      break;
  }
  TapeIn_SetSample(sample);
  Sched_AddEvent(TapeEvent);
}

// Stores the current output sample, with a silent right channel for stereo, then updates
// TapeOutLevel through TapeOut_Decay over one event delay. Like playback, it adds itself again
// until cancelled.
void Tape_RecordStep() {
  int16_t sample = TapeOut_Sample();
  switch (TapeHeader.Channels) {
    case 1:
      WriteValue(sample);
      break;
    case 2:
      WriteValue(sample);
      WriteValue(0);
      break;
    default:
      break;
  }
  TapeOutLevel = TapeOut_Decay(TapeOutLevel, TapeEvent.Delay);
  Sched_AddEvent(TapeEvent);
}

}  // namespace
