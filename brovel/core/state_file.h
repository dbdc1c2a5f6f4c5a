// StateFile: Super Brovel's "BPS2" state files. A file is a chain of chunks,
// each an 8-byte TStateChunkHeader (tag, body length, little-endian) and
// its body: "BPS2" with the 166-byte TStateFileInfo first, then the units'
// chunks in the order of kStateChunks, then "SRST" with no body.
//
// Each unit owns one chunk over its one state record: a row of
// kStateChunks names its tag, body length, when it is written and taken,
// and its routines (save: header and body into the buffer; load: from the
// body). A row whose unit is not built yet has no routines: nothing is
// written for it and a chunk of its tag is skipped. Later units fill their
// rows (and add rows of their own, with new tags, for values a load needs
// beyond a block whose layout is fixed).
//
// The reader checks the whole file before it applies anything: the header,
// every chunk's length against the file, each fixed-size chunk it takes at
// its exact length, the closing "SRST", and the values of every chunk it
// takes (its row's check); a short or corrupt file, or one with a value a
// unit cannot take, changes nothing. The last is logged in colour 12 as
// 'State file not loaded, record "TAG": <why>: <file>'. Unknown tags are
// skipped by their length; the chunks may come in any order, though a
// chunk that completes another ("SAPX", "SDSX", "SDSO", "SPPX", "SAX1",
// "SAX2", "SRUX", "SRUF", "SROW") is applied after it only when the file
// has them in that order, as this writer does. Before any chunk is applied the values that only
// the later chunks hold start as at power-on (FrameLoop_ClearRunState and
// the fixed chunks' loads), so a file without them gives one run whatever
// ran before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brovel {

constexpr uint32_t kStateChunkHeaderSize = 8;
constexpr uint32_t kStateFileInfoSize = 166;

struct TStateChunkHeader {
  char Tag[4];
  uint32_t Length;
};

struct TStateFileInfo {
  uint8_t VersionMinor;    // 2
  uint8_t VersionMajor;    // 1
  char Product[64];        // "Super Brovel <Personal Edition>", zero-padded
  char Description[64];    // the user's, zero-padded
  char Author[32];
  uint32_t FileDate;       // DOS date-time of the save
};
// Filled by the state manager (Description, Author) before a write, and by
// the writer (versions, product, date); the reader leaves it alone.
extern TStateFileInfo StateInfo;
void StateFile_PutInfo(const TStateFileInfo& info, uint8_t* out);  // 166 bytes
TStateFileInfo StateFile_GetInfo(const uint8_t* in);

// Body length of the variable "SRAM" row.
constexpr uint32_t kStateLengthSram = 0xFFFFFFFF;

// The chunks of a file being read that the reader takes, for a check that
// needs the values of another chunk.
struct TStateChunkRow;
struct TTakenChunk {
  const TStateChunkRow* Row;
  const uint8_t* Body;
  uint32_t Length;
};
struct TTakenChunks {
  const TTakenChunk* Chunks;
  size_t Count;
  // The body of the taken chunk of this tag (the last one), or nullptr.
  const uint8_t* Find(const char* tag) const;
};
// Why a chunk's values cannot be taken by its unit ("step out of range"),
// or nullptr when they can.
using TChunkCheck = const char* (*)(const uint8_t* body, uint32_t length, const TTakenChunks& file);

struct TStateChunkRow {
  const char* Tag;               // four characters
  uint32_t Length;               // body bytes (kStateLengthSram: SramSize)
  bool (*Written)();             // written when true (nullptr: always)
  bool (*Taken)();               // read when true (nullptr: always)
  void (*Save)(uint8_t* out);    // chunk header and body
  void (*Load)(const uint8_t* body, uint32_t length);
  TChunkCheck Check;             // nullptr: every value is taken
  // A chunk whose length varies: the body's length now (nullptr: Length).
  // Length is then the most it holds; a longer one makes the file not
  // whole, and its check says which lengths it takes.
  uint32_t (*Size)();
};
extern const TStateChunkRow kStateChunks[];
extern const uint32_t kStateChunkCount;

// Writes a state of the running machine; false when no image is loaded or
// the file could not be written (the old file then stays; reason, when
// given, is then the file layer's reason, and left as it is otherwise).
bool StateFile_Write(const std::string& name, std::string* reason = nullptr);
// Restores the machine from a state; false (nothing changed) when no image
// is loaded, the file cannot be read, or it is not a whole "BPS2" file.
bool StateFile_Read(const std::string& name);

}  // namespace brovel
