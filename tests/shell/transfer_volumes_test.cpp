// The volume writer on volumes of fixed sizes with a scripted listener, and
// the hand-over between a transfer thread and whoever answers it. Runs
// without the emulator, also in the ThreadSanitizer program (tests/tsan/).
#include <thread>

#include "tests/shell/transfer_fixture.h"

using namespace transfer_test;

namespace {

class CopierTransferVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    TransferBackupRAM = false;
    SRAMSize = 0;
  }
  void TearDown() override { Transfer_Release(); }

  std::shared_ptr<TFixedVolume> Floppy(uint64_t size = k1440KSize, uint64_t free = k1440KFree) {
    return std::make_shared<TFixedVolume>(folder.Path(), size, free);
  }
  // The file's header and its blocks' numbers.
  void ReadFile(const std::string& name, Bytes& header, std::vector<uint32_t>& tags, bool withHeader = true) {
    Bytes all = ReadAll(folder.Path(name));
    size_t start = withHeader ? kCopierHeaderSize : 0;
    ASSERT_GE(all.size(), start);
    header.assign(all.begin(), all.begin() + static_cast<long>(start));
    ASSERT_EQ((all.size() - start) % kTransferBlockSize, 0u) << name;
    tags.clear();
    for (size_t p = start; p < all.size(); p += kTransferBlockSize) tags.push_back(BlockTag(all.data() + p));
  }
  static std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
    std::vector<uint32_t> r;
    for (uint32_t i = 0; i < count; i++) r.push_back(first + i);
    return r;
  }

  TempFolder folder;
};

// 2 MB on empty 1440K floppies, named GAME: GAME.1 with bit $40 and its 176
// blocks, the prompt (1 block left on the first), GAME.2 with the last 80.
// A header carries its own file's block count.
TEST_F(CopierTransferVolumes, SuperWildcardOverTwoFloppies) {
  Bytes image = TaggedBlocks(256);
  ListBlocks(image, COPIER_SWC);
  auto volume = Floppy();
  TScriptedListener listener(volume);
  listener.Answer(kVolume1440K);
  StartDisk(listener, volume, "GAME.SWC", kVolume1440K);
  ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
  Transfer_Join();

  EXPECT_EQ(listener.Codes(), (std::vector<int32_t>{TRANSFER_VOLUME_FULL, TRANSFER_DONE}));
  // The prompt came after the first volume's 176 blocks.
  auto reports = listener.Reports();
  for (size_t i = 0; i < reports.size(); i++)
    if (reports[i].first == TRANSFER_VOLUME_FULL) { EXPECT_EQ(reports[i - 1], std::make_pair(TRANSFER_PROGRESS, 176)); }
  EXPECT_EQ(volume->inserted_, 1);
  EXPECT_FALSE(Exists(folder.Path("GAME.SWC")));

  Bytes header;
  std::vector<uint32_t> tags;
  ReadFile("GAME.1", header, tags);
  EXPECT_EQ(header[0] | (header[1] << 8), 176);
  EXPECT_EQ(header[2], 0x6C);  // $2C with $40: another part follows
  EXPECT_EQ(header[8], 0xAA);
  EXPECT_EQ(header[9], 0xBB);
  EXPECT_EQ(header[10], 4);
  EXPECT_EQ(tags, Range(0, 176));
  ReadFile("GAME.2", header, tags);
  EXPECT_EQ(header[0] | (header[1] << 8), 80);
  EXPECT_EQ(header[2], 0x2C);
  EXPECT_EQ(tags, Range(176, 80));
  EXPECT_EQ(Transfer_FilesWritten(), (std::vector<std::string>{folder.Path("GAME.1"), folder.Path("GAME.2")}));
}

TEST_F(CopierTransferVolumes, OneMegabyteFitsOneFloppy) {
  Bytes image = TaggedBlocks(128);
  ListBlocks(image, COPIER_SWC);
  TScriptedListener listener;
  StartDisk(listener, Floppy(), "GAME.SWC", kVolume1440K);
  ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
  EXPECT_EQ(listener.Codes(), std::vector<int32_t>{TRANSFER_DONE});
  Bytes header;
  std::vector<uint32_t> tags;
  ReadFile("GAME.SWC", header, tags);
  EXPECT_EQ(header[0] | (header[1] << 8), 128);
  EXPECT_EQ(header[2], 0x2C);
  EXPECT_EQ(tags, Range(0, 128));
}

// Game Doctor files of 1 MB with the letters A and B; only the first has
// the header.
TEST_F(CopierTransferVolumes, GameDoctorPartsAAndB) {
  Bytes image = TaggedBlocks(256);
  ListBlocks(image, COPIER_GD3);
  TScriptedListener listener;
  StartDisk(listener, std::make_shared<TFixedVolume>(folder.Path(), 1ull << 30, 1ull << 30), "SF16123", 0);
  ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
  Bytes header;
  std::vector<uint32_t> tags;
  ReadFile("SF16123A", header, tags);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 16), "GAME DOCTOR SF 3");
  EXPECT_EQ(tags, Range(0, 128));
  ReadFile("SF16123B", header, tags, false);
  EXPECT_EQ(tags, Range(128, 128));
  EXPECT_FALSE(Exists(folder.Path("SF16123")));
}

// Auto Detect on a volume with 10 KB free: one block fits, then the prompt;
// Cancel there ends the transfer with code 4 and the file already written
// stays.
TEST_F(CopierTransferVolumes, AutoDetectTenKilobytesThenCancel) {
  Bytes image = TaggedBlocks(64);
  ListBlocks(image, COPIER_SWC);
  auto volume = Floppy(k1440KSize, 10 * 1024);
  TScriptedListener listener(volume);
  listener.Answer(TScriptedListener::kCancel);
  StartDisk(listener, volume, "GAME.SWC", 0);
  ASSERT_EQ(listener.WaitForEnd(), TRANSFER_ABORTED);
  auto reports = listener.Reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], std::make_pair(TRANSFER_PROGRESS, 1));
  EXPECT_EQ(reports[1].first, TRANSFER_VOLUME_FULL);
  EXPECT_EQ(reports[2].first, TRANSFER_ABORTED);
  Bytes header;
  std::vector<uint32_t> tags;
  ReadFile("GAME.1", header, tags);
  EXPECT_EQ(header[2], 0x6C);
  EXPECT_EQ(tags, Range(0, 1));
}

// A file that cannot be created, or not written in full: code 5 with the
// blocks written so far; released with the abort flag set, the thread ends
// without another report and without writing; a partial file is removed.
TEST_F(CopierTransferVolumes, FileNotCreatedOrNotWrittenInFull) {
  struct Case {
    const char* what;
    bool refuse;
    int64_t failAfter;
    int32_t written;
  };
  for (const Case& c : {Case{"create", true, -1, 0}, Case{"write", false, 512 + 40 * 8192 + 100, 40}}) {
    SCOPED_TRACE(c.what);
    Bytes image = TaggedBlocks(64);
    ListBlocks(image, COPIER_SWC);
    auto volume = Floppy();
    if (c.refuse) volume->refuse_ = "GAME.SWC";
    volume->failAfter_ = c.failAfter;
    TScriptedListener listener(volume);
    StartDisk(listener, volume, "GAME.SWC", kVolume1440K);
    ASSERT_EQ(listener.WaitForEnd(), TRANSFER_NOT_CREATED);
    Transfer_Release();
    EXPECT_TRUE(TransferAbort);
    EXPECT_FALSE(TransferThread);
    auto reports = listener.Reports();
    EXPECT_EQ(reports.back(), std::make_pair(TRANSFER_NOT_CREATED, c.written));
    EXPECT_EQ(listener.Codes(), std::vector<int32_t>{TRANSFER_NOT_CREATED});
    EXPECT_FALSE(Exists(folder.Path("GAME.SWC")));
    EXPECT_FALSE(Exists(folder.Path("GAME.SWC.tmp")));
    EXPECT_NE(Transfer_Failure().find("GAME.SWC"), std::string::npos);
  }
}

// The battery RAM: ".BBD" with the type-5 header (no block count, mode 0),
// ".B01" bare.
TEST_F(CopierTransferVolumes, BatteryFiles) {
  SRAMSize = 0x2000;
  TransferBackupRAM = true;
  for (uint32_t i = 0; i < kBatteryTransferSize; i++) SRAMBuffer[i] = static_cast<uint8_t>(i * 7);
  Bytes ram(SRAMBuffer, SRAMBuffer + kBatteryTransferSize);
  {
    Bytes image = TaggedBlocks(16);
    ListBlocks(image, COPIER_SWC);
    TScriptedListener listener;
    StartDisk(listener, Floppy(), "GAME.SWC", kVolume1440K);
    ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
    Bytes file = ReadAll(folder.Path("GAME.BBD"));
    ASSERT_EQ(file.size(), 512 + kBatteryTransferSize);
    Bytes expected(512, 0);
    expected[8] = 0xAA;
    expected[9] = 0xBB;
    expected[10] = 5;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 512), expected);
    EXPECT_EQ(Bytes(file.begin() + 512, file.end()), ram);
  }
  {
    Bytes image = TaggedBlocks(16);
    ListBlocks(image, COPIER_GD3);
    TScriptedListener listener;
    StartDisk(listener, Floppy(), "SF1007", 0);
    ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
    EXPECT_EQ(ReadAll(folder.Path("SF1007.B01")), ram);
  }
  // A volume without room for it brings the prompt.
  {
    Bytes image = TaggedBlocks(1);
    ListBlocks(image, COPIER_SWC);
    auto volume = Floppy(k1440KSize, 40000);  // 61 sectors left after the block
    TScriptedListener listener(volume);
    listener.Answer(0);
    StartDisk(listener, volume, "TINY.SWC", 0);
    ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
    EXPECT_EQ(listener.Codes(), (std::vector<int32_t>{TRANSFER_VOLUME_FULL, TRANSFER_DONE}));
    EXPECT_EQ(ReadAll(folder.Path("TINY.BBD")).size(), 512 + kBatteryTransferSize);
  }
}

// ---- the hand-over ----

using CopierTransferThreads = CopierTransferVolumes;

// The answer after "volume full" is given from another thread, before or
// after the transfer thread has begun to wait: either way it goes on.
TEST_F(CopierTransferThreads, AnswerFromAnotherThreadIsNeverLost) {
  for (int delayMs : {0, 20}) {
    SCOPED_TRACE(delayMs);
    Bytes image = TaggedBlocks(200);
    ListBlocks(image, COPIER_SWC);
    auto volume = Floppy();
    std::mutex lock;
    std::condition_variable asked;
    bool full = false;
    int32_t last = 0;
    struct Ctx {
      std::mutex* lock;
      std::condition_variable* asked;
      bool* full;
      int32_t* last;
    } ctx{&lock, &asked, &full, &last};
    TTransferListener l = {[](void* c, int32_t code, int32_t) {
                             auto* x = static_cast<Ctx*>(c);
                             if (code == TRANSFER_PROGRESS) return;
                             std::lock_guard<std::mutex> g(*x->lock);
                             if (code == TRANSFER_VOLUME_FULL)
                               *x->full = true;
                             else
                               *x->last = code;
                             x->asked->notify_all();
                           },
                           &ctx};
    TransferAbort = false;
    Transfer_ChooseVolume(kVolume1440K);
    Transfer_SetFileName("GAME.SWC");
    Transfer_Launch(std::make_unique<TDiskCopyThread>(l, volume));
    {
      std::unique_lock<std::mutex> g(lock);
      ASSERT_TRUE(asked.wait_for(g, std::chrono::seconds(30), [&] { return full; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    volume->Insert();
    Transfer_ChooseVolume(kVolume1440K);
    Transfer_Answer();
    std::unique_lock<std::mutex> g(lock);
    ASSERT_TRUE(asked.wait_for(g, std::chrono::seconds(30), [&] { return last != 0; }));
    EXPECT_EQ(last, TRANSFER_DONE);
    g.unlock();
    Transfer_Join();
    EXPECT_TRUE(Exists(folder.Path("GAME.2")));
  }
}

// A thread left waiting (the window goes away while it asks for a volume)
// is released and joined, and reports nothing more.
TEST_F(CopierTransferThreads, ReleaseWhileWaiting) {
  Bytes image = TaggedBlocks(200);
  ListBlocks(image, COPIER_SWC);
  std::atomic<int> reports{0};
  std::atomic<bool> full{false};
  struct Ctx {
    std::atomic<int>* reports;
    std::atomic<bool>* full;
  } ctx{&reports, &full};
  TTransferListener l = {[](void* c, int32_t code, int32_t) {
                           auto* x = static_cast<Ctx*>(c);
                           if (code == TRANSFER_PROGRESS) return;
                           (*x->reports)++;
                           if (code == TRANSFER_VOLUME_FULL) *x->full = true;
                         },
                         &ctx};
  TransferAbort = false;
  Transfer_ChooseVolume(kVolume1440K);
  Transfer_SetFileName("GAME.SWC");
  Transfer_Launch(std::make_unique<TDiskCopyThread>(l, Floppy()));
  while (!full) std::this_thread::yield();
  Transfer_Release();
  EXPECT_FALSE(TransferThread);
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(Exists(folder.Path("GAME.2")));
}

}  // namespace
