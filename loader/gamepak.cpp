#include "loader/gamepak.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "frame/console.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/crc32.h"
#include "frame/log.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "frame/gamedb.h"
#include "loader/ips.h"
#include "platform/host.h"
#include "sfc/copier.h"

std::vector<std::string> RecentFiles;
TGamePakHook InspectorResetHook = nullptr;
TGamePakHook GamePakLoadedHook = nullptr;

namespace {
constexpr size_t kRecentMax = 10;

// End of the image data in the arena as read: file bytes, grown by split
// parts and by bytes a patch wrote past the file's end.
uint32_t GamePakDataEnd = 0;

// One past the highest arena byte any load wrote (the image, its parts and
// patch, the pieces handed out behind it). Beyond it the arena still holds
// what the last load restored: the copier fill in the first 12 MB, zeros
// above. So the next load restores only up to here, and a short image never
// shows bytes of the image before. The arena starts as zeros, so the first
// load fills all 12 MB.
uint32_t ArenaDirtyEnd = kCopierFillSize;

void NoteArenaUse(const uint8_t* end) {
  if (end < RomArena) return;
  uint64_t offset = static_cast<uint64_t>(end - RomArena);
  if (offset > kRomArenaSize) offset = kRomArenaSize;
  if (offset > ArenaDirtyEnd) ArenaDirtyEnd = static_cast<uint32_t>(offset);
}

// The copier fill in the first 12 MB and zeros above, as far as any load
// changed them.
void RestoreArena() {
  Copier_FillROMArena(ArenaDirtyEnd);
  if (ArenaDirtyEnd > kCopierFillSize)
    Common_ZeroBytes(RomArena + kCopierFillSize, ArenaDirtyEnd - kCopierFillSize);
  ArenaDirtyEnd = 0;
}

// How many of count bytes fit in the arena from offset on.
size_t ArenaRoom(uint32_t offset, uint64_t count) {
  if (offset >= kRomArenaSize) return 0;
  uint64_t room = kRomArenaSize - offset;
  return static_cast<size_t>(count > room ? room : count);
}

// Reads up to count bytes into the arena at offset, never past its end.
size_t ReadIntoArena(FILE* f, uint32_t offset, uint64_t count) {
  size_t n = std::fread(RomArena + offset, 1, ArenaRoom(offset, count), f);
  NoteArenaUse(RomArena + offset + n);
  return n;
}

// The same from part of another file (a split set's next part), from
// fileOffset on; false when the file cannot be read.
bool ReadPartIntoArena(const std::string& name, uint64_t fileOffset, uint32_t offset, uint64_t count,
                       size_t& n) {
  n = 0;
  size_t room = ArenaRoom(offset, count);
  if (Host_ReadFilePart(name, fileOffset, RomArena + offset, room, n) != HOST_READ_OK) return false;
  NoteArenaUse(RomArena + offset + n);
  return true;
}

// Zeroes [from, to) of the arena (bytes a header announced but the file
// did not hold).
void ZeroArena(uint64_t from, uint64_t to) {
  if (to > kRomArenaSize) to = kRomArenaSize;
  if (from >= to) return;
  Common_ZeroBytes(RomArena + from, static_cast<size_t>(to - from));
  NoteArenaUse(RomArena + to);
}

// Zeroes the bytes a header announces beyond the data present, with a log
// line, so a short file never shows stale arena bytes.
void ZeroShortImage(uint64_t announcedFileBytes) {
  if (GamePakDataEnd >= announcedFileBytes) return;
  ZeroArena(GamePakDataEnd, announcedFileBytes);
  GamePakDataEnd = static_cast<uint32_t>(announcedFileBytes > kRomArenaSize ? kRomArenaSize : announcedFileBytes);
  Log_ColourLine(12, "Image is shorter than its header says; the missing bytes read as zero.");
}

// Opens the image; the kind of file is checked before it is opened, so a
// named pipe or a device is refused at once instead of blocking. An empty
// file is refused too. On failure reason says why.
bool OpenForLoading(const std::string& name, FILE*& f, uint64_t& size, std::string& reason) {
  f = Host_OpenRegularFile(name);
  if (!f) {
    reason = Host_FileErrorText(Host_LastFileError());
    return false;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size == 0) {
    std::fclose(f);
    f = nullptr;
    reason = "empty";
    return false;
  }
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// The message box keeps its two lines and adds the file and the reason; the
// log gets the same in colour 12.
void ShowLoadFailure(const std::string& name, const std::string& reason) {
  std::string detail = name + ": " + reason;
  Log_FileError("The specified file could not be loaded: ", detail);
  Host_MessageBox("The specified file could not be loaded.\rMake sure the path and filename are correct.\r\r" +
                      detail,
                  "morvane", HOST_ICON_ERROR);
}

// A machine refused the image because a data file it cannot run without was
// not found: the box names the file and every folder looked in.
void ShowMissingDataFile(const std::string& path) {
  std::vector<std::string> folders = Common_DataFolders();
  std::string relative = path;
  for (const std::string& folder : folders)
    if (path.compare(0, folder.size(), folder) == 0) relative = path.substr(folder.size());
  std::string text = "This image cannot run without \"" + relative + "\", which was not found.\r\rLooked in:";
  for (const std::string& folder : folders) text += "\r" + folder;
  text += "\r\rFirmware is not part of morvane: put your own copy in one of these folders.";
  Host_MessageBox(text, "morvane", HOST_ICON_ERROR);
}

// The image's machine refused it: the box gives the reason the log has
// (LogRefusal), or names the data file that was missing.
void ShowRefusal(const std::string& name) {
  if (!LogMissingFile.empty()) {
    ShowMissingDataFile(LogMissingFile);
    return;
  }
  std::string text = "The specified file could not be loaded.\r\r";
  if (!LogRefusal.empty()) text += LogRefusal + "\r";
  Host_MessageBox(text + name, "morvane", HOST_ICON_ERROR);
}

// The patch applied to an image: the ".ips" file of the same name beside
// it. The check before the read and the load both take it from here.
std::string PatchFor(const std::string& imageName) { return Common_ChangeExt(imageName, ".ips"); }

// While it lives a machine is asked about an image: no data file is missing
// and no reason given yet, and when the image's patch took part every
// reason ends by naming it.
class TAskingMachine {
 public:
  TAskingMachine(const std::string& imageName, bool patched) {
    LogMissingFile.clear();
    LogRefusal.clear();
    if (patched) LogRefusalNote = "The patch \"" + Common_FileNameOnly(PatchFor(imageName)) + "\" was applied first.";
  }
  ~TAskingMachine() { LogRefusalNote.clear(); }
  TAskingMachine(const TAskingMachine&) = delete;
  TAskingMachine& operator=(const TAskingMachine&) = delete;
};

// The image's size once its patch is applied: the bytes read, or up to the
// end of the patch's highest record past them (those bytes are image data).
uint32_t PatchedSize(uint64_t bytesRead, uint32_t highestWrite) {
  return static_cast<uint32_t>(bytesRead > highestWrite ? bytesRead : highestWrite);
}

// Asks the machine the file belongs to whether it takes it, from the file's
// first bytes and size, while the running machine still runs: the same
// recognition and the same Check as after the read, on what the arena will
// hold (the file's bytes over the copier fill, at most the arena's size,
// with the file's patch applied to them and to the size). When the first
// bytes cannot be read here the machine is asked after the read.
bool MachineTakesFile(const std::string& name, uint64_t size, uint8_t selector) {
  static uint8_t head[kImageProbeBytes];
  Copier_FillBlock(head, sizeof(head));
  size_t got = 0;
  if (Host_ReadFile(name, head, sizeof(head), got) != HOST_READ_OK) return true;
  if (got < sizeof(head) && got < size) return true;
  TIPSTarget window{head, sizeof(head)};
  const bool patched = IPS_ApplyTo(PatchFor(name), window);
  const uint32_t imageSize = PatchedSize(ArenaRoom(0, size), window.HighestWrite);
  selector = GamePak_LogoSelector(head, selector);
  const uint8_t kind = ImageKind_Detect(head);
  const TMachineRecord* machine = GamePak_MachineFor(selector, kind);
  if (!machine->Check) return true;
  const TAskingMachine asking(name, patched);
  if (machine->Check({name, head, static_cast<int32_t>(imageSize), selector, kind})) return true;
  ShowRefusal(name);
  return false;
}

// Entries are absolute paths with links and "." / ".." resolved, compared
// exactly: the same file reached from two folders is one entry, and Re-Open
// works from any folder.
void UpdateRecentFiles(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(fileName, ec), ec);
  const std::string name = ec ? fileName : canonical.string();
  bool found = false;
  for (size_t i = 0; i < RecentFiles.size(); i++) {
    if (RecentFiles[i] == name) {
      RecentFiles.erase(RecentFiles.begin() + static_cast<long>(i));
      found = true;
      break;
    }
  }
  if (!found && RecentFiles.size() > kRecentMax - 1)
    RecentFiles.erase(RecentFiles.begin() + static_cast<long>(kRecentMax - 1), RecentFiles.end());
  RecentFiles.insert(RecentFiles.begin(), name);
}

void LogLoading() {
  ConsoleColour = 7;
  TShortStr line("loading \"");
  Common_PStrAppend(line, Common_FileNameOnly(ImageName));
  Common_PStrAppendPChar(line, "\", ");
  Common_PStrAppendDecimal(line, ImageSize);
  Log_Line(line);
}

// A machine's loader refused the image: nothing runs and no image counts as
// loaded.
void AbandonLoad() {
  GamePak_Dismantle();
  Bus_ResetHandlers();
  CurrentSystem = sysNone;
  CurrentMachine = &NoMachine;
  ImageSize = 0;
  RAMFile.Enabled = false;
  Dbg_InstallTraceHooks();
  if (InspectorResetHook) InspectorResetHook();
  if (GamePakLoadedHook) GamePakLoadedHook();
  NoteArenaUse(RomNext);
}

}  // namespace

// Split images whose parts carry the $AA $BB block header: each part's
// blocks follow the image; the flags byte of the last part read is kept.
void GamePak_LoadBlockHeaderParts() {
  Common_MoveBytes(SWCHeader, ImageBase, kCopierHeaderSize);
  uint32_t blocks = static_cast<uint32_t>(SWCHeader[0] | (SWCHeader[1] << 8));
  std::string partName = ImageName;
  for (;;) {
    uint64_t announced = static_cast<uint64_t>(blocks) * 8192 + kCopierHeaderSize;
    ZeroShortImage(announced);
    ImageSize = static_cast<int32_t>(announced);
    if (!(SWCHeader[2] & 0x40)) break;
    if (!Copier_NextPartName(partName)) break;
    uint8_t header[kCopierHeaderSize];
    size_t got = 0;
    bool valid = Host_ReadFilePart(partName, 0, header, sizeof(header), got) == HOST_READ_OK &&
                 got == sizeof(header) && header[8] == 0xAA && header[9] == 0xBB &&
                 header[10] == 0x04;
    if (!valid) break;
    uint32_t partBlocks = static_cast<uint32_t>(header[0] | (header[1] << 8));
    uint64_t partBytes = static_cast<uint64_t>(partBlocks) * 8192;
    if (announced + partBytes > kRomArenaSize) {
      TShortStr line("Split image does not fit in the ROM arena, part not loaded: ");
      Common_PStrAppend(line, Common_FileNameOnly(partName));
      Log_ColourLine(12, line);
      break;
    }
    SWCHeader[2] = header[2];
    size_t n = 0;
    ReadPartIntoArena(partName, kCopierHeaderSize, static_cast<uint32_t>(announced), partBytes, n);
    GamePakDataEnd = static_cast<uint32_t>(announced + n);
    blocks += partBlocks;
    // At most 4096 blocks fit in the arena, so the header's word holds them.
    SWCHeader[0] = static_cast<uint8_t>(blocks);
    SWCHeader[1] = static_cast<uint8_t>(blocks >> 8);
  }
  GamePak_SkipHeader(kCopierHeaderSize);
}

// "GAME DOCTOR SF 3" sets: 512 KB units, further parts named by the eighth
// character of the file stem.
void GamePak_LoadGameDoctorParts() {
  Common_MoveBytes(GD3Header, ImageBase, kCopierHeaderSize);
  uint8_t m = Copier_MaxMapCode(GD3Header + kGD3MapOffset);
  if (m & 0x20) {
    int units = (m & 0x1F) + 1;
    int64_t left = static_cast<int64_t>(ImageSize) - kCopierHeaderSize;
    uint32_t position = kCopierHeaderSize;
    std::string partName = ImageName;
    for (int unit = 0; unit < units; unit++) {
      if (left < 1) {
        if (!Copier_NextPartStem(partName)) break;
        // At most 32 units of 512 KB: the position stays far inside the arena.
        size_t n = 0;
        if (!ReadPartIntoArena(partName, 0, position, 0x100000, n)) break;
        left = static_cast<int64_t>(n);
        ImageSize += static_cast<int32_t>(n);
      }
      left -= 0x80000;
      position += 0x80000;
    }
  }
  GamePak_SkipHeader(kCopierHeaderSize);
}

uint8_t ImageKind_Detect(const uint8_t* data) {
  if (std::memcmp(data, "NES\x1A", 4) == 0) return KIND_INES;
  if (std::memcmp(data, "NINA", 4) == 0) return KIND_NINA;
  if (std::memcmp(data, "GAME DOCTOR SF 3", 16) == 0) return KIND_GD3;
  if (data[8] == 0xAA && data[9] == 0xBB && data[10] == 0x04 && (data[0] | (data[1] << 8)) <= 0x400)
    return KIND_SWC;
  return KIND_PLAIN;
}

void GamePak_Dismantle() {
  State_ClearBlocks();
  Sched_Clear();
  Chip_DetachAll();
}

bool GamePak_Load(const std::string& fileName) {
  uint8_t selector = GamePak_SelectorForName(fileName);
  ConsoleColour = 7;
  FILE* f = nullptr;
  uint64_t fileSize = 0;
  std::string reason;
  if (!OpenForLoading(fileName, f, fileSize, reason)) {
    ShowLoadFailure(fileName, reason);
    return false;
  }
  if (!MachineTakesFile(fileName, fileSize, selector)) {
    std::fclose(f);
    return false;
  }
  ImageSelector = selector;

  GamePak_Dismantle();
  NoteArenaUse(RomNext);
  Rom_ResetArena();
  CurrentSystem = sysNone;
  CurrentMachine = &NoMachine;

  ImageName = fileName;
  PatchApplied = false;
  ImageDate = Host_FileDosDateTime(fileName);
  // The span is set by the machine's loader; none is left from the image before.
  CartImage = TRomFile{0, 0, ImageBase};

  SRAM_Reset();
  RAMFile.Name = "sram";
  RAMFile.Enabled = false;
  RAMFile.Time = 0;
  RTCFileName = Common_ChangeExt(ImageName, ".rtc");

  Bus_ResetHandlers();
  Brk_Clear();
  Sym_Rollback();
  Sym_LoadFile(Common_ChangeExt(ImageName, ".sym"));
  Sym_Activate(0);

  RestoreArena();
  GamePakDataEnd = static_cast<uint32_t>(ReadIntoArena(f, 0, kRomArenaSize));
  std::fclose(f);

  // The size and bytes the check before the read saw (MachineTakesFile).
  PatchApplied = IPS_Apply(PatchFor(ImageName));
  NoteArenaUse(ImageBase + IPSHighestWrite);
  GamePakDataEnd = PatchedSize(GamePakDataEnd, IPSHighestWrite);
  ImageSize = static_cast<int32_t>(GamePakDataEnd);
  Rom_TakeBlock(static_cast<uint32_t>(ImageSize));

  Common_FillBytes(SRAMBuffer, 0xFF, kSRAMBufferSize);
  PALMode = false;

  GamePak_RunLogoTests(ImageBase);
  ImageKind = ImageKind_Detect(ImageBase);

  // Whatever falls through every test goes to the machine that takes plain
  // images (the Super Famicom); a name that is not one of its own says the
  // image was not recognised.
  const TMachineRecord* fallback = GamePak_MachineForImage();
  if (ImageSelector == SELECT_BY_KIND && ImageKind == KIND_PLAIN && GamePak_MachineForName(fileName) != fallback)
    Log_FileError((std::string("Image not recognised; the ") + fallback->Name + " loader takes it: ").c_str(),
                  fileName);

  bool taken = false;
  {
    const TAskingMachine asking(fileName, PatchApplied);
    taken = GamePak_RunSystemLoader();
  }
  if (!taken) {
    AbandonLoad();
    ShowRefusal(fileName);
    return false;
  }

  LogLoading();
  uint32_t crcBytes = static_cast<uint32_t>(ImageSize);
  if (crcBytes > Rom_BytesFrom(CartImage.Data)) crcBytes = Rom_BytesFrom(CartImage.Data);
  ImageCRC = CRC32_Update(0, CartImage.Data, crcBytes);

  GameDBRecord = TGameDBRecord{};
  GameDBFound = false;
  if (ImageKind == KIND_INES || ImageKind == KIND_NINA || ImageKind == KIND_PLAIN)
    GameDBFound = GameDB_Lookup(ImageCRC, static_cast<uint32_t>(ImageSize));
  if (CurrentMachine->UseDatabase) CurrentMachine->UseDatabase();

  GamePak_AttachMachine();
  if (RAMFile.Enabled) Chip_Attach(RAMFileChip);

  UpdateRecentFiles(fileName);
  GamePak_PrintHeader();
  Dbg_InstallTraceHooks();
  if (InspectorResetHook) InspectorResetHook();
  if (GamePakLoadedHook) GamePakLoadedHook();
  NoteArenaUse(RomNext);
  NoteArenaUse(CartImage.Data + CartImage.Size);
  return true;
}
