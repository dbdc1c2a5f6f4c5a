/*
 * Emulates the memory pack's flash command state machine on top of the BSMCFlash array. BSMC_Write
 * is the only way in. In command state 0 a byte is looked up in kActions and either changes the
 * read mode at once or sets CommandState. The following writes carry that command's confirmation,
 * address, count or data until Finish returns to state 0 and sets the ready bits. BSMC_Read
 * answers according to ReadMode, so what a read returns depends on the last command. The status
 * registers, page buffers, lock word and erase counters are shared by all commands, and
 * BSMC_PackBlock saves them with the whole array.
 */
#include "sfc/chips/bsmc.h"

#include <array>

#include "frame/common.h"
#include "sfc/sfc_state.h"

alignas(64) uint8_t BSMCFlash[kBSMCSize];
constinit TBSMCState BSMC{};

namespace {

TBSMCState& M = BSMC;

uint8_t blockData[kBSMCBlockSize];

// What a write in command state 0 does with its byte.
enum TAction : uint8_t {
  kSelectArray,  // read mode := array, unless asleep
  // These actions have enum values 1 to 15; the states they stand for (1-8, 10, 11, 13-17) come
  // from kNextState. States 9, 12, 18 and 19 have no action and are reached only by stepping from
  // the state before.
  kState1, kState2, kState3, kState4, kState5, kState6, kState7, kState8,
  kState10, kState11, kState13, kState14, kState15, kState16, kState17,
  kCompatibleStatus, kExtendedStatus, kSwapAndStatus, kPageBuffer, kIdentification,
  kSleep, kClearStatus, kWake,
};

struct TRange {
  uint8_t First, Last;
  TAction Action;
};

constexpr TRange kCommandRanges[] = {
    {0x10, 0x10, kState2}, {0x40, 0x40, kState2}, {0xF9, 0xF9, kState2},
    {0x20, 0x20, kState1}, {0x77, 0x77, kState3}, {0x97, 0x97, kState4},
    {0x99, 0x99, kState5}, {0xA7, 0xA7, kState6}, {0xA9, 0xA9, kState6},
    {0xB0, 0xB0, kState7}, {0xFB, 0xFB, kState8}, {0xFD, 0xFD, kState8},
    {0x74, 0x74, kState10}, {0x08, 0x08, kState11}, {0x0C, 0x0C, kState11},
    {0x38, 0x38, kState13}, {0x96, 0x96, kState16}, {0x98, 0x98, kState16},
    {0xE0, 0xE0, kState17}, {0x70, 0x70, kCompatibleStatus}, {0x71, 0x71, kExtendedStatus},
    {0x73, 0x73, kExtendedStatus}, {0x72, 0x72, kSwapAndStatus}, {0x75, 0x75, kPageBuffer},
    {0x90, 0x90, kIdentification}, {0x80, 0x80, kSleep}, {0xF0, 0xF0, kSleep},
    {0x50, 0x50, kClearStatus}, {0xFF, 0xFF, kWake},
    // The next write is an error (54 values).
    {0x06, 0x07, kState15}, {0x09, 0x09, kState15}, {0x16, 0x19, kState15},
    {0x26, 0x29, kState15}, {0x36, 0x37, kState15}, {0x39, 0x39, kState15},
    {0x46, 0x49, kState15}, {0x56, 0x59, kState15}, {0x66, 0x69, kState15},
    {0x76, 0x76, kState15}, {0x78, 0x79, kState15}, {0x86, 0x89, kState15},
    {0xA6, 0xA6, kState15}, {0xA8, 0xA8, kState15}, {0xB6, 0xB9, kState15},
    {0xC6, 0xC9, kState15}, {0xD6, 0xD9, kState15}, {0xE6, 0xE9, kState15},
    {0xF6, 0xF8, kState15},
    // The next write latches, the one after it is an error (61 values).
    {0x0A, 0x0B, kState14}, {0x0D, 0x0D, kState14}, {0x1A, 0x1D, kState14},
    {0x2A, 0x2D, kState14}, {0x3A, 0x3D, kState14}, {0x4A, 0x4D, kState14},
    {0x5A, 0x5D, kState14}, {0x6A, 0x6D, kState14}, {0x7A, 0x7D, kState14},
    {0x8A, 0x8D, kState14}, {0x9A, 0x9D, kState14}, {0xAA, 0xAD, kState14},
    {0xBA, 0xBD, kState14}, {0xCA, 0xCD, kState14}, {0xDA, 0xDD, kState14},
    {0xEA, 0xED, kState14}, {0xFA, 0xFA, kState14}, {0xFC, 0xFC, kState14},
};

constexpr std::array<TAction, 256> BuildActions() {
  std::array<TAction, 256> a{};
  // Every value that no range names selects the array read mode.
  for (TAction& x : a) x = kSelectArray;
  for (const TRange& r : kCommandRanges)
    for (int v = r.First; v <= r.Last; v++) a[static_cast<size_t>(v)] = r.Action;
  return a;
}
constexpr std::array<TAction, 256> kActions = BuildActions();

// Indexed by TAction: kState10 has enum value 9, so kNextState[9] gives state 10.
constexpr uint8_t kNextState[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 17};

constexpr uint8_t kDeviceInformation[10] = {0x4D, 0x50, 0x04, 0x1A, 0x00, 0x00, 0x20, 0x41, 0x65, 0x36};

inline bool Asleep() { return M.GSR & 0x10; }
// GSR bit 0 picks which half of PageBuffers is in use; Finish and command $72 toggle it.
inline uint8_t* PageBuffer() { return M.PageBuffers + 256 * (M.GSR & 1); }
inline uint32_t BlockOf(uint32_t offset) { return (offset >> 16) & 15; }
inline bool Unlocked(uint32_t block) { return (M.LockWord >> block) & 1; }

void Finish() {
  // The selected page buffer swaps only when the last command has bit 7 set and bit 1 clear: $E0
  // and $99 swap it, $FB and $97 do not.
  if ((M.LastCommand & 0x82) == 0x80) M.GSR ^= 1;
  M.GSR |= 0x80;
  M.CSR |= 0x80;
  M.CommandState = 0;
}

void Error() {
  M.GSR |= 0x20;
  M.CSR |= 0x30;
}

// The block's lock bit as checked goes into its BSR bit 6; true when set.
bool CheckLock(uint32_t block) {
  const bool unlocked = Unlocked(block);
  M.BSR[block] = static_cast<uint8_t>((M.BSR[block] & ~0x40) | (unlocked ? 0x40 : 0));
  return unlocked;
}

void LockedError(uint32_t block) {
  M.BSR[block] |= 0x20;
  Error();
}

void ProgramByte(uint32_t offset, uint8_t value) {
  offset &= kBSMCSize - 1;
  const uint32_t block = BlockOf(offset);
  // A locked block leaves the byte untouched and sets the error bits of the block, GSR and CSR.
  if (!CheckLock(block)) {
    LockedError(block);
    return;
  }
  BSMCFlash[offset] &= value;  // programming only clears bits
  M.ExtendedStatus = 0xF0;
}

void EraseBlock(uint32_t block) {
  // Unlike a locked program, a locked erase sets only CSR bit 5 and puts $55 into ExtendedStatus.
  if (!CheckLock(block)) {
    M.BSR[block] |= 0x20;
    M.GSR |= 0x20;
    M.CSR |= 0x20;
    M.ExtendedStatus = 0x55;
    return;
  }
  // The counter advances only on an erase that happens; BSMC_Reset starts each at $80000000.
  M.EraseCounters[block]++;
  Common_FillBytes(BSMCFlash + block * 0x10000, 0xFF, 0x10000);
}

void PageBufferToFlash(uint32_t offset) {
  const uint8_t* buffer = PageBuffer();
  uint32_t at = offset & (kBSMCSize - 1);
  // Count + 1 bytes are programmed. Each is ANDed with the page-buffer byte at the same low
  // address byte, so the buffer position follows the flash address, not n.
  for (uint32_t n = 0; n <= M.Count; n++) {
    BSMCFlash[at] &= buffer[at & 0xFF];
    // The address wraps inside the current 64 KB block; if it wraps while bytes remain, the block
    // gets the error and the rest is dropped. From $3FFFE with Count 3, $3FFFE and $3FFFF are
    // programmed, then the wrap to $30000 stops it.
    const uint32_t next = ((at + 1) & 0xFFFF) | (at & 0xF0000);
    if ((next & 0xFFFF) == 0 && n < M.Count) {  // the block ends first
      LockedError(BlockOf(at));
      return;
    }
    at = next;
  }
}

void UploadEraseCounts() {
  uint8_t* buffer = PageBuffer();
  // Counter 4g + k goes as a little-endian 32-bit value to offset 64g + 8k of the selected buffer,
  // so the sixteen counters sit in four groups 64 bytes apart.
  for (int g = 0; g < 4; g++)
    for (int k = 0; k < 4; k++) Common_PutLE32(buffer + 64 * g + 8 * k, M.EraseCounters[4 * g + k]);
  Common_PutLE16(buffer + 6, 6);
}

void Command(uint8_t value) {
  // Finish decides the page-buffer swap from this value.
  M.LastCommand = value;
  const TAction action = kActions[value];
  // A command that needs more bytes only sets the state; the read mode stays as it was.
  if (action >= kState1 && action <= kState17) {
    M.CommandState = kNextState[action];
    return;
  }
  switch (action) {
    case kCompatibleStatus: M.ReadMode = BSMC_READ_COMPATIBLE_STATUS; break;
    case kExtendedStatus: M.ReadMode = BSMC_READ_EXTENDED_STATUS; break;
    case kSwapAndStatus:
      M.GSR ^= 1;
      M.ReadMode = BSMC_READ_EXTENDED_STATUS;
      break;
    case kPageBuffer: M.ReadMode = BSMC_READ_PAGE_BUFFER; break;
    case kIdentification: M.ReadMode = BSMC_READ_IDENTIFICATION; break;
    case kSleep:
      M.GSR |= 0x10;
      M.ReadMode = BSMC_READ_COMPATIBLE_STATUS;
      break;
    case kClearStatus:
      if (Asleep()) break;
      // $DB clears bits 5 and 2 of every BSR, $C7 clears CSR bits 3-5, and GSR loses only its
      // error bit.
      for (uint8_t& b : M.BSR) b &= 0xDB;
      M.CSR &= 0xC7;
      M.GSR &= 0xDF;
      M.ExtendedStatus = 0;
      M.ReadMode = BSMC_READ_ARRAY;
      break;
    case kWake:
      M.GSR &= static_cast<uint8_t>(~0x10);
      M.ReadMode = BSMC_READ_ARRAY;
      break;
    default:
      // While asleep, an unrecognised byte leaves the read mode unchanged.
      if (!Asleep()) M.ReadMode = BSMC_READ_ARRAY;
      break;
  }
}

inline void Confirmed(uint8_t value, void (*action)(uint32_t), uint32_t offset) {
  // Only $D0 confirms; any other byte cancels the command with an error. Either way the chip
  // becomes ready and returns to state 0.
  if (value == 0xD0) action(offset);
  else Error();
  Finish();
}

void PackState() { State_RunPack(blockData, kBSMCBlockSize, false, BSMC_PackBlock); }

void AfterLoad() { State_RunPack(blockData, kBSMCBlockSize, true, BSMC_PackBlock); }

// A command state or read mode the state machine has no step for. They
// are the record's first fields (BSMC_PackBlock): read in place, so the
// check does not copy the megabyte of flash the record holds.
const char* Check(const uint8_t* data, uint32_t) {
  // CommandState is the packed record's first 4 bytes (little-endian) and ReadMode its byte 4, so
  // these offsets must follow BSMC_PackBlock's first fields.
  const uint32_t commandState = Common_GetLE32(data);
  const uint8_t readMode = data[4];
  // 19 is the highest state BSMC_Write has a case for.
  return readMode > BSMC_READ_IDENTIFICATION || commandState > 19 ? "command state or read mode out of range"
                                                                  : nullptr;
}

constinit TStateBlock bsmcBlock =
    State_Checked(State_Block("BSMC", blockData, kBSMCBlockSize, AfterLoad, PackState), Check);

}  // namespace

void BSMC_PackBlock(TStatePack& p) {
  // This order is the block's layout: 4 + 3 x 1 + 2 x 2 + 3 x 1 + 16 + 1 MB + 512 + 16 x 4 + 2
  // bytes make kBSMCBlockSize, 1049184.
  p.Field(M.CommandState);
  p.Field(M.ReadMode);
  p.Field(M.LastCommand);
  p.Field(M.Configuration);
  p.Field(M.LatchedAddress);
  p.Field(M.Count);
  p.Field(M.GSR);
  p.Field(M.CSR);
  p.Field(M.ExtendedStatus);
  p.Bytes(M.BSR, 16);
  p.Bytes(BSMCFlash, kBSMCSize);
  p.Bytes(M.PageBuffers, 512);
  for (uint32_t& c : M.EraseCounters) p.Field(c);
  p.Field(M.LockWord);
}

void BSMC_Clear() { Common_FillBytes(BSMCFlash, 0xFF, kBSMCSize); }

void BSMC_Load(const uint8_t* data, size_t length) {
  // Shorter data leaves the rest of the array as it was; BSMC_Clear erases it first when needed.
  Common_MoveBytes(BSMCFlash, data, length < kBSMCSize ? length : kBSMCSize);
}

void BSMC_Reset() {
  // The array, page buffers, Count, LatchedAddress and Configuration keep their values.
  M.CommandState = 0;
  // $86 has the ready bit set, page buffer 0 selected and the sleep bit clear, so the check below
  // always selects array reads.
  M.GSR = 0x86;
  M.CSR = 0x80;
  for (uint32_t& c : M.EraseCounters) c = 0x80000000u;
  for (uint8_t& b : M.BSR) b = 0x80;
  M.LockWord = 0xFFFF;
  if (!Asleep()) M.ReadMode = BSMC_READ_ARRAY;
}

void BSMC_Attach() {
  M = TBSMCState{};
  BSMC_Reset();
  State_RegisterBlock(bsmcBlock);
}

uint8_t BSMC_Read(uint32_t offset) {
  switch (M.ReadMode) {
    case BSMC_READ_ARRAY: return BSMCFlash[offset & (kBSMCSize - 1)];
    case BSMC_READ_EXTENDED_STATUS:
      // Offset 2 within a block gives that block's BSR; offsets 4 and 6 give the global registers
      // in any block.
      switch (offset & 0xFFFF) {
        case 2: return M.BSR[BlockOf(offset)];
        case 4: return M.GSR;
        case 6: return M.ExtendedStatus;
        default: return 0;
      }
    case BSMC_READ_COMPATIBLE_STATUS: return M.CSR;
    case BSMC_READ_PAGE_BUFFER: return PageBuffer()[offset & 0xFF];
    default:
      // The whole offset is compared, so only offsets 0 and 1 give these two bytes; elsewhere the
      // answer depends on offset bits 0-2 alone.
      if (offset == 0) return 0xB0;
      if (offset == 1) return 0xA8;
      return (offset & 7) == 2 ? 0x63 : 0x20;
  }
}

void BSMC_Write(uint32_t offset, uint8_t value) {
  offset &= kBSMCSize - 1;
  const uint32_t block = BlockOf(offset);
  switch (M.CommandState) {
    case 0: Command(value); break;
    case 1: Confirmed(value, EraseBlock, block); break;
    case 2:
      ProgramByte(offset, value);
      Finish();
      break;
    // A confirmed lock clears the block's LockWord bit; only BSMC_Reset sets it again.
    case 3: Confirmed(value, [](uint32_t b) { M.LockWord &= static_cast<uint16_t>(~(1u << b)); }, block); break;
    case 4:
      // Every block is checked; each locked one gets BSR and GSR error bits, and unlocked ones
      // only get BSR bit 6.
      Confirmed(value, [](uint32_t) {
        for (uint32_t n = 0; n < 16; n++)
          if (!CheckLock(n)) {
            M.BSR[n] |= 0x20;
            M.GSR |= 0x20;
          }
      }, block);
      break;
    case 5: Confirmed(value, [](uint32_t) { UploadEraseCounts(); }, block); break;
    case 6: Confirmed(value, [](uint32_t) { for (uint32_t n = 0; n < 16; n++) EraseBlock(n); }, block); break;
    // $B0 confirmed changes only the ready state and, through Finish, the page-buffer selection.
    case 7: Confirmed(value, [](uint32_t) {}, block); break;
    case 8: case 11: case 14: case 17:
      // The first data write latches offset bits 0-15 and the count's low byte; the next state
      // takes the high byte.
      M.LatchedAddress = static_cast<uint16_t>(offset);
      M.Count = value;
      M.CommandState++;
      break;
    case 9: {
      M.Count = static_cast<uint16_t>(M.Count | (value << 8));
      // The low byte goes to the address whose bit 0 is the latched one, the high byte to its
      // neighbour. With an odd latched address and offset $20000, the low byte lands at $20001 and
      // the high byte at $20000.
      const uint32_t at = (offset & ~1u) | (M.LatchedAddress & 1u);
      ProgramByte(at, static_cast<uint8_t>(M.Count));
      ProgramByte(at ^ 1u, static_cast<uint8_t>(M.Count >> 8));
      Finish();
      break;
    }
    case 10:
      PageBuffer()[offset & 0xFF] = value;
      Finish();
      break;
    case 12:
      M.Count = static_cast<uint16_t>(M.Count | (value << 8));
      // The lock is checked for the block of this write's offset, which is also where the copy
      // starts; the latched address is not used.
      if (!Unlocked(block)) LockedError(block);
      else PageBufferToFlash(offset);
      Finish();
      break;
    case 13:
      if (!(offset & 1) && value == 0xD0) {
        // The bytes go to the even positions 0-18 of the selected buffer; odd positions keep their
        // contents.
        for (int i = 0; i < 10; i++) PageBuffer()[2 * i] = kDeviceInformation[i];
        M.ExtendedStatus = 0xFD;
      } else {
        Error();
      }
      Finish();
      break;
    case 15:
      // The lock check only updates BSR bit 6 before the error.
      CheckLock(block);
      Error();
      Finish();
      break;
    case 16:
      if (value >= 1 && value <= 4) M.Configuration = value;
      else M.CSR |= 0x30;
      Finish();
      break;
    case 18:
      M.Count = static_cast<uint16_t>(M.Count | (value << 8));
      M.CommandState = 19;
      break;
    case 19:
      PageBuffer()[offset & 0xFF] = value;
      // Count is tested before it is decremented, so Count + 1 bytes are taken: with Count 2, the
      // third write finishes the command.
      if (M.Count-- == 0) Finish();
      break;
    default:
      M.CommandState = 0;
      break;
  }
}
