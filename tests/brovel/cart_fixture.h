// Synthetic cartridge images and a fixture for Super Brovel's loader: a
// temporary folder (the program folder, the images and the battery files
// live in it), the machine started as the program starts it, message boxes
// recorded (answered by a chosen button), and the hooks of the units still
// to come recording what the loader asks of them.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brovel/core/battery.h"
#include "brovel/core/bus.h"
#include "brovel/core/cart_info.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamedb.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/io.h"
#include "brovel/core/joypad.h"
#include "brovel/core/pcb.h"
#include "brovel/core/settings.h"
#include "frame/crc32.h"
#include "platform/host.h"
#include "tests/support/test_support.h"

namespace brovel_cart_test {

using namespace brovel;

// ---- images ----

// The byte every plain image holds at file offset o: at even offsets the
// number of its 32 KB piece plus $10, so a probe tells which piece a bank
// shows; at odd offsets half the offset, so no piece is of one value.
inline uint8_t PieceByte(uint32_t offset) {
  return static_cast<uint8_t>((offset & 1) ? offset >> 1 : (offset >> 15) + 0x10);
}

struct THeader {
  std::string Title = "BROVEL TEST";
  uint8_t Map = 0x20;
  uint8_t RomType = 0x00;
  uint8_t RomSize = 0x08;
  uint8_t SramSize = 0x00;
  uint8_t Country = 0x01;
  uint8_t Licensee = 0x01;
  uint8_t Version = 0x00;
  uint16_t Reset = 0x8000;
  bool FixChecksum = true;  // a checksum that the loader's sum agrees with
};

// Writes the header at offset (the $xFFC0 place) with its reset vector.
inline void PutHeader(std::vector<uint8_t>& image, uint32_t at, const THeader& h) {
  for (int i = 0; i < 21; i++)
    image[at + i] = i < static_cast<int>(h.Title.size()) ? static_cast<uint8_t>(h.Title[i]) : ' ';
  image[at + kHdrMap] = h.Map;
  image[at + kHdrRomType] = h.RomType;
  image[at + kHdrRomSize] = h.RomSize;
  image[at + kHdrSramSize] = h.SramSize;
  image[at + kHdrCountry] = h.Country;
  image[at + kHdrLicensee] = h.Licensee;
  image[at + kHdrVersion] = h.Version;
  image[at + kHdrComplement] = 0xFF;
  image[at + kHdrComplement + 1] = 0xFF;
  image[at + kHdrChecksum] = 0;
  image[at + kHdrChecksum + 1] = 0;
  image[at + 0x3C] = static_cast<uint8_t>(h.Reset);
  image[at + 0x3D] = static_cast<uint8_t>(h.Reset >> 8);
}

// The 16-bit sum the loader computes: over pieces of 32 KB (LoROM) or
// 64 KB (HiROM) raised to a power of two, the missing ones mirrored as the
// loader mirrors them (piece s past the last repeats piece half + (s - last
// - 1)). Sizes are whole pieces.
inline uint16_t LoaderSum(const std::vector<uint8_t>& image, uint32_t piece) {
  const uint32_t count = static_cast<uint32_t>(image.size() / piece);
  if (count == 0) return 0;
  const uint32_t last = count - 1;
  uint32_t size = 1;
  while (size <= last) size <<= 1;
  uint32_t sum = 0;
  for (uint32_t s = 0; s < size; s++) {
    uint32_t from = s;
    while (from > last) from = size / 2 + (from - last - 1);
    for (uint32_t i = 0; i < piece; i++) sum += image[from * piece + i];
  }
  return static_cast<uint16_t>(sum);
}
inline uint16_t ByteSumOf(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint16_t>(sum);
}
// Sets checksum and complement so that the loader's sum agrees (the pair
// adds $1FE whatever it holds).
inline void FixChecksum(std::vector<uint8_t>& image, uint32_t at, uint32_t piece = 0x8000) {
  image[at + kHdrComplement] = image[at + kHdrComplement + 1] = 0;
  image[at + kHdrChecksum] = image[at + kHdrChecksum + 1] = 0;
  const uint16_t sum = static_cast<uint16_t>(LoaderSum(image, piece) + 0x1FE);
  image[at + kHdrChecksum] = static_cast<uint8_t>(sum);
  image[at + kHdrChecksum + 1] = static_cast<uint8_t>(sum >> 8);
  image[at + kHdrComplement] = static_cast<uint8_t>(~sum);
  image[at + kHdrComplement + 1] = static_cast<uint8_t>(~sum >> 8);
}

inline std::vector<uint8_t> PlainImage(uint32_t size) {
  std::vector<uint8_t> image(size);
  for (uint32_t i = 0; i < size; i++) image[i] = PieceByte(i);
  return image;
}

inline std::vector<uint8_t> LoRom(uint32_t size, const THeader& h = THeader()) {
  std::vector<uint8_t> image = PlainImage(size);
  PutHeader(image, 0x7FC0, h);
  if (h.FixChecksum) FixChecksum(image, 0x7FC0);
  return image;
}

inline std::vector<uint8_t> HiRom(uint32_t size, THeader h = THeader()) {
  if (h.Map == 0x20) h.Map = 0x21;
  std::vector<uint8_t> image = PlainImage(size);
  PutHeader(image, 0xFFC0, h);
  // The LoROM place holds no valid vector.
  image[0x7FFC] = image[0x7FFD] = 0x00;
  if (h.FixChecksum) FixChecksum(image, 0xFFC0, 0x10000);
  return image;
}

// A 512-byte copier header in front: FFE (kind 2) with the type byte, or
// a plain one of zeros.
inline std::vector<uint8_t> WithCopierHeader(const std::vector<uint8_t>& image, bool ffe = false, uint8_t type = 4,
                                             uint8_t flags = 0) {
  std::vector<uint8_t> out(512 + image.size(), 0);
  if (ffe) {
    out[8] = 0xAA;
    out[9] = 0xBB;
    out[10] = type;
    out[2] = flags;
  }
  std::copy(image.begin(), image.end(), out.begin() + 512);
  return out;
}

inline std::vector<uint8_t> Ines(uint8_t prg, uint8_t chr, uint8_t flags6 = 0, uint8_t flags7 = 0) {
  std::vector<uint8_t> image(16, 0);
  image[0] = 'N';
  image[1] = 'E';
  image[2] = 'S';
  image[3] = 0x1A;
  image[4] = prg;
  image[5] = chr;
  image[6] = flags6;
  image[7] = flags7;
  for (uint32_t i = 0; i < prg * 0x4000u + chr * 0x2000u; i++) image.push_back(static_cast<uint8_t>(i * 13 + 5));
  return image;
}

inline uint32_t Crc(const uint8_t* data, size_t size) { return CRC32_Update(0, data, size); }
inline uint32_t Crc(const std::vector<uint8_t>& data) { return Crc(data.data(), data.size()); }

// Sets the four bytes at offset so that the image's CRC-32 becomes target.
// The CRC is affine in those 32 bits: solve for them over GF(2).
inline void ForgeCrc(std::vector<uint8_t>& image, size_t offset, uint32_t target) {
  auto crcWith = [&](uint32_t bits) {
    Common_PutLE32(image.data() + offset, bits);
    return Crc(image);
  };
  const uint32_t base = crcWith(0);
  // Rows of the system: column k is the change bit k makes.
  uint32_t cols[32];
  for (int k = 0; k < 32; k++) cols[k] = crcWith(1u << k) ^ base;
  // Gaussian elimination on the columns, tracking which input bits make each.
  uint32_t make[32];
  for (int k = 0; k < 32; k++) make[k] = 1u << k;
  for (int bit = 0, row = 0; bit < 32; bit++) {
    int pivot = -1;
    for (int k = row; k < 32; k++)
      if ((cols[k] >> bit) & 1) pivot = k;
    if (pivot < 0) continue;
    std::swap(cols[row], cols[pivot]);
    std::swap(make[row], make[pivot]);
    for (int k = 0; k < 32; k++)
      if (k != row && ((cols[k] >> bit) & 1)) {
        cols[k] ^= cols[row];
        make[k] ^= make[row];
      }
    row++;
  }
  uint32_t want = target ^ base, bits = 0;
  for (int k = 0; k < 32; k++)
    if (cols[k] && (want & cols[k] & (cols[k] & (0u - cols[k])))) {
      want ^= cols[k];
      bits ^= make[k];
    }
  crcWith(bits);
}

// A "Brovel.db" with the given entries (size, crc, value, name).
struct TDbEntry {
  uint32_t Size, Crc32;
  uint32_t Value;
  std::string Name;
};
inline std::vector<uint8_t> Database(const std::vector<TDbEntry>& entries) {
  std::vector<uint8_t> db(4 + 16 * entries.size());
  Common_PutLE32(db.data(), static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); i++) {
    uint8_t* e = db.data() + 4 + 16 * i;
    Common_PutLE32(e, entries[i].Size);
    Common_PutLE32(e + 4, entries[i].Crc32);
    Common_PutLE32(e + 8, static_cast<uint32_t>(256 * i));
    Common_PutLE32(e + 12, entries[i].Value);
  }
  for (const TDbEntry& entry : entries) {
    std::vector<uint8_t> record(256, 0);
    record[0] = static_cast<uint8_t>(entry.Name.size());
    for (size_t i = 0; i < entry.Name.size() && i < 255; i++) record[1 + i] = static_cast<uint8_t>(entry.Name[i]);
    db.insert(db.end(), record.begin(), record.end());
  }
  return db;
}

// ---- what the loader asked of the units ----

struct TMessage {
  std::string Text, Caption;
  THostIcon Icon;
  THostButtons Buttons;
};
struct TRecorder {
  std::vector<TMessage> Messages;
  THostAnswer Answer = HOST_ANSWER_OK;
  int WorkRamFill = -1;
  std::vector<uint8_t> WorkRam = std::vector<uint8_t>(0x20000, 0);
  std::string Trace;
  std::string TrimmedName;  // the save dialog's answer
  std::string AskedName, AskedFolder;
};
inline TRecorder& Recorder() {
  static TRecorder recorder;
  return recorder;
}

inline THostAnswer RecordBox(const std::string& text, const std::string& caption, THostIcon icon,
                             THostButtons buttons) {
  Recorder().Messages.push_back({text, caption, icon, buttons});
  return Recorder().Answer;
}
inline void RecordFill(uint8_t fill) {
  Recorder().WorkRamFill = fill;
  std::fill(Recorder().WorkRam.begin(), Recorder().WorkRam.end(), fill);
}
inline void RecordLine(const std::string& line) { Recorder().Trace += line + "\r\n"; }
inline void RecordText(const std::string& text) { Recorder().Trace += text; }
inline std::string AnswerTrimmedName(const std::string& fileName, const std::string& folder) {
  Recorder().AskedName = fileName;
  Recorder().AskedFolder = folder;
  return Recorder().TrimmedName;
}

class CartTest : public ::testing::Test {
 protected:
  testing_support::TempFolders Temp;
  THostMessageBoxProc SavedBox = nullptr;
  TCartUnits SavedUnits{};
  TCartShell SavedShell{};
  TBrovelSettings SavedSettings;

  void SetUp() override {
    Recorder() = TRecorder();
    SavedBox = Host_SetMessageBoxProc(RecordBox);
    SavedUnits = CartUnits;
    SavedShell = CartShell;
    SavedSettings = Settings;
    CartUnits.WorkRamInit = RecordFill;
    CartUnits.WorkRam = Recorder().WorkRam.data();
    CartUnits.TraceWriteLine = RecordLine;
    CartUnits.TraceWriteText = RecordText;
    CartShell.AskTrimmedName = AnswerTrimmedName;
    Settings = TBrovelSettings();
    Settings.ProgramFolder = Temp.Path("program");
    Host_CreateFolder(Settings.ProgramFolder);
    BUS_Init();
    Cart_Init();
    Joypad_Init();
    GFX_Init();  // the frame rows a state file's thumbnail is taken from
    SCPU = CPU_SCPUInstance();
    SA1CPU = CPU_SA1Instance();
    // No outgoing cartridge: nothing is saved before the first load.
    Cart = TCartState{};
  }
  void TearDown() override {
    Cart.CartBattery = 0;
    Cart.BsxBaseUnit = 0;
    Host_SetMessageBoxProc(SavedBox);
    CartUnits = SavedUnits;
    CartShell = SavedShell;
    Settings = SavedSettings;
  }

  std::string Path(const std::string& name) const { return Temp.Path(name); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    testing_support::WriteFile(Path(name), bytes);
    return Path(name);
  }
  std::string Load(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = Write(name, bytes);
    Cart_Load(path);
    return path;
  }
  void WriteDatabase(const std::vector<TDbEntry>& entries) const {
    testing_support::WriteFile(Settings.ProgramFolder + "/" + kGameDbFileName, Database(entries));
  }
  // The byte the S-CPU reads at bank:address (no side effects).
  static uint8_t Peek(uint32_t address) {
    return BUS_PeekByte(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address));
  }
  // What the live tables hold for bank:address (read side).
  static TBusReadHandler ReadHandler(uint32_t address) {
    const uint8_t bank = static_cast<uint8_t>(address >> 16);
    const uint16_t a = static_cast<uint16_t>(address);
    if (a & 0x8000) return BankHiRead[bank];
    if (bank & 0x40) return BankLoRead[bank];
    return Bus.SysPageRead[a >> 8];
  }
  // The handler the cartridge's chip window forwards bank:$6000 to.
  static TBusReadHandler WindowHandler(uint8_t bank) { return Bus.ChipWindowRead[bank >> 4]; }
  static std::string Messages() {
    std::string all;
    for (const TMessage& m : Recorder().Messages) all += m.Caption + ": " + m.Text + "\n";
    return all;
  }
};

}  // namespace brovel_cart_test
