/*
 * Glue between the µPD77C25 core and the machine. Attaching clears the core's state, registers the
 * register-and-RAM block "DSPX" and the event block "DSPE", and schedules DSPEvent, which runs one
 * instruction each time it fires and then requeues itself. The S-CPU reaches the DSP through port
 * handlers that a MapBanks layout installs over a bank range and over the same range $80 banks
 * higher; one address bit picks the status byte or the data register. A LoadFirmware call only
 * records an image number, and UPD77C25_ReadFirmware later fills both ROMs from that image, either
 * a plain dump or a packed file.
 */
#include "sfc/chips/upd77c25.h"

#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "platform/host_file.h"
#include "sfc/sfc_bus.h"

// Attach sets up the state and the event; Reset goes straight to the core's reset.
constinit TChipRecord UPD77C25Chip = Chip_Record("UPD77C25", UPD77C25_Attach, nullptr, UPD77C25_Reset);
TSchedEvent DSPEvent;
// Stays 0 until a LoadFirmware call sets it; ReadFirmware maps 0 to the same file as image 2.
uint8_t UPD77C25FirmwareImage = 0;
uint8_t UPD77C25Block[kUPD77C25BlockSize];

namespace {

constinit TStateBlock DSPXBlock =
    State_Block("DSPX", UPD77C25Block, kUPD77C25BlockSize, UPD77C25_AfterLoad, UPD77C25_BeforeSave);

// ---- the event block ----

uint8_t EventBlockData[4];

// A pending event saves the ticks it still has to wait. One that is not queued saves its full
// Delay, so after a load it waits a whole period.
void PackEvent() {
  const uint32_t left = Sched_IsPending(DSPEvent) ? DSPEvent.Due - SchedTime : DSPEvent.Delay;
  Common_PutLE32(EventBlockData, left);
}

// The saved ticks are counted from the moment of the load, so the next instruction falls at the
// same offset within its period.
void UnpackEvent() { Sched_RequeueIn(DSPEvent, Common_GetLE32(EventBlockData)); }

// The next step is never further away than the board's period.
const char* CheckEvent(const uint8_t* data, uint32_t) {
  // Only the upper bound is checked here, against the Delay that Sched_SetupEvent gave the event.
  return Common_GetLE32(data) > DSPEvent.Delay ? "event time out of range" : nullptr;
}

constinit TStateBlock EventBlock = State_Checked(
    State_Block("DSPE", EventBlockData, sizeof(EventBlockData), UnpackEvent, PackEvent), CheckEvent);

// Save and load both run this, with State_RunPack choosing the direction, so the order of fields
// is the block's layout. The registers go first, with DP stored shifted up four bits, and the
// 256-word RAM follows.
void PackBlock(TStatePack& p) {
  UPD77C25_PackRegisters(p, true);
  p.Bytes(UPD77C25.RAM, sizeof(UPD77C25.RAM));
}

// ---- ports ----

inline void PortRead(uint32_t address, uint32_t selectBit) {
  // With the select bit set the read returns SR's high byte; with it clear it goes through the
  // byte sequencing of UPD77C25_ReadData.
  DataBus = (address & selectBit) ? UPD77C25_ReadStatus() : UPD77C25_ReadData();
  AccessClass = SFC_CLASS_PORT;
}

inline void PortWrite(uint32_t address, uint32_t selectBit) {
  // A write with the select bit set is dropped, since the status register cannot be written from
  // the S-CPU.
  if (!(address & selectBit)) UPD77C25_WriteData(DataBus);
}

// Each layout calls this twice, once for its banks and once for the same banks $80 higher. The
// first argument counts bank halves, twice the bank plus one when the layout starts at a bank's
// second half.
void MapPorts(int first, int count, bool a12) {
  SFC_SetBankHalfReads(a12 ? UPD77C25_PortReadA12 : UPD77C25_PortReadA14, first, count);
  SFC_SetBankHalfWrites(a12 ? UPD77C25_PortWriteA12 : UPD77C25_PortWriteA14, first, count);
}

// ---- firmware ----

// Bounded reads of a firmware image.
struct TImageReader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;

  // Written as a subtraction so a huge n cannot wrap. It relies on At never passing Size, which
  // holds because every advance is checked here first.
  bool Has(size_t n) const { return n <= Size - At; }
  uint8_t Byte() { return Data[At++]; }
  uint16_t Word() {
    const uint16_t v = Common_GetLE16(Data + At);
    At += 2;
    return v;
  }
};

// Three little-endian bytes with the top byte forced to $FF. For example, bytes $12 $34 $56 give
// $FF563412, the same shape ReadDump gives a program word.
uint32_t Entry(const uint8_t* dictionary, uint32_t index) {
  const uint8_t* e = dictionary + 3 * index;
  return 0xFF000000u | e[0] | (e[1] << 8) | (e[2] << 16);
}

// No firmware file is larger than this: the format's own fields bound a
// packed µPD77C25 image to about 135 KB and a SETA image to about 106 KB.
constexpr size_t kFirmwareFileMax = 0x40000;

}  // namespace

// ---- module ----

void UPD77C25_RegisterState() {
  // The event comes off the list before the blocks are registered, so attaching twice does not
  // queue it twice.
  Sched_CancelEvent(DSPEvent);
  State_RegisterBlock(DSPXBlock);
}

void DSP_RegisterEventBlock() {
  State_RegisterBlock(EventBlock);
}

void UPD77C25_Attach() {
  UPD77C25 = TUPD77C25State{};
  UPD77C25_RegisterState();
  DSP_RegisterEventBlock();
  // The period becomes DSPEvent.Delay, which CheckEvent later uses as its bound.
  Sched_SetupEvent(DSPEvent, "UPD77C25", kUPD77C25Period, UPD77C25_Event);
  Sched_AddEvent(DSPEvent);
}

void UPD77C25_Event() {
  UPD77C25_Step();
  // Requeues the event after the step has run.
  Sched_InsertEvent(&DSPEvent);
}

// The false flag packs the live state into the block bytes; AfterLoad passes true to unpack them
// back.
void UPD77C25_BeforeSave() { State_RunPack(UPD77C25Block, kUPD77C25BlockSize, false, PackBlock); }
// Every field is masked where the core uses it, so nothing loaded can be out
// of range.
void UPD77C25_AfterLoad() { State_RunPack(UPD77C25Block, kUPD77C25BlockSize, true, PackBlock); }

// ---- ports and maps ----

void UPD77C25_PortReadA14(uint32_t address) { PortRead(address, 0x4000); }
void UPD77C25_PortWriteA14(uint32_t address) { PortWrite(address, 0x4000); }
void UPD77C25_PortReadA12(uint32_t address) { PortRead(address, 0x1000); }
void UPD77C25_PortWriteA12(uint32_t address) { PortWrite(address, 0x1000); }

void UPD77C25_MapBanks30() {
  MapPorts(0x30 * 2 + 1, 16, false);
  MapPorts(0xB0 * 2 + 1, 16, false);
}

void UPD77C25_MapBanks20() {
  MapPorts(0x20 * 2 + 1, 32, false);
  MapPorts(0xA0 * 2 + 1, 32, false);
}

void UPD77C25_MapBanks60() {
  MapPorts(0x60 * 2, 16, false);
  MapPorts(0xE0 * 2, 16, false);
}

void UPD77C25_MapBanks00() {
  // Called before the ports are mapped, as in MapBanks00And20.
  SFC_ForwardPages6000();
  MapPorts(0x00 * 2, 32, true);
  MapPorts(0x80 * 2, 32, true);
}

void UPD77C25_MapBanks00And20() {
  SFC_ForwardPages6000();
  MapPorts(0x00 * 2, 16, true);
  MapPorts(0x20 * 2, 16, true);
  MapPorts(0x80 * 2, 16, true);
  MapPorts(0xA0 * 2, 16, true);
}

// ---- firmware ----

void UPD77C25_LoadFirmware1() { UPD77C25FirmwareImage = 1; }
void UPD77C25_LoadFirmware2() { UPD77C25FirmwareImage = 2; }
void UPD77C25_LoadFirmware3() { UPD77C25FirmwareImage = 3; }
void UPD77C25_LoadFirmware4() { UPD77C25FirmwareImage = 4; }
void UPD77C25_LoadFirmware5() { UPD77C25FirmwareImage = 5; }

// A 16-bit dictionary length L and L bytes of 3-byte entries; 16-bit program
// codes up to $FFFF (entry: bits 10-0, repeat: bits 15-11 plus 1); a 16-bit
// count N of packed data bytes, decoded as runs: a byte equal to the one
// before is followed by a count c and stands for c + 1 more of it.
bool UPD77C25_UnpackFirmware(const uint8_t* image, size_t size, const char*& reason) {
  TImageReader r{image, size};
  // Set first so that every bare false return below reports a truncated image.
  reason = "cut short";
  if (!r.Has(2)) return false;
  const uint32_t length = r.Word();
  if (!r.Has(length)) return false;
  const uint8_t* dictionary = image + r.At;
  // Spare bytes past the last whole entry are skipped: a length of 8 gives 2 entries and leaves 2
  // bytes unused.
  const uint32_t entries = length / 3;
  r.At += length;

  uint32_t words = 0;
  for (;;) {
    if (!r.Has(2)) return false;
    const uint32_t code = r.Word();
    // $FFFF would decode as entry $7FF repeated 32 times, but it is taken as the end mark instead.
    if (code == 0xFFFF) break;
    const uint32_t index = code & 0x7FF;
    // The repeat count runs from 1 to 32. For example, code $1805 gives entry 5 written 4 times.
    const uint32_t count = (code >> 11) + 1;
    if (index >= entries) {
      reason = "a program code names no dictionary entry";
      return false;
    }
    // Compared as a remainder so words + count cannot overflow.
    if (count > kUPD77C25ProgramWords - words) {
      reason = "the program runs past the program ROM";
      return false;
    }
    const uint32_t word = Entry(dictionary, index);
    for (uint32_t i = 0; i < count; i++) UPD77C25ProgramROM[words++] = word;
  }

  if (!r.Has(2)) return false;
  uint32_t left = r.Word();
  constexpr uint32_t kDataBytes = 2 * kUPD77C25DataWords;
  static_assert(sizeof(UPD77C25DataROM) >= kDataBytes, "data ROM bytes");
  uint32_t written = 0;
  // Data bytes go to the little-endian words byte by byte, whatever the host.
  auto put = [&](uint8_t b) {
    // Even byte positions fill a word's low half and odd positions its high half. Bytes $34 then
    // $12 make the word $1234.
    uint16_t& w = UPD77C25DataROM[written >> 1];
    w = (written & 1) ? static_cast<uint16_t>((w & 0x00FF) | (b << 8)) : static_cast<uint16_t>((w & 0xFF00) | b);
    written++;
  };
  if (left == 0 || !r.Has(1)) {
    reason = left == 0 ? "the data part is empty" : "cut short";
    return false;
  }
  // The first data byte cannot start a run, because nothing comes before it.
  uint8_t previous = r.Byte();
  put(previous);
  left--;
  // left counts the packed bytes still owed. A literal uses 1 of them and a run uses 2. For
  // example, A A 2 gives one A and then 3 more, 4 in all.
  while (left > 0) {
    if (!r.Has(1)) return false;
    const uint8_t x = r.Byte();
    if (x != previous) {
      if (written >= kDataBytes) {
        reason = "the data runs past the data ROM";
        return false;
      }
      put(x);
      // After a run, previous stays the same byte, so another copy of it right away starts another
      // run.
      previous = x;
      left--;
      continue;
    }
    // The count byte would fall outside the N bytes the header declared.
    if (left < 2) {
      reason = "a run's count lies past the data part";
      return false;
    }
    if (!r.Has(1)) return false;
    const uint32_t run = r.Byte() + 1u;
    if (run > kDataBytes - written) {
      reason = "the data runs past the data ROM";
      return false;
    }
    for (uint32_t i = 0; i < run; i++) put(x);
    left -= 2;
  }
  // A data part shorter than the ROM is accepted, and the caller has already zeroed the rest.
  // Bytes after the data part are never read.
  return true;
}

bool UPD77C25_ReadDump(const uint8_t* image, size_t size, uint32_t programWords, uint32_t dataWords) {
  // The size has to match exactly. For example, 2048 program words and 1024 data words need 8192
  // bytes. Both counts are also capped at the larger µPD96050 arrays, which both variants share.
  if (size != 3u * programWords + 2u * dataWords || programWords > kUPD96050ProgramWords ||
      dataWords > kUPD96050DataWords)
    return false;
  const uint8_t* p = image;
  for (uint32_t i = 0; i < programWords; i++, p += 3)
    UPD77C25ProgramROM[i] = 0xFF000000u | p[0] | (p[1] << 8) | (p[2] << 16);
  for (uint32_t i = 0; i < dataWords; i++, p += 2) UPD77C25DataROM[i] = Common_GetLE16(p);
  return true;
}

void DSP_ReadFirmwareFile(const char* relative, uint32_t programWords, uint32_t dataWords, TDSPUnpacker unpack) {
  // The ROMs are cleared first, so a missing or unreadable file leaves the DSP running on zeros.
  Common_ZeroBytes(UPD77C25ProgramROM, sizeof(UPD77C25ProgramROM));
  Common_ZeroBytes(UPD77C25DataROM, sizeof(UPD77C25DataROM));
  const std::string path = Common_DataFile(relative);
  std::vector<uint8_t> file;
  // The limit is one byte past the largest packed image, so the size tests below can recognise a
  // file that is too large.
  switch (Host_ReadFileAll(path, file, kFirmwareFileMax + 1)) {
    case HOST_READ_MISSING:
      Log_FileNotFound(false, path);
      return;
    case HOST_READ_FAILED:
      Host_LogFileFailure(HOST_FILE_READ, "Unable to read DSP firmware", path);
      return;
    case HOST_READ_OK:
      break;
  }
  // This reason is used only when neither branch below runs, for a file that is too large and not
  // a dump.
  const char* reason = "larger than any firmware image";
  bool ok = false;
  // The exact dump size is tested first, so a packed image of exactly that length would be read as
  // a dump.
  if (file.size() == 3u * programWords + 2u * dataWords)
    ok = UPD77C25_ReadDump(file.data(), file.size(), programWords, dataWords);
  else if (file.size() <= kFirmwareFileMax)
    ok = unpack(file.data(), file.size(), reason);
  if (ok) return;
  // Cleared again because a failed unpack can leave part of an image in the ROMs.
  Common_ZeroBytes(UPD77C25ProgramROM, sizeof(UPD77C25ProgramROM));
  Common_ZeroBytes(UPD77C25DataROM, sizeof(UPD77C25DataROM));
  Log_FileError((std::string("DSP firmware not usable (") + reason + "), the DSP runs on empty ROMs: ").c_str(),
                path);
}

void UPD77C25_ReadFirmware() {
  // Index 0, meaning no image was chosen, names the same file as image 2.
  static const char* const kNames[6] = {"sfc/upd77c25-2.bin", "sfc/upd77c25-1.bin", "sfc/upd77c25-2.bin",
                                        "sfc/upd77c25-3.bin", "sfc/upd77c25-4.bin", "sfc/upd77c25-5.bin"};
  // Any value above 5 is treated as 0 as well.
  const uint8_t image = UPD77C25FirmwareImage <= 5 ? UPD77C25FirmwareImage : 0;
  DSP_ReadFirmwareFile(kNames[image], kUPD77C25ProgramWords, kUPD77C25DataWords, UPD77C25_UnpackFirmware);
}
