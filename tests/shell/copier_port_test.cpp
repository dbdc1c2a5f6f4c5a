// The parallel-port protocol against the simulated copier: the frames byte
// for byte, whole transfers on TWildCopyThread, a copier that does not
// answer, an abort; and the port device's messages. Runs without the
// emulator, also in the ThreadSanitizer program (tests/tsan/).
#include <sys/stat.h>

#include <thread>

#include "platform/parport.h"
#include "shell/copier_port.h"
#include "shell/copier_sim.h"
#include "tests/shell/transfer_fixture.h"

using namespace transfer_test;

namespace {

class CopierTransferPort : public ::testing::Test {
 protected:
  void SetUp() override {
    CopierSim = TCopierSim();
    CopierSim_Install();
    std::string error;
    ASSERT_TRUE(Port_Open(0, error));
    PortBase = 0x378;
    TransferBackupRAM = false;
  }
  void TearDown() override {
    Transfer_Release();
    CopierSim_Remove();
    CopierSim = TCopierSim();
  }
  // Runs TWildCopyThread to its end; the reports other than progress.
  std::vector<int32_t> Run(TScriptedListener& listener) {
    TransferAbort = false;
    Transfer_Launch(std::make_unique<TWildCopyThread>(listener.Listener()));
    listener.WaitForEnd();
    Transfer_Join();
    return listener.Codes();
  }
  static Bytes Wire() { return CopierSim.Wire; }
};

Bytes Frame(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

TEST_F(CopierTransferPort, FramesByteForByte) {
  Bytes data(0x2000);
  uint8_t sum = 0x81;
  for (size_t i = 0; i < data.size(); i++) {
    data[i] = static_cast<uint8_t>(i * 13 + 5);
    sum ^= data[i];
  }
  ASSERT_TRUE(Copier_WriteMemory(0x8000, data.data(), 0x2000));
  Bytes expected = Frame({0xD5, 0xAA, 0x96, 0x00, 0x00, 0x80, 0x00, 0x20, 0x21});
  expected.reserve(expected.size() + data.size() + 1);
  expected.insert(expected.end(), data.begin(), data.end());
  expected.push_back(sum);
  EXPECT_EQ(Wire(), expected);

  CopierSim_Reset();
  ASSERT_TRUE(Copier_WriteByte(0xC010, 0));
  EXPECT_EQ(Wire(), Frame({0xD5, 0xAA, 0x96, 0x00, 0x10, 0xC0, 0x01, 0x00, 0x50, 0x00, 0x81}));

  CopierSim_Reset();
  ASSERT_TRUE(Copier_SendCommand(5, 0x200, 0));
  EXPECT_EQ(Wire(), Frame({0xD5, 0xAA, 0x96, 0x05, 0x00, 0x02, 0x00, 0x00, 0x86}));
  EXPECT_EQ(CopierSim.ChecksumErrors, 0u);
  EXPECT_EQ(CopierSim.Page, 0x200);

  // A length of 0 sends 65,536 bytes.
  CopierSim_Reset();
  Bytes big(0x10000, 0x5A);
  ASSERT_TRUE(Copier_WriteMemory(0x0000, big.data(), 0));
  EXPECT_EQ(Wire().size(), 9u + 0x10000 + 1);
  EXPECT_EQ(CopierSim.ChecksumErrors, 0u);
}

// Each byte: a ready wait, the data, a strobe edge, a ready wait.
TEST_F(CopierTransferPort, HandshakePerByte) {
  CopierSim.BusyReads = 3;
  ASSERT_TRUE(Port_SendByte(0x42));
  EXPECT_EQ(Wire(), Bytes{0x42});
  EXPECT_EQ(CopierSim.DataWrites, 1u);
  EXPECT_EQ(CopierSim.ControlReads, 1u);
  EXPECT_EQ(CopierSim.ControlWrites, 1u);
  EXPECT_EQ(CopierSim.StatusReads, 1u + 3 + 1);
}

// A 2 MB image: every block through the page window in order, command 6
// with 05 00 01 00, the header last; the wake-up's edges come before any
// frame.
TEST_F(CopierTransferPort, TwoMegabyteTransfer) {
  Bytes image = TaggedBlocks(256);
  ListBlocks(image, COPIER_SWC);
  TScriptedListener listener;
  EXPECT_EQ(Run(listener), std::vector<int32_t>{TRANSFER_DONE});
  EXPECT_EQ(CopierSim.Ignored, kPortWaitReads);
  EXPECT_EQ(CopierSim.ChecksumErrors, 0u);
  EXPECT_EQ(CopierSim.UnknownWrites, 0u);
  EXPECT_EQ(CopierSim.BlocksWritten, 256u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), CopierSim.ROM.begin()));
  EXPECT_EQ(CopierSim.Starts, std::vector<uint32_t>{0x00010005});
  EXPECT_EQ(CopierSim.HalfWrites, std::vector<uint8_t>(256, 0));
  EXPECT_TRUE(CopierSim.HeaderWritten);
  EXPECT_TRUE(std::equal(SWCHeader, SWCHeader + 512, CopierSim.Header.begin()));
  EXPECT_EQ(CopierSim.RAMPagesWritten, 0u);
  // The last frame is the header.
  Bytes wire = Wire();
  Bytes tail(wire.end() - 522, wire.end() - 513);
  EXPECT_EQ(tail, Frame({0xD5, 0xAA, 0x96, 0x00, 0x00, 0x04, 0x00, 0x02, 0x87}));
  // Progress after every block.
  auto reports = listener.Reports();
  ASSERT_EQ(reports.size(), 257u);
  EXPECT_EQ(reports[255], std::make_pair(TRANSFER_PROGRESS, 256));

  // A second transfer starts again from block 0.
  CopierSim_Reset();
  TScriptedListener again;
  EXPECT_EQ(Run(again), std::vector<int32_t>{TRANSFER_DONE});
  ASSERT_FALSE(CopierSim.BlockOrder.empty());
  EXPECT_EQ(CopierSim.BlockOrder.front(), 0u);
  EXPECT_EQ(CopierSim.BlocksWritten, 256u);
}

// 600 blocks: from block 512 on, $C010 selects the second 4 MB half; $C010
// := 2 before the header.
TEST_F(CopierTransferPort, SixHundredBlocks) {
  CopierSim.KeepWire = false;
  Bytes image = TaggedBlocks(600);
  ListBlocks(image, COPIER_SWC);
  TScriptedListener listener;
  EXPECT_EQ(Run(listener), std::vector<int32_t>{TRANSFER_DONE});
  std::vector<uint8_t> halves(512, 0);
  halves.insert(halves.end(), 88, 1);
  halves.push_back(2);
  EXPECT_EQ(CopierSim.HalfWrites, halves);
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < 600; i++) order.push_back(i);
  EXPECT_EQ(CopierSim.BlockOrder, order);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), CopierSim.ROM.begin()));
  EXPECT_EQ(CopierSim.Starts, std::vector<uint32_t>{(600u << 8) | 5});
  EXPECT_TRUE(CopierSim.HeaderWritten);
}

// The battery RAM goes in four pages after $E00D := 0 when the header's
// mode byte says the image has some and it was asked for.
TEST_F(CopierTransferPort, BatteryPages) {
  CopierSim.KeepWire = false;
  for (uint32_t i = 0; i < kBatteryTransferSize; i++) SRAMBuffer[i] = static_cast<uint8_t>(i ^ (i >> 8));
  Bytes image = TaggedBlocks(4);
  struct Case {
    uint8_t mode;
    bool asked;
    uint32_t pages;
  };
  for (const Case& c : {Case{0x00, true, 4}, Case{0x08, true, 4}, Case{0x2C, true, 0}, Case{0x00, false, 0}}) {
    SCOPED_TRACE(c.mode);
    CopierSim_Reset();
    ListBlocks(image, COPIER_SWC);
    SWCHeader[2] = c.mode;
    TransferBackupRAM = c.asked;
    TScriptedListener listener;
    EXPECT_EQ(Run(listener), std::vector<int32_t>{TRANSFER_DONE});
    EXPECT_EQ(CopierSim.RAMPagesWritten, c.pages);
    EXPECT_EQ(CopierSim.RAMEnableWrites, c.pages ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});
    if (c.pages) { EXPECT_TRUE(std::equal(SRAMBuffer, SRAMBuffer + kBatteryTransferSize, CopierSim.RAM.begin())); }
    EXPECT_EQ(CopierSim.Header[2], c.mode);
  }
}

// A copier that never answers ends the transfer within the wait limit:
// code 6 with the block, never code 1.
TEST_F(CopierTransferPort, CopierThatNeverAnswers) {
  CopierSim.Answers = false;
  Bytes image = TaggedBlocks(8);
  ListBlocks(image, COPIER_SWC);
  TScriptedListener listener;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(listener), std::vector<int32_t>{TRANSFER_NO_ANSWER});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(listener.Reports().back(), std::make_pair(TRANSFER_NO_ANSWER, 0));
  EXPECT_LE(CopierSim.StatusReads, kPortWaitReads);
  EXPECT_FALSE(Port_WaitReady());
}

// A port whose status reads are slow still gives up after about a second,
// long before 524,288 reads.
TEST_F(CopierTransferPort, WaitEndsOnTheClock) {
  static uint32_t reads;
  static const TPortBackend kSlow = {[](int32_t, std::string&) { return true; }, [] {},
                                     [](uint8_t) -> uint8_t {
                                       reads++;
                                       std::this_thread::sleep_for(std::chrono::microseconds(500));
                                       return 0x00;
                                     },
                                     [](uint8_t, uint8_t) {}};
  reads = 0;
  Port_SetBackend(&kSlow);
  std::string error;
  ASSERT_TRUE(Port_Open(0, error));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Port_WaitReady());
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, kPortWaitTime);
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_LT(reads, kPortWaitReads / 16);
}

// An abort between blocks skips the finishing steps: no command 6, no
// header.
TEST_F(CopierTransferPort, AbortMidTransfer) {
  CopierSim.KeepWire = false;
  Bytes image = TaggedBlocks(64);
  ListBlocks(image, COPIER_SWC);
  CopierSim.OnBlockWritten = [](uint32_t block) {
    if (block == 9) TransferAbort = true;
  };
  TScriptedListener listener;
  EXPECT_EQ(Run(listener), std::vector<int32_t>{TRANSFER_ABORTED});
  EXPECT_EQ(CopierSim.BlocksWritten, 10u);
  EXPECT_TRUE(CopierSim.Starts.empty());
  EXPECT_FALSE(CopierSim.HeaderWritten);
}

// A byte from the copier: the low nibble at the first busy status, the
// high one after the strobe edge.
TEST_F(CopierTransferPort, ReceiveByte) {
  static int edges;
  static const TPortBackend kNibbles = {
      [](int32_t, std::string&) { return true; }, [] {},
      [](uint8_t reg) -> uint8_t {
        if (reg != PORT_STATUS) return static_cast<uint8_t>(edges & 1);
        return static_cast<uint8_t>((edges == 0 ? 0xA : 0x5) << 3);  // busy, nibble in bits 3-6
      },
      [](uint8_t reg, uint8_t) {
        if (reg == PORT_CONTROL) edges++;
      }};
  edges = 0;
  Port_SetBackend(&kNibbles);
  std::string error;
  ASSERT_TRUE(Port_Open(0, error));
  PortChecksum = 0x81;
  uint8_t value = 0;
  ASSERT_TRUE(Port_ReceiveByte(value));
  EXPECT_EQ(value, 0x5A);
  EXPECT_EQ(PortChecksum, 0x81 ^ 0x5A);
  EXPECT_EQ(edges, 2);
}

// ---- the port device ----

// A port that is missing, or that this user may not use, or something that
// is not a port, is refused with a message that says which.
TEST(CopierPortDevice, MissingOrForbiddenDevice) {
  Port_SetBackend(nullptr);
  TempFolder folder;
  Port_SetDeviceFolder(folder.Path());
  std::string error;
  EXPECT_FALSE(Port_Open(0, error));
  EXPECT_EQ(error, "There is no parallel port LPT1: " + folder.Path("parport0") +
                       " does not exist (the ppdev module may not be loaded).");
  EXPECT_FALSE(Port_IsOpen());

  std::ofstream(folder.Path("parport1")) << "x";
  chmod(folder.Path("parport1").c_str(), 0);
  EXPECT_FALSE(Port_Open(1, error));
  EXPECT_EQ(error, "The parallel port LPT2 may not be used: " + folder.Path("parport1") +
                       " does not let this user read and write it (its group, usually lp, does).");

  std::ofstream(folder.Path("parport2")) << "x";
  EXPECT_FALSE(Port_Open(2, error));
  EXPECT_EQ(error, folder.Path("parport2") + " is not a parallel port device.");

  EXPECT_FALSE(Port_Open(4, error));
  EXPECT_EQ(error, "There is no parallel port LPT5.");
  Port_SetDeviceFolder("/dev/");
  EXPECT_EQ(Port_OpenErrorText(3, EBUSY), "The parallel port LPT4 (/dev/parport3) is in use by another program.");
  // Nothing reaches a port that is not open.
  Port_Out(0x378, 0x12);
  EXPECT_EQ(Port_In(0x379), 0);
}

}  // namespace
