// Super Brovel's machine as a whole (BrovelMachine): our demo through the
// runner's --brovel, states saved and loaded (also in the middle of a
// general DMA) and real-time saves.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/rts.h"
#include "brovel/core/settings.h"
#include "brovel/core/state_file.h"
#include "frame/crc32.h"
#include "platform/host.h"
#include "tests/brovel/picture_fixture.h"
#include "tests/loader/image_builders.h"
#include "tests/support/test_support.h"

namespace brovel_test {
namespace {

std::string Demo() { return testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"; }

uint32_t FrameCRC() {
  uint32_t crc = 0;
  for (int r = 0; r < kFrameRowCount; r++) crc = CRC32_Update(crc, GFX.FrameRows[r], kFrameRowBytes);
  return crc;
}

// What the next frames show of the machine: the picture, work RAM, video
// memory, the DMA registers and the processor's registers.
uint32_t Digest() {
  uint32_t crc = FrameCRC();
  crc = CRC32_Update(crc, WorkRAM, kWorkRAMSize);
  crc = CRC32_Update(crc, PPU.VRAM, sizeof(PPU.VRAM));
  crc = CRC32_Update(crc, DMA.DmaRegs, sizeof(DMA.DmaRegs));
  TCPURegs regs;
  CPU_GetRegisters(regs);
  uint8_t bytes[kCPURegsSize];
  CPU_PutRegs(regs, bytes);
  return CRC32_Update(crc, bytes, sizeof(bytes));
}

std::vector<uint32_t> Digests(int frames) {
  std::vector<uint32_t> out;
  for (int i = 0; i < frames; i++) {
    RunFrames(1);
    out.push_back(Digest());
  }
  return out;
}

class BrovelMachine : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings saved_ = Settings;
  void SetUp() override {
    Settings = TBrovelSettings();
    Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(Settings.ProgramFolder);
    Brovel_StartUp();
  }
  void TearDown() override { Settings = saved_; }
  void Load(const std::string& image) {
    Cart_Load(image);
    ASSERT_EQ(Cart.GameLoaded, 1);
  }
  std::string Path(const std::string& name) const { return temp_.Path(name); }
};

// The demo's 300th frame, looked at beside Morvane's: the same picture
// (mode 1 above line 112 with its sprites and gradient, the turning Mode 7
// plane below) from picture line 1 at row 0.
TEST_F(BrovelMachine, OurDemoThroughTheRunner) {
  const std::string png = Path("demo.png");
  testing::internal::CaptureStdout();
  const int code = Runner_Main({"--brovel", "--frames", "300", "--png", png, "--dump", "7E0000:4", Demo()});
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0);
  EXPECT_NE(out.find("engine: Super Brovel\n"), std::string::npos) << out;
  EXPECT_NE(out.find("frame_crc32: CB7B2794\n"), std::string::npos) << out;
  // The frame counter and pad of the demo's work RAM, as on Morvane.
  EXPECT_NE(out.find("dump 7E0000: 29 01 00 00\n"), std::string::npos) << out;
  const std::vector<uint8_t> file = testing_support::ReadFile(png);
  ASSERT_GT(file.size(), 24u);
  EXPECT_EQ(Common_GetLE32(file.data() + 16), 0x00020000u);  // width 512, big-endian
  EXPECT_EQ(file[22], 0x01);                                  // height 478 = $01DE
  EXPECT_EQ(file[23], 0xDE);
}

TEST_F(BrovelMachine, RunnerOptionsKeepTheirMeaning) {
  auto run = [](std::vector<std::string> args) {
    args.insert(args.begin(), "--brovel");
    args.push_back(Demo());
    testing::internal::CaptureStdout();
    Runner_Main(args);
    return testing::internal::GetCapturedStdout();
  };
  // The arrows move the sprites (X at $7E0012).
  EXPECT_NE(run({"--frames", "200", "--dump", "7E0012:2"}).find("dump 7E0012: 60 00"), std::string::npos);
  EXPECT_NE(run({"--frames", "200", "--press", "100:R:50", "--dump", "7E0012:2"}).find("dump 7E0012: 92 00"),
            std::string::npos);
  // Reset before frame 150: 50 frames later the demo's counter and pad
  // stand where a fresh load's do after 50.
  const std::string fifty = run({"--frames", "50", "--dump", "7E0000:4"});
  const size_t at = fifty.find("dump 7E0000:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(run({"--frames", "200", "--reset", "150", "--dump", "7E0000:4"}).find(fifty.substr(at)), std::string::npos);
  EXPECT_EQ(run({"--frames", "200", "--dump", "7E0000:4"}).find(fifty.substr(at)), std::string::npos);
  // The disassembly from the reset code.
  const std::string listing = run({"--frames", "1", "--disasm", "008000:2"});
  EXPECT_NE(listing.find("008000 stz     $2181\n008003 sta     $2182\n"), std::string::npos) << listing;
  // The trace in the trace log's form.
  const std::string trace = Path("trace.log");
  run({"--frames", "1", "--trace", trace});
  const std::vector<uint8_t> bytes = testing_support::ReadFile(trace);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("CPU Trace Started @ Frame:00000000 HCT:0001 VCT:0000\r\n008034 sei"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 22), "CPU Trace Stopped.\r\n\r\n");
}

TEST_F(BrovelMachine, SaveLoadGivesTheSameNextFrames) {
  Load(Demo());
  RunFrames(100);
  const std::string state = Path("demo.S00");
  ASSERT_TRUE(StateFile_Write(state));
  const std::vector<uint32_t> after = Digests(30);
  RunFrames(37);
  ASSERT_TRUE(StateFile_Read(state));
  EXPECT_EQ(Digests(30), after);
}

// The Reset command: the demo starts again from its reset vector with the
// picture blanked and video memory cleared (the picture unit's reset
// clears it); DMA's channel registers are kept (a fresh load sets them to
// $FF), so the frames are a fresh load's once the demo has rewritten them.
TEST_F(BrovelMachine, ResetRestartsTheDemoFromItsVector) {
  Load(Demo());
  const std::vector<uint32_t> fresh = Digests(40);
  RunFrames(60);
  const std::vector<uint8_t> regs(DMA.DmaRegs, DMA.DmaRegs + sizeof(DMA.DmaRegs));
  Brovel_Reset();
  EXPECT_EQ(SCPU.PC, BUS_PeekByte(0, 0xFFFC) | BUS_PeekByte(0, 0xFFFD) << 8);
  EXPECT_EQ(SCPU.E, 1);
  EXPECT_EQ(PPU.P2.INIDISP, 0x80);
  EXPECT_EQ(FrameLoop.LineRenderer, GFX_BlankLine);
  EXPECT_EQ(std::vector<uint8_t>(DMA.DmaRegs, DMA.DmaRegs + sizeof(DMA.DmaRegs)), regs);
  EXPECT_EQ(std::count(PPU.VRAM, PPU.VRAM + sizeof(PPU.VRAM), 0), static_cast<long>(sizeof(PPU.VRAM)));
  const std::vector<uint32_t> after = Digests(40);
  EXPECT_NE(after[0], fresh[0]);
  EXPECT_EQ(std::vector<uint32_t>(after.begin() + 4, after.end()), std::vector<uint32_t>(fresh.begin() + 4, fresh.end()));
}

// A program that moves 65,536 bytes into video memory by general DMA, over
// and over: every frame ends in the middle of a transfer.
std::vector<uint8_t> DmaProgram() {
  std::vector<uint8_t> rom(0x8000, 0);
  const uint8_t code[] = {
      0x78, 0x18, 0xFB,        // SEI; CLC; XCE
      0xE2, 0x30,              // SEP #$30
      0xA9, 0x80, 0x8D, 0x15, 0x21,  // VMAINC $80
      0xA9, 0x09, 0x8D, 0x00, 0x43,  // DMAP: fixed source, mode 1
      0xA9, 0x18, 0x8D, 0x01, 0x43,  // BBAD $18
      0xA9, 0x00, 0x8D, 0x02, 0x43,  // A1T $8000
      0xA9, 0x80, 0x8D, 0x03, 0x43,
      0x9C, 0x04, 0x43,              // A1B 0
      // loop: DAS 0, start, count the transfers at $10
      0x9C, 0x05, 0x43, 0x9C, 0x06, 0x43,
      0xA9, 0x01, 0x8D, 0x0B, 0x42,
      0xE6, 0x10,
      0x80, 0xF1,              // BRA loop
  };
  std::copy(std::begin(code), std::end(code), rom.begin());
  const char title[] = "BROVEL DMA TEST      ";
  std::copy(title, title + 21, rom.begin() + 0x7FC0);
  rom[0x7FD5] = 0x20;
  rom[0x7FD7] = 0x08;
  rom[0x7FFC] = 0x00;
  rom[0x7FFD] = 0x80;
  return rom;
}

TEST_F(BrovelMachine, SaveLoadInTheMiddleOfAGeneralDMAGoesOn) {
  const std::string image = Path("dma.sfc");
  testing_support::WriteFile(image, DmaProgram());
  Load(image);
  int frames = 0;
  do {
    RunFrames(1);
  } while (++frames < 10 || !IO.MDMAEN);
  const uint16_t left = static_cast<uint16_t>(DMA.DmaRegs[5] | (DMA.DmaRegs[6] << 8));
  ASSERT_NE(left, 0);
  const std::string state = Path("dma.S00");
  ASSERT_TRUE(StateFile_Write(state));
  const std::vector<uint32_t> after = Digests(8);
  RunFrames(5);
  ASSERT_TRUE(StateFile_Read(state));
  EXPECT_EQ(DMA.DmaRegs[5] | (DMA.DmaRegs[6] << 8), left);
  EXPECT_EQ(Digests(8), after);
}

// A program that starts a general DMA still running when the next frame's
// HDMA set-up comes: channel 0 moves $F000 bytes, channel 1 waits for it
// with 16 more; hdma says which channels HDMA takes. Each reads MPYL ($AA)
// into bank $7F, which a first transfer cleared, so what stays 0 shows what
// never moved.
std::vector<uint8_t> HdmaTakesProgram(uint8_t hdma) {
  loader_test::SFCImage header;
  header.Size = 0x8000;
  header.ROMSize = 0x05;
  std::vector<uint8_t> rom = header.Build();
  const uint8_t code[] = {
      0x78, 0x18, 0xFB,                                            // 8000 sei / clc / xce
      0xC2, 0x10, 0xE2, 0x20,                                      // 8003 rep #$10 / sep #$20
      0xA2, 0xFF, 0x1F, 0x9A,                                      // 8007 ldx #$1fff / txs
      0x9C, 0x00, 0x42, 0x9C, 0x0C, 0x42,                          // 800B stz $4200 / stz $420c
      0xA9, 0x11, 0x8D, 0x1B, 0x21, 0x9C, 0x1B, 0x21,              // 8011 M7A $0011
      0xA9, 0x0A, 0x8D, 0x1C, 0x21,                                // 8019 M7B $0a: MPYL $aa
      0x9C, 0x81, 0x21, 0x9C, 0x82, 0x21, 0xA9, 0x01, 0x8D, 0x83, 0x21,  // 801E port at $7f0000
      0xA9, 0x08, 0x8D, 0x00, 0x43, 0xA9, 0x80, 0x8D, 0x01, 0x43,  // 8029 channel 0: fixed, to $2180,
      0xA2, 0x00, 0xA0, 0x8E, 0x02, 0x43, 0x9C, 0x04, 0x43,        // 8033 the 0 at $00:a000,
      0x9C, 0x05, 0x43, 0x9C, 0x06, 0x43,                          // 803C 65,536 times
      0xA9, 0x01, 0x8D, 0x0B, 0x42,                                // 8042 start
      0xA9, 0x80, 0x8D, 0x00, 0x43, 0x8D, 0x10, 0x43,              // 8047 channels 0, 1: B bus to A bus
      0xA9, 0x34, 0x8D, 0x01, 0x43, 0x8D, 0x11, 0x43,              // 804F from MPYL
      0xA9, 0x7F, 0x8D, 0x04, 0x43, 0x8D, 0x14, 0x43,              // 8057 into bank $7f:
      0xA2, 0x00, 0x00, 0x8E, 0x02, 0x43, 0xA2, 0x00, 0xF0, 0x8E, 0x05, 0x43,  // 805F $f000 at $0000,
      0xA2, 0x00, 0xF8, 0x8E, 0x12, 0x43, 0xA2, 0x10, 0x00, 0x8E, 0x15, 0x43,  // 806B 16 at $f800
      0xAD, 0x12, 0x42, 0x30, 0xFB,                                // 8077 wait for V-blank's start
      0xAD, 0x12, 0x42, 0x10, 0xFB,                                // 807C
      0xA9, hdma, 0x8D, 0x0C, 0x42,                                // 8081 HDMAEN
      0xA9, 0x03, 0x8D, 0x0B, 0x42,                                // 8086 start both
      0x80, 0xFE,                                                  // 808B bra *
  };
  std::copy(std::begin(code), std::end(code), rom.begin());
  return rom;
}

// HDMA's set-up at the top of a frame takes its channels from general DMA,
// on both machines alike: the channel at work ends where it stands and
// one still waiting never starts; a channel HDMA leaves alone goes on.
// The dumps: channel 0's last two bytes, then channel 1's first and last
// with the bytes around them.
TEST_F(BrovelMachine, HdmaTakesItsChannelsFromARunningDMAAsOnMorvane) {
  const struct {
    uint8_t Hdma;
    const char* Dumps;
  } rows[] = {
      {0x00, "dump 7FEFFE: AA AA\ndump 7FF7FF: 00 AA\ndump 7FF80F: AA 00\n"},
      {0x01, "dump 7FEFFE: 00 00\ndump 7FF7FF: 00 AA\ndump 7FF80F: AA 00\n"},
      {0x02, "dump 7FEFFE: AA AA\ndump 7FF7FF: 00 00\ndump 7FF80F: 00 00\n"},
      {0x03, "dump 7FEFFE: 00 00\ndump 7FF7FF: 00 00\ndump 7FF80F: 00 00\n"},
  };
  auto dumps = [](std::vector<std::string> args) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Runner_Main(args), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.find("dump ");
    return at == std::string::npos ? out : out.substr(at);
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Hdma));
    const std::string image = Path("hdma.sfc");
    testing_support::WriteFile(image, HdmaTakesProgram(row.Hdma));
    const std::vector<std::string> args = {"--frames", "10", "--dump", "7FEFFE:2", "--dump", "7FF7FF:2",
                                           "--dump", "7FF80F:2", image};
    EXPECT_EQ(dumps(args), row.Dumps);
    std::vector<std::string> brovel = args;
    brovel.insert(brovel.begin(), "--brovel");
    EXPECT_EQ(dumps(brovel), row.Dumps);
  }
}

// The sprite-memory and palette addresses count on past their bits (the
// ports use the low bits): a state brings them back whole, as the running
// machine had them.
TEST_F(BrovelMachine, TheRunningPositionComesBackWhole) {
  Load(Demo());
  RunFrames(3);
  OAM.OamAddress = 0x1234;
  PPU2.CgramAddress = 0x0345;
  std::vector<uint8_t> chunk(kSRUNChunkSize);
  FrameLoop_SaveState(chunk.data());
  EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "SRUN");
  EXPECT_EQ(Common_GetLE32(&chunk[4]), kSRUNChunkBody);
  OAM.OamAddress = PPU2.CgramAddress = 0;
  ASSERT_EQ(FrameLoop_CheckState(chunk.data() + 8, false), nullptr);
  FrameLoop_LoadState(chunk.data() + 8);
  EXPECT_EQ(OAM.OamAddress, 0x1234);
  EXPECT_EQ(PPU2.CgramAddress, 0x0345);
}

// ---- real-time saves ----

TEST_F(BrovelMachine, RealTimeSaveLayoutAndRoundTrip) {
  Load(Demo());
  RunFrames(60);
  // The Satellaview base unit's ROM area is not the save's buffer.
  RomImage[kBsxRomOffset] = 0x5C;
  const std::string name = Path("demo.rts");
  Cart_WriteRTS(name);
  EXPECT_EQ(RomImage[kBsxRomOffset], 0x5C);
  const std::vector<uint8_t> file = testing_support::ReadFile(name);
  ASSERT_EQ(file.size(), 512u + 262144u);
  EXPECT_EQ(file[8], 0xAA);
  EXPECT_EQ(file[9], 0xBB);
  EXPECT_EQ(file[10], 0x08);
  const uint8_t* image = file.data() + 512;
  EXPECT_EQ(image[0x20000 + 2 * 0x1234], PPU.VRAM[0x1234]);
  EXPECT_EQ(image[0x20000 + 2 * 0x1234 + 1], PPU.VRAM[32768 + 0x1234]);
  EXPECT_EQ(image[0x30000], 0xFF);
  EXPECT_EQ(image[0x30002], 0x00);
  EXPECT_EQ(image[0x3E100 + 0x05], PPU.P1.BGMODE);
  EXPECT_EQ(image[0x3E100 + 0x0D], PPU.P1.BGOFS[0] >> 8);
  EXPECT_EQ(image[0x3E200 + 0x00], IO.NMITIMEN);
  EXPECT_EQ(image[0x3E400 + 2], PPU.P2.CGRAM[1] & 0xFF);
  EXPECT_EQ(image[0x3E600 + 4], PPU.P1.OAM[4]);
  EXPECT_EQ(Common_GetLE16(image + 0x3F000 + 2), 0x1030);
  EXPECT_EQ(Common_GetLE16(image + 0x3F000 + 8), 0x0E);  // LoROM without battery
  EXPECT_EQ(image[0x3F000 + 10], 1);
  EXPECT_EQ(Common_GetLE16(image + 0x3F000 + 11), 4);  // 32 KB
  EXPECT_EQ(std::string(image + 0x3F000 + 16, image + 0x3F000 + 32), "MORVANE SFC DEMO");
  // The frame below the stack pointer, and the record's S lowered by 4.
  TCPURegs regs;
  CPU_GetRegisters(regs);
  const uint16_t s = Common_GetLE16(image + 0x3E000 + 8);
  EXPECT_EQ(s, static_cast<uint16_t>(regs.S - 4));
  EXPECT_EQ(Common_GetLE16(image + s + 2), regs.PC);
  EXPECT_EQ(image[s + 4], regs.PB);
  EXPECT_EQ(0, std::memcmp(image + 0x3E000, image + 0x3E020, 14));
  for (uint32_t i = 0; i < kWorkRAMSize; i++)
    if ((i < s + 1u || i > s + 4u) && WorkRAM[i] != image[i]) ADD_FAILURE() << "saved work RAM " << std::hex << i;

  // Somewhere else, then the save: memories, registers and the processor
  // (native mode, PC and PB from the frame, S raised by 4).
  const std::vector<uint8_t> vram(PPU.VRAM, PPU.VRAM + sizeof(PPU.VRAM));
  const uint8_t bgmode = PPU.P1.BGMODE;
  RunFrames(45);
  W(0x05, 0x03);
  Cart_ReadRTS(name);
  EXPECT_TRUE(std::equal(vram.begin(), vram.end(), PPU.VRAM));
  EXPECT_EQ(PPU.P1.BGMODE, bgmode);
  for (uint32_t i = 0; i < kWorkRAMSize; i++)
    if ((i < s + 1u || i > s + 4u) && WorkRAM[i] != image[i]) ADD_FAILURE() << std::hex << i;
  TCPURegs back;
  CPU_GetRegisters(back);
  EXPECT_EQ(back.E, 0);
  EXPECT_EQ(back.PC, regs.PC);
  EXPECT_EQ(back.PB, regs.PB);
  EXPECT_EQ(back.S, regs.S);
  EXPECT_EQ(back.A, regs.A);
  RunFrames(2);  // and the game goes on
}

// The map rows the backgrounds hold came from the video memory a save
// replaces, even when every register it re-applies holds its value.
TEST_F(BrovelMachine, RealTimeSaveDropsTheBackgroundsMapRows) {
  Load(Demo());
  RunFrames(10);
  const std::string name = Path("rows.rts");
  Cart_WriteRTS(name);
  for (uint16_t& t : PPU.MapRowKey) t = 5;
  Cart_ReadRTS(name);
  for (uint16_t t : PPU.MapRowKey) EXPECT_EQ(t, 0x8000);
}

TEST_F(BrovelMachine, RealTimeSaveFailures) {
  Load(Demo());
  std::vector<std::string> boxes;
  static std::vector<std::string>* seen = nullptr;
  seen = &boxes;
  const THostMessageBoxProc old = Host_SetMessageBoxProc(
      [](const std::string& text, const std::string& caption, THostIcon, THostButtons) {
        seen->push_back(caption + ": " + text);
        return HOST_ANSWER_OK;
      });
  // A folder that is not there: the write is reported, nothing is left.
  Cart_WriteRTS(Path("missing/demo.rts"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("could not be saved"), std::string::npos) << boxes[0];
  boxes.clear();
  // A missing file and another header do nothing.
  const std::vector<uint8_t> ram(WorkRAM, WorkRAM + kWorkRAMSize);
  Cart_ReadRTS(Path("none.rts"));
  std::vector<uint8_t> other(512 + 262144, 0x11);
  testing_support::WriteFile(Path("other.rts"), other);
  Cart_ReadRTS(Path("other.rts"));
  EXPECT_TRUE(boxes.empty());
  // A short image: "Unexpected end of file ", nothing applied.
  std::vector<uint8_t> shortFile(512 + 1000, 0x22);
  shortFile[8] = 0xAA;
  shortFile[9] = 0xBB;
  shortFile[10] = 0x08;
  testing_support::WriteFile(Path("short.rts"), shortFile);
  Cart_ReadRTS(Path("short.rts"));
  EXPECT_EQ(boxes, std::vector<std::string>{"Load Realtime Save: Unexpected end of file "});
  EXPECT_TRUE(std::equal(ram.begin(), ram.end(), WorkRAM));
  Host_SetMessageBoxProc(old);
}

}  // namespace
}  // namespace brovel_test
