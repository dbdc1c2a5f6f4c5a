// The parallel-port transfer of a 4 MB image (512 blocks) to the simulated
// copier: the CPU time of the whole transfer on the calling thread, and the
// register accesses per byte on the wire, each of which is one ioctl on
// ppdev.
#include <benchmark/benchmark.h>

#include <vector>

#include "sfc/copier.h"
#include "shell/copier_port.h"
#include "shell/copier_sim.h"

namespace {

// The thread's work, run on the benchmark's own thread.
class TInlineCopy : public TWildCopyThread {
 public:
  TInlineCopy() : TWildCopyThread(TTransferListener{nullptr, nullptr}) {}
  using TWildCopyThread::Execute;
};

void BM_ParallelTransfer4MB(benchmark::State& state) {
  constexpr int32_t kBlocks = 512;
  std::vector<uint8_t> image(kBlocks * kTransferBlockSize);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i * 31 + (i >> 13));
  for (int32_t i = 0; i < kBlocks; i++) BlockList[i] = image.data() + i * kTransferBlockSize;
  BlockCount = kBlocks;
  SWCHeader[2] = 0x3C;
  TransferBackupRAM = false;
  TransferAbort = false;
  CopierSim.KeepWire = false;
  CopierSim_Install();
  std::string error;
  Port_Open(0, error);
  for (auto _ : state) {
    CopierSim_Reset();
    TInlineCopy copy;
    copy.Execute();
    if (CopierSim.BlocksWritten != kBlocks || !CopierSim.HeaderWritten)
      state.SkipWithError("the transfer did not arrive whole");
  }
  // Each byte sent is one data write; the wake-up is a control read and a
  // control write per strobe edge.
  const TCopierSim& s = CopierSim;
  const uint64_t accesses = s.StatusReads + s.ControlReads + s.ControlWrites + s.DataWrites;
  const uint64_t wakeUp = 2 * static_cast<uint64_t>(kPortWaitReads);
  state.counters["wire_bytes"] = static_cast<double>(s.DataWrites);
  state.counters["ioctls_per_byte"] = static_cast<double>(accesses - wakeUp) / static_cast<double>(s.DataWrites);
  state.counters["ioctls_wakeup"] = static_cast<double>(wakeUp);
  Port_Close();
  CopierSim_Remove();
}
BENCHMARK(BM_ParallelTransfer4MB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
