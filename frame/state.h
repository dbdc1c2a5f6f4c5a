// Save-state blocks and ".bps" state files. A state file is a "BPS3" header
// record followed by one record (tag, 32-bit little-endian size, data) per
// registered block, in registration order.
#pragma once

#include <cstdint>
#include <string>

using TStateHook = void (*)();

struct TStateBlock {
  TStateBlock* Next;
  char Tag[4];
  uint32_t Size;
  void* Data;
  TStateHook AfterLoad;   // after the block's bytes were read; nullptr: none
  TStateHook BeforeSave;  // before any block of a file is written
};

// Data of the "BPS3" block: 38 bytes.
struct TStateFileHeader {
  uint8_t Version;  // 9
  uint8_t One;      // 1
  char Product[32];
  uint8_t DateTime[4];  // DOS date-time, little-endian
};
static_assert(sizeof(TStateFileHeader) == 38, "state header is 38 bytes");

extern TStateBlock StateHeader;
extern TStateFileHeader StateFileHeader;
// While a block's AfterLoad hook runs: the size of the file's record it was
// read from (a block that must be whole can refuse a record of another size).
extern uint32_t StateRecordSize;

// Sets tag, data and size and clears the hooks (does not register).
void State_InitBlock(TStateBlock& block, const char* tag, void* data, uint32_t size,
                     TStateHook afterLoad = nullptr, TStateHook beforeSave = nullptr);
void State_RegisterBlock(TStateBlock& block);
void State_ClearBlocks();
TStateBlock* State_BlockList();
void State_FillHeader();
// The state file of an image: the Breakpoints folder (or the image's own
// folder) + the image's file name with ".bps".
std::string State_FileName(const std::string& imageName);
// Writes through the file layer; false on failure (reported: log line and
// "The state could not be saved."), the previous file then stays as it was.
bool State_SaveFile(const std::string& imageName);
// False when the file is missing, cannot be read (logged) or is not a state
// file; nothing is changed then. True logs "State loaded." in colour 11.
bool State_LoadFile(const std::string& imageName);
