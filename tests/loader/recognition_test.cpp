// Which machine an image reaches: extensions, logo tests and first bytes;
// refused files; the recent-files list.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/folders.h"
#include "frame/rom.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/sram.h"
#include "nes/nes.h"
#include "shell/frameloop.h"
#include "shell/input.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

struct RecognitionCase {
  const char* Name;
  Bytes (*Make)();
  uint8_t System;
  uint8_t Selector;
  uint8_t Kind;
  const char* Machine;  // module attached, nullptr for none
};

Bytes Filler() { return Bytes(4096, 0x11); }
// An SPC music file of full size (header, RAM, S-DSP registers, RAM under the boot program).
Bytes SPCFile() { return Bytes(0x10200, 0x00); }
Bytes GB() { return GameBoyImage(0x8000, 0x00, 0x00, 0x00); }
Bytes GBA() { return GameBoyAdvanceImage(0x400); }
Bytes BothLogos() {
  Bytes b = GameBoyImage(0x8000, 0x00, 0x00, 0x00);
  std::memcpy(b.data() + 4, AGBLogo, sizeof(AGBLogo));
  return b;
}
Bytes INES() { return INESImage(2, 1, 0x00, 0x00, 0); }
Bytes NINA() {
  Bytes b(56 + 32768 + 8192, 0);
  std::memcpy(b.data(), "NINA", 4);
  b[8 + 39] = 0x35;  // 32 KB PRG, 8 KB CHR
  return b;
}
Bytes GD3() {
  Bytes h(512, 0);
  std::memcpy(h.data(), "GAME DOCTOR SF 3", 16);
  h[17] = 0x20;
  SFCImage image;
  image.Size = 0x80000;
  return Concat(h, image.Build());
}
Bytes SWC() {
  SFCImage image;
  image.Size = 0x80000;
  return Concat(BlockHeader(64, 0x00), image.Build());
}
Bytes TooManyBlocks() {
  Bytes b = Concat(BlockHeader(0x401, 0x00), Bytes(0x8000, 0));
  return b;
}
Bytes Plain() { return SFCImage().Build(); }
Bytes PlainWithCopierHeader() { return WithCopierHeader(SFCImage().Build()); }

const RecognitionCase kCases[] = {
    {"game.crt", Filler, sysC64, SELECT_CRT, KIND_PLAIN, "C64-EMU"},
    {"disk.D64", Filler, sysC64, SELECT_D64, KIND_PLAIN, "C64-EMU"},
    {"game.nds", Filler, sysNDS, SELECT_NDS, KIND_PLAIN, nullptr},
    {"game.sms", Filler, sysSMS, SELECT_SMS, KIND_PLAIN, "SMS-EMU"},
    {"game.sc", Filler, sysSMS, SELECT_SMS, KIND_PLAIN, "SMS-EMU"},
    {"game.SG", Filler, sysSMS, SELECT_SMS, KIND_PLAIN, "SMS-EMU"},
    {"tune.spc", SPCFile, sysSPC, SELECT_SPC, KIND_PLAIN, "SPC-PLAYER"},
    {"game.md", Filler, sysSMD, SELECT_SMD, KIND_PLAIN, "SMD"},
    {"game.pce", Filler, sysPCE, SELECT_PCE, KIND_PLAIN, "PCE-EMU"},
    {"game.a26", Filler, sysVCS, SELECT_VCS, KIND_PLAIN, "VCS-EMU"},
    {"disk.dsk", Filler, sysAPL, SELECT_APL, KIND_PLAIN, "APL-EMU"},
    {"memory.286", Filler, sys286, SELECT_IBM, KIND_PLAIN, "IBM-PS2"},
    // The logo tests override the extension.
    {"game.GB", GB, sysDMG, SELECT_DMG, KIND_PLAIN, "DMG-001"},
    {"game.md", GB, sysDMG, SELECT_DMG, KIND_PLAIN, "DMG-001"},
    {"game.sfc", GBA, sysAGB, SELECT_AGB, KIND_PLAIN, "AGB-EMU"},
    {"game.bin", BothLogos, sysAGB, SELECT_AGB, KIND_PLAIN, "AGB-EMU"},
    // The first bytes decide for every other extension.
    {"game.nes", INES, sysNES, SELECT_BY_KIND, KIND_INES, "NES"},
    {"game.unf", NINA, sysNES, SELECT_BY_KIND, KIND_NINA, "NES"},
    {"game.078", GD3, sysSFC, SELECT_BY_KIND, KIND_GD3, "SFC-EMU"},
    {"game.swc", SWC, sysSFC, SELECT_BY_KIND, KIND_SWC, "MAGICOM"},
    {"game.swc", TooManyBlocks, sysSFC, SELECT_BY_KIND, KIND_PLAIN, "SFC-EMU"},
    {"game.sfc", Plain, sysSFC, SELECT_BY_KIND, KIND_PLAIN, "SFC-EMU"},
    {"game", Plain, sysSFC, SELECT_BY_KIND, KIND_PLAIN, "SFC-EMU"},
    // The rest of the open dialog's patterns.
    {"game.gbc", GB, sysDMG, SELECT_DMG, KIND_PLAIN, "DMG-001"},
    {"game.gba", GBA, sysAGB, SELECT_AGB, KIND_PLAIN, "AGB-EMU"},
    {"SF4GAME.058", GD3, sysSFC, SELECT_BY_KIND, KIND_GD3, "SFC-EMU"},
    {"game.1", SWC, sysSFC, SELECT_BY_KIND, KIND_SWC, "MAGICOM"},
    {"game.smc", PlainWithCopierHeader, sysSFC, SELECT_BY_KIND, KIND_PLAIN, "SFC-EMU"},
    {"game.fig", PlainWithCopierHeader, sysSFC, SELECT_BY_KIND, KIND_PLAIN, "SFC-EMU"},
    {"game.ufo", PlainWithCopierHeader, sysSFC, SELECT_BY_KIND, KIND_PLAIN, "SFC-EMU"},
};

class Recognition : public LoaderTest, public ::testing::WithParamInterface<RecognitionCase> {};

TEST_P(Recognition, ReachesItsMachine) {
  const RecognitionCase& c = GetParam();
  Bytes bytes = c.Make();
  std::string path = Load(c.Name, bytes);
  EXPECT_EQ(CurrentSystem, c.System);
  EXPECT_EQ(ImageSelector, c.Selector);
  EXPECT_EQ(ImageKind, c.Kind);
  EXPECT_EQ(ImageName, path);
  EXPECT_GT(ImageSize, 0);
  if (c.Machine) {
    EXPECT_TRUE(IsAttached(c.Machine)) << c.Machine;
  }
  std::string loading = "loading \"" + std::string(c.Name) + "\", " + std::to_string(ImageSize);
  EXPECT_TRUE(log.Contains(loading)) << loading;
  ASSERT_FALSE(RecentFiles.empty());
  EXPECT_EQ(RecentFiles[0], path);

  // The frame loop runs the machine headless.
  EXPECT_EQ(FrameCounter, 0u);
  Main_RunFrame();
  Main_RunFrame();
  EXPECT_EQ(FrameCounter, 2u);
  EXPECT_EQ(SchedTime, 0u);
}

INSTANTIATE_TEST_SUITE_P(Loader, Recognition, ::testing::ValuesIn(kCases));

using LoaderBasics = LoaderTest;

// The demo images under a folder, as paths relative to it in order, and
// each one whose state file an image before it already has ("<image> and
// <image before> share <state file>"). A demo image carries one of the
// machines' image extensions: a prefix pattern (the copier sets' "sf*")
// matches whatever else lies beside a demo whose name begins so, its source
// and the states, battery files, pictures and sound the programs write
// beside it.
struct DemoStateFiles {
  std::vector<std::string> Images, Shared;
};

bool HasImageExtension(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  for (const std::string& pattern : GamePak_ImagePatterns())
    if (pattern[0] == '*' && strcasecmp(pattern.c_str() + 1, ext.c_str()) == 0) return true;
  return false;
}

DemoStateFiles StateFilesOf(const std::string& folder) {
  DemoStateFiles found;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder))
    if (f.is_regular_file() && HasImageExtension(f.path()))
      found.Images.push_back(f.path().lexically_relative(folder).string());
  std::sort(found.Images.begin(), found.Images.end());
  std::map<std::string, std::string> byState;
  for (const std::string& image : found.Images) {
    const std::string state = Common_FileNameOnly(State_FileName(folder + "/" + image));
    const auto [at, added] = byState.emplace(state, image);
    if (!added) found.Shared.push_back(image + " and " + at->second + " share " + state);
  }
  return found;
}

using DemoImages = LoaderTest;

// Our demos each have a state file and a battery file of their own: a state
// is named after the image's base name, so two demo images of one base name
// would overwrite each other's states. What the programs write beside a
// demo (Super Brovel's state slots, battery files, screenshots, sound) are
// no demo images: the demos with them beside get the same verdict.
TEST_F(DemoImages, NoTwoShareAStateFile) {
  const std::string demo = testing_support::SourceFolder() + "/demo";
  const DemoStateFiles shipped = StateFilesOf(demo);
  EXPECT_EQ(shipped.Shared, std::vector<std::string>{});
  EXPECT_GE(shipped.Images.size(), 10u) << "the demo images were not found";

  const std::string copy = temp.Path("demo");
  std::filesystem::copy(demo, copy, std::filesystem::copy_options::recursive);
  for (const std::string& image : shipped.Images)
    for (const char* written : {".S00", ".S99", ".sav", ".srm", ".png", ".wav"})
      Write(Common_ChangeExt("demo/" + image, written), Bytes(16, 0));
  const DemoStateFiles besideThem = StateFilesOf(copy);
  EXPECT_EQ(besideThem.Images, shipped.Images);
  EXPECT_EQ(besideThem.Shared, shipped.Shared);
}

// Two images of one base name, in two folders or in one, are found.
TEST_F(DemoImages, ImagesOfOneBaseNameShareAStateFile) {
  const std::string demo = testing_support::SourceFolder() + "/demo";
  const std::string copy = temp.Path("demo");
  std::filesystem::copy(demo, copy, std::filesystem::copy_options::recursive);
  const Bytes sfc = testing_support::ReadFile(demo + "/sfc/sfc-demo.sfc");
  Write("demo/sfc/nes-demo.sfc", sfc);
  Write("demo/sfc/sfc-demo.smc", sfc);
  EXPECT_EQ(StateFilesOf(copy).Shared, (std::vector<std::string>{
                                           "sfc/nes-demo.sfc and nes/nes-demo.nes share nes-demo.bps",
                                           "sfc/sfc-demo.smc and sfc/sfc-demo.sfc share sfc-demo.bps",
                                       }));
}

TEST_F(LoaderBasics, ImageKindByFirstBytes) {
  uint8_t b[16] = {};
  EXPECT_EQ(ImageKind_Detect(b), KIND_PLAIN);
  std::memcpy(b, "NES\x1A", 4);
  EXPECT_EQ(ImageKind_Detect(b), KIND_INES);
  std::memcpy(b, "NINA", 4);
  EXPECT_EQ(ImageKind_Detect(b), KIND_NINA);
  std::memcpy(b, "GAME DOCTOR SF 3", 16);
  EXPECT_EQ(ImageKind_Detect(b), KIND_GD3);
  std::memset(b, 0, 16);
  b[8] = 0xAA, b[9] = 0xBB, b[10] = 0x04;
  b[0] = 0x00, b[1] = 0x04;  // 0x400 blocks: still a copier image
  EXPECT_EQ(ImageKind_Detect(b), KIND_SWC);
  b[0] = 0x01;  // 0x401 blocks
  EXPECT_EQ(ImageKind_Detect(b), KIND_PLAIN);
  b[0] = 0x00, b[10] = 0x05;  // a battery file, not an image
  EXPECT_EQ(ImageKind_Detect(b), KIND_PLAIN);
}

// A ".fds" file is a disk whatever its first bytes; its disk file is named
// in the Disks folder. (Without the disk-system BIOS it is refused before
// anything changes: MissingFirmwareIsShownInABox.)
TEST_F(LoaderBasics, DiskImageGoesToTheDisksFolder) {
  testing_support::WriteFile(temp.Path("data/morvane/nes/disksys.rom"), Bytes(8192, 0));
  Bytes disk = INESImage(1, 0, 0, 0, 1);
  std::string path = Write("side.fds", disk);
  ASSERT_TRUE(GamePak_Load(path));
  EXPECT_EQ(CurrentSystem, sysNES);
  EXPECT_EQ(ImageSelector, SELECT_FDS);
  EXPECT_EQ(ImageKind, KIND_INES);
  EXPECT_FALSE(PALMode);
  ASSERT_FALSE(DisksFolder.empty());
  EXPECT_EQ(FDSFile.Name, DisksFolder + "side.fds");
}

// Recent files hold absolute paths with "." and ".." resolved, compared
// exactly: the same file reached two ways is one entry; names that differ
// only in case are two files.
TEST_F(LoaderBasics, RecentFilesAreCanonicalAndExact) {
  Bytes image = INESImage(2, 1, 0x01, 0x00, 0);
  Write("game.nes", image);
  Write("GAME.nes", image);
  std::filesystem::create_directories(temp.Path("sub"));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(temp.Root());
  EXPECT_TRUE(GamePak_Load("game.nes"));
  EXPECT_TRUE(GamePak_Load("./sub/../game.nes"));
  EXPECT_TRUE(GamePak_Load("GAME.nes"));
  std::filesystem::current_path(before);
  const std::string root = std::filesystem::canonical(temp.Root()).string();
  EXPECT_EQ(RecentFiles, (std::vector<std::string>{root + "/GAME.nes", root + "/game.nes"}));
}

TEST_F(LoaderBasics, INESRegionAndHeaderCopy) {
  struct {
    uint8_t Byte9;
    bool PAL;
  } cases[] = {{0, false}, {1, true}, {3, false}};
  for (auto c : cases) {
    Bytes image = INESImage(2, 1, 0x01, 0x00, c.Byte9);
    Load("game.nes", image);
    EXPECT_EQ(PALMode, c.PAL) << int(c.Byte9);
    EXPECT_EQ(std::memcmp(INESHeader.Bytes, image.data(), 16), 0);
    EXPECT_EQ(CartImage.Data, ImageBase + 16);
    EXPECT_EQ(ImageSize, 32768 + 8192);
    EXPECT_EQ(RAMFile.Name, temp.Path("game.sav"));
  }
}

TEST_F(LoaderBasics, NESMachineSlotAndKeyboardTable) {
  Bytes keys(768);
  for (int i = 0; i < 768; i++) keys[i] = static_cast<uint8_t>(i * 3);
  Write("program/nes/keyboard.bin", keys);
  Load("game.nes", INESImage(2, 1, 0, 0, 1));
  EXPECT_EQ(NESMachineSlot.Attach, NESMachinePAL.Attach);
  EXPECT_EQ(KeyboardTable[0], 0);
  EXPECT_EQ(KeyboardTable[767], static_cast<uint8_t>(767 * 3));
  VideoFormat = 0;
  Load("game.nes", INESImage(2, 1, 0, 0, 1));
  EXPECT_FALSE(PALMode);
  EXPECT_EQ(NESMachineSlot.Attach, NESMachineNTSC.Attach);
}

TEST_F(LoaderBasics, UnsupportedMapperIsReportedInRed) {
  Load("game.nes", INESImage(2, 1, 0xF0, 0xF0, 0));  // mapper 255
  EXPECT_EQ(INESMapperNumber, -1);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back().first, 12);
  EXPECT_EQ(log.Lines().back().second, "Mapper not supported!");
  EXPECT_TRUE(IsAttached("NES"));
}

// A machine that refuses an image for want of a data file it cannot run
// without says so in a box naming the file and every folder looked in. A
// refusal for another reason gives the log's reason in its box; a missing
// file a machine does without shows no box.
TEST_F(LoaderBasics, MissingFirmwareIsShownInABox) {
  MessageBoxCapture boxes;
  const std::string game = Load("game.nes", INESImage(2, 1, 0, 0, 0));
  EXPECT_FALSE(GamePak_Load(Write("side.fds", Bytes(65500, 0))));
  EXPECT_EQ(ImageName, game) << "the game before goes on";
  EXPECT_TRUE(IsAttached("NES"));
  ASSERT_EQ(MessageBoxCapture::Boxes().size(), 1u);
  const MessageBoxCapture::Box& box = MessageBoxCapture::Boxes()[0];
  EXPECT_EQ(box.Text, "This image cannot run without \"nes/disksys.rom\", which was not found.\r\rLooked in:\r" +
                          temp.Path("data/morvane/") + "\r" + temp.Path("program/") +
                          "\r\rFirmware is not part of morvane: put your own copy in one of these folders.");
  EXPECT_EQ(box.Caption, "morvane");
  EXPECT_EQ(box.Icon, HOST_ICON_ERROR);
  EXPECT_TRUE(log.Contains("file not found: " + temp.Path("data/morvane/nes/disksys.rom")));

  MessageBoxCapture::Boxes().clear();
  Bytes shortImage = INESImage(2, 1, 0, 0, 0);
  shortImage.resize(4000);
  const std::string shortName = Write("short.nes", shortImage);
  EXPECT_FALSE(GamePak_Load(shortName));
  ASSERT_EQ(MessageBoxCapture::Boxes().size(), 1u);
  EXPECT_EQ(MessageBoxCapture::Boxes()[0].Text,
            "The specified file could not be loaded.\r\riNES image refused: the header announces 40960 bytes of "
            "ROM, the image holds 3984.\r" +
                shortName);
  MessageBoxCapture::Boxes().clear();
  Load("game.gb", GameBoyImage(0x8000, 0x00, 0x00, 0x00));
  EXPECT_TRUE(log.Contains("file not found: " + temp.Path("data/morvane/dmg/boot.rom")));
  EXPECT_TRUE(MessageBoxCapture::Boxes().empty());

  testing_support::WriteFile(temp.Path("data/morvane/nes/disksys.rom"), Bytes(8192, 0));
  EXPECT_TRUE(GamePak_Load(temp.Path("side.fds")));
  EXPECT_TRUE(MessageBoxCapture::Boxes().empty());
}

// Anything no name, logo or first bytes recognise goes to the Super Famicom
// loader as before, and the log says so; the Super Famicom's own names and
// the copier formats it recognises by their bytes do not get the line.
TEST_F(LoaderBasics, UnrecognisedImageIsLoggedAsHandedToTheSuperFamicom) {
  const struct {
    const char* Name;
    Bytes (*Make)();
    bool Logged;
  } rows[] = {
      {"notes.txt", Plain, true}, {"game", Plain, true},      {"game.nes", Plain, true},
      {"game.sfc", Plain, false}, {"GAME.SMC", Plain, false}, {"sf16game.a", Plain, false},
      {"game.bin", SWC, false},   {"game.bin", GD3, false},   {"game.bin", INES, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.Name) + (row.Logged ? " logged" : " not logged"));
    log.Clear();
    std::string path = Load(row.Name, row.Make());
    std::string line = "Image not recognised; the Super Famicom loader takes it: " + path;
    bool found = false;
    for (const auto& l : log.Lines())
      if (l.second == line) found = l.first == 12;
    EXPECT_EQ(found, row.Logged);
  }
  EXPECT_EQ(CurrentSystem, sysNES);  // the last row: its first bytes decide
}

// The open fails: the message box names the file and the reason, the log
// says the same, and the running machine stays as it was. A named pipe is
// refused at once: opening it would block until a writer came.
TEST_F(LoaderBasics, FailedOpenChangesNothing) {
  std::string path = Load("game.sfc", SFCImage().Build());
  TChipRecord* modules = Chip_ActiveList();
  int32_t size = ImageSize;
  uint8_t firstByte = ImageBase[0];
  std::vector<std::string> recent = RecentFiles;

  std::string fifo = temp.Path("pipe.nes");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::pair<std::string, const char*> cases[] = {
      {temp.Path("missing.sfc"), "not found"},
      {temp.Root(), "is a folder"},
      {Write("empty.sfc", Bytes()), "empty"},
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    const std::string& bad = c.first;
    const char* reason = c.second;
    SCOPED_TRACE(bad);
    MessageBoxCapture boxes;
    log.Clear();
    auto load = std::async(std::launch::async, [bad] { return GamePak_Load(bad); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let a blocked open go, so the test fails instead of hanging.
      close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      FAIL() << "the load blocked";
    }
    EXPECT_FALSE(load.get());
    std::string detail = bad + ": " + reason;
    ASSERT_EQ(MessageBoxCapture::Boxes().size(), 1u);
    EXPECT_EQ(MessageBoxCapture::Boxes()[0].Text,
              "The specified file could not be loaded.\rMake sure the path and filename are correct.\r\r" +
                  detail);
    EXPECT_EQ(MessageBoxCapture::Boxes()[0].Caption, "morvane");
    EXPECT_EQ(MessageBoxCapture::Boxes()[0].Icon, HOST_ICON_ERROR);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 12);
    EXPECT_EQ(log.Lines()[0].second, "The specified file could not be loaded: " + detail);
  }
  EXPECT_EQ(ImageName, path);
  EXPECT_EQ(ImageSize, size);
  EXPECT_EQ(CurrentSystem, sysSFC);
  EXPECT_EQ(Chip_ActiveList(), modules);
  EXPECT_TRUE(IsAttached("SFC-EMU"));
  EXPECT_EQ(ImageBase[0], firstByte);
  EXPECT_EQ(RecentFiles, recent);
}

// Named pipes where the loader looks for a patch, a split part, the game
// database, a data file, a symbol file or a battery file are never opened:
// the load ends, and the symbol file's pipe is named in the log.
TEST_F(LoaderBasics, PipesBesideTheImageNeverBlock) {
  Write("game.sfc", SFCImage().Build());
  Write("game.1", Concat(BlockHeader(16, 0x40), Bytes(16 * 8192, 0x11)));
  Write("game.nes", INESImage(2, 1, 0x02, 0x00, 0));
  std::filesystem::create_directories(temp.Path("program/sfc"));
  std::vector<std::string> pipes = {temp.Path("game.ips"), temp.Path("game.2"), temp.Path("game.sav"),
                                    temp.Path("program/morvane.db"), temp.Path("program/sfc/wram.bin"),
                                    temp.Path("game.sym")};
  for (const std::string& p : pipes) ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << p;
  MessageBoxCapture boxes;
  for (const char* name : {"game.sfc", "game.1", "game.nes"}) {
    SCOPED_TRACE(name);
    std::string path = temp.Path(name);
    auto load = std::async(std::launch::async, [path] { return GamePak_Load(path); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      for (const std::string& p : pipes) close(open(p.c_str(), O_WRONLY | O_NONBLOCK));
      FAIL() << "the load blocked";
    }
    EXPECT_TRUE(load.get());
  }
  EXPECT_TRUE(Host_FileIsKept(RAMFile.Name));  // a pipe named like the save is not a save
  EXPECT_TRUE(log.Contains("Unable to read symbol file (not a regular file): " + temp.Path("game.sym")));
}

TEST_F(LoaderBasics, RecentFiles) {
  Bytes image = Filler();
  std::vector<std::string> paths;
  for (int i = 0; i < 11; i++) paths.push_back(Write("game" + std::to_string(i) + ".md", image));
  for (int i = 0; i < 10; i++) ASSERT_TRUE(GamePak_Load(paths[i]));
  ASSERT_EQ(RecentFiles.size(), 10u);
  EXPECT_EQ(RecentFiles.front(), paths[9]);
  EXPECT_EQ(RecentFiles.back(), paths[0]);

  // Re-opening the first entry leaves the order unchanged.
  std::vector<std::string> before = RecentFiles;
  ASSERT_TRUE(GamePak_Load(paths[9]));
  EXPECT_EQ(RecentFiles, before);

  // An entry further down moves to the front.
  ASSERT_TRUE(GamePak_Load(paths[4]));
  EXPECT_EQ(RecentFiles.size(), 10u);
  EXPECT_EQ(RecentFiles.front(), paths[4]);
  EXPECT_EQ(std::count(RecentFiles.begin(), RecentFiles.end(), paths[4]), 1);

  // An eleventh distinct file drops the oldest.
  ASSERT_TRUE(GamePak_Load(paths[10]));
  EXPECT_EQ(RecentFiles.size(), 10u);
  EXPECT_EQ(RecentFiles.front(), paths[10]);
  EXPECT_EQ(std::count(RecentFiles.begin(), RecentFiles.end(), paths[0]), 0);
}

// Each load starts from the same state: battery defaults, colour, handlers.
TEST_F(LoaderBasics, LoadResetsTheLoaderState) {
  SFCImage image;
  image.CartType = 0x02;
  image.RAMSize = 3;
  Load("first.sfc", image.Build());
  EXPECT_TRUE(RAMFile.Enabled);
  EXPECT_EQ(RAMFile.Name, temp.Path("first.srm"));
  EXPECT_EQ(RTCFileName, temp.Path("first.rtc"));
  EXPECT_TRUE(IsAttached("RAMFILE"));

  Load("second.md", Filler());
  EXPECT_FALSE(RAMFile.Enabled);
  EXPECT_EQ(RAMFile.Name, temp.Path("second.sav"));
  EXPECT_FALSE(IsAttached("RAMFILE"));
  EXPECT_FALSE(IsAttached("SFC-EMU"));
  EXPECT_EQ(SRAMBuffer[0], 0xFF);
  EXPECT_EQ(ConsoleColour, 7);
  EXPECT_EQ(CartImage.Data, ImageBase);
  EXPECT_EQ(CartImage.Size, 4096u);
  EXPECT_EQ(CartImage.Mask, 4095u);

  // A machine whose loader sets no span keeps none from the image before.
  Load("third.nds", Filler());
  EXPECT_EQ(CartImage.Size, 0u);
  EXPECT_EQ(CartImage.Mask, 0u);
}

}  // namespace
