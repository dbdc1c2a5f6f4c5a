// Save-state blocks and ".bps" state files. A state file is a "BPS3" header
// record followed by one record (tag, 32-bit little-endian size, data) per
// registered block, in registration order.
//
// A file is checked whole before anything of it is applied: every record
// head complete with a printable tag, every length within the file, each
// record a block takes of that block's size (at most that size for a block
// of varying length) and of values its unit can take
// (the block's Check), and a record for every block the machine needs (all but the extra blocks, which units added later to
// their state: a file written before them still loads). The n-th record of
// a tag goes to the n-th registered block of that tag; records no block
// takes (another build's extras) are skipped. A file that fails any check
// changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

using TStateHook = void (*)();
// Looks at a record's bytes before any record of the file is applied:
// nullptr when the unit can take every value they hold, else what it cannot
// take ("step index out of range"); the file is then refused. The reader
// calls it only with a record of the block's own size.
using TStateCheck = const char* (*)(const uint8_t* data, uint32_t size);

struct TStateBlock {
  TStateBlock* Next;
  char Tag[4];
  uint32_t Size;
  void* Data;
  TStateHook AfterLoad;   // after the block's bytes were read; nullptr: none
  TStateHook BeforeSave;  // before any block of a file is written
  bool Extra = false;     // a file without it still loads
  TStateCheck Check = nullptr;  // nullptr: every value is taken
  // A block of varying length (an extra block): Size is the most a record
  // of it holds; a save writes the first Used bytes of Data, and no record
  // at all while Used is 0 (its before-save hook sets Used). A record of
  // any length up to Size is taken; StateRecordSize tells the after-load
  // how many bytes it brought.
  bool Variable = false;
  uint32_t Used = 0;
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

// A block built at compile time: the tag cut to 4 characters and padded
// with spaces. Blocks are declared
// `constinit TStateBlock X = State_Block("TAG", data, size, afterLoad, beforeSave);`
// so they hold their values from program start.
constexpr TStateBlock State_Block(const char* tag, void* data, uint32_t size,
                                  TStateHook afterLoad = nullptr,
                                  TStateHook beforeSave = nullptr) {
  TStateBlock b{nullptr, {' ', ' ', ' ', ' '}, size, data, afterLoad, beforeSave, false, nullptr, false, 0};
  for (int i = 0; i < 4 && tag[i] != 0; i++) b.Tag[i] = tag[i];
  return b;
}
// The same for a block a unit added to its state after files without it
// were written: such a file still loads, and the unit keeps or rebuilds
// what the block would have brought.
constexpr TStateBlock State_ExtraBlock(const char* tag, void* data, uint32_t size,
                                       TStateHook afterLoad = nullptr,
                                       TStateHook beforeSave = nullptr) {
  TStateBlock b = State_Block(tag, data, size, afterLoad, beforeSave);
  b.Extra = true;
  return b;
}

// An extra block of varying length, at most size bytes (TStateBlock's
// Variable): `State_VariableBlock(State_ExtraBlock(...))`.
constexpr TStateBlock State_VariableBlock(TStateBlock block) {
  block.Extra = true;
  block.Variable = true;
  return block;
}

// The block with the check of its records' values:
// `constinit TStateBlock X = State_Checked(State_Block(...), CheckRoutine);`
constexpr TStateBlock State_Checked(TStateBlock block, TStateCheck check) {
  block.Check = check;
  return block;
}

// Moves a state record to or from the bytes of its save block, field by
// field in the block's order, little-endian whatever the host. A unit lists
// its fields once, in one routine that takes a TStatePack, and calls it with
// a packing pack before a save and an unpacking one after a load.
class TStatePack {
 public:
  TStatePack(uint8_t* data, uint32_t size, bool unpacking)
      : data_(data), size_(size), unpacking_(unpacking) {}
  bool Unpacking() const { return unpacking_; }
  uint32_t Offset() const { return at_; }

  // An integer, enum or bool field: sizeof(T) bytes.
  template <class T>
  void Field(T& value) {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a field is an integer");
    using U = typename FieldBits<T>::Type;
    if (at_ + sizeof(U) > size_) return;
    if (unpacking_) {
      U v = 0;
      for (uint32_t i = 0; i < sizeof(U); i++) v = static_cast<U>(v | (U(data_[at_ + i]) << (8 * i)));
      if constexpr (std::is_same_v<T, bool>)
        value = v != 0;
      else
        value = static_cast<T>(v);
    } else {
      const U v = static_cast<U>(value);
      for (uint32_t i = 0; i < sizeof(U); i++) data_[at_ + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    at_ += sizeof(U);
  }
  // A byte array, as it stands.
  void Bytes(void* bytes, uint32_t n);
  // Bytes the block keeps for nothing: written as zeros, skipped when read.
  void Zeros(uint32_t n);

 private:
  template <class T, bool = std::is_enum_v<T>>
  struct FieldBits {
    using Type = std::make_unsigned_t<std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>>;
  };
  template <class T>
  struct FieldBits<T, true> {
    using Type = std::make_unsigned_t<std::underlying_type_t<T>>;
  };

  uint8_t* data_;
  uint32_t size_;
  bool unpacking_;
  uint32_t at_ = 0;
};

// Runs a unit's pack routine over its block's bytes: packing them before a
// save, unpacking them after a load.
using TStatePackRoutine = void (*)(TStatePack& p);
void State_RunPack(void* data, uint32_t size, bool unpacking, TStatePackRoutine pack);

// Sets tag, data, size and the hooks (does not register); the block is one
// a file must hold, with no check (set Check after).
void State_InitBlock(TStateBlock& block, const char* tag, void* data, uint32_t size,
                     TStateHook afterLoad = nullptr, TStateHook beforeSave = nullptr);
// The same for an extra block (State_ExtraBlock).
void State_InitExtraBlock(TStateBlock& block, const char* tag, void* data, uint32_t size,
                          TStateHook afterLoad = nullptr, TStateHook beforeSave = nullptr);
void State_RegisterBlock(TStateBlock& block);
void State_ClearBlocks();
TStateBlock* State_BlockList();
void State_FillHeader();
// The state file of an image: the Breakpoints folder (or the image's own
// folder) + the image's file name with ".bps".
std::string State_FileName(const std::string& imageName);
// Writes through the file layer; false on failure (reported: the log line
// and a box, "The state could not be saved." then the file and the
// reason), the previous file then stays as it was.
bool State_SaveFile(const std::string& imageName);
// False when the file is missing, cannot be read (logged) or fails a check,
// a block's Check included (logged in colour 12 with what is wrong, and
// "The state could not be loaded." in a box); nothing is changed then. True logs "State loaded." in
// colour 11 unless report is false.
bool State_LoadFile(const std::string& imageName, bool report = true);
