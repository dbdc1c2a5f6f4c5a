#include "brovel/core/state_file.h"

#include <vector>

#include "brovel/core/apu.h"
#include "brovel/core/dsp.h"
#include "brovel/core/coproc.h"
#include "brovel/core/cpu.h"
#include "brovel/core/dma.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/pcb.h"
#include "brovel/core/ppu.h"
#include "brovel/core/sa1.h"
#include "brovel/core/sdd1.h"
#include "brovel/core/settings.h"
#include "brovel/core/superfx.h"
#include "brovel/core/vram.h"
#include "brovel/core/wram.h"
#include "platform/host.h"

namespace brovel {

TStateFileInfo StateInfo{};

namespace {

constexpr const char kProduct[] = "Super Brovel <Personal Edition>";
// Larger files are not states of this machine.
constexpr size_t kStateFileLimit = 64u << 20;

bool IsSa1() { return Cart.CartChipType == kChipSa1; }
bool IsSuperFx() { return Cart.CartChipType == kChipSuperFx; }
bool IsSdd1() { return Cart.CartChipType == kChipSdd1; }
bool Thumbnail() { return Settings.BitmapTransfer; }
bool SramTaken() { return Settings.SRAMTransfer || IsSa1(); }
bool SramWritten() { return SramTaken() && Cart.CartBattery; }

bool InFrame() { return FrameLoop.InFrame; }
bool HasRows() { return GFX_RowsBytes() != 0; }
bool HasOutput() { return FrameLoop.InFrame && DSP_OutputBytes() != 0; }

void SaveSram(uint8_t* out) {
  Common_MoveBytes(out, "SRAM", 4);
  Common_PutLE32(out + 4, Cart.SramSize);
  Common_MoveBytes(out + kStateChunkHeaderSize, BatteryRAM, Cart.SramSize);
}
// At most BatteryRAM's size; the rest of a longer chunk is skipped.
void LoadSram(const uint8_t* body, uint32_t length) {
  Common_MoveBytes(BatteryRAM, body, length < kBatteryRAMSize ? length : kBatteryRAMSize);
}
// The chips' request line is not in "SCPU": derived from their flags (the
// chip's own chunk derives it again from the file's).
void LoadCpu(const uint8_t* body, uint32_t) {
  CPU_LoadState(body);
  Coproc_UpdateChipIrq();
}
void LoadDma(const uint8_t* body, uint32_t) { DMA_LoadState(body); }
void LoadWram(const uint8_t* body, uint32_t) { WRAM_LoadState(body); }
void LoadPpu(const uint8_t* body, uint32_t) { PPU_LoadState(body); }
void LoadPpuExtra(const uint8_t* body, uint32_t) { PPU_LoadExtra(body); }
void LoadVram(const uint8_t* body, uint32_t) { VRAM_LoadState(body); }
void LoadRun(const uint8_t* body, uint32_t) { FrameLoop_LoadState(body); }
void LoadRunExtra(const uint8_t* body, uint32_t) { FrameLoop_LoadExtra(body); }
void LoadRunFrame(const uint8_t* body, uint32_t) { FrameLoop_LoadFrame(body); }
void LoadApu(const uint8_t* body, uint32_t) { APU_LoadState(body); }
void LoadApuExtra(const uint8_t* body, uint32_t) { APU_LoadExtra(body); }
void LoadDsp(const uint8_t* body, uint32_t) { DSP_LoadState(body); }
void LoadDspExtra(const uint8_t* body, uint32_t) { DSP_LoadExtra(body); }

const char* CheckCpu(const uint8_t* body, uint32_t, const TTakenChunks&) { return CPU_CheckState(body); }
const char* CheckPpuExtra(const uint8_t* body, uint32_t, const TTakenChunks&) { return PPU_CheckExtra(body); }
const char* CheckRun(const uint8_t* body, uint32_t, const TTakenChunks& file) {
  return FrameLoop_CheckState(body, file.Find("SRUF") != nullptr);
}
const char* CheckRunFrame(const uint8_t* body, uint32_t, const TTakenChunks& file) {
  return FrameLoop_CheckFrame(body, file.Find("SRUN"));
}
const char* CheckRows(const uint8_t*, uint32_t length, const TTakenChunks& file) {
  return GFX_CheckRows(length, file.Find("SRUF"));
}
const char* CheckDspOutput(const uint8_t*, uint32_t length, const TTakenChunks& file) {
  return DSP_CheckOutput(length, file.Find("SDSX"));
}
const char* CheckRunExtra(const uint8_t* body, uint32_t, const TTakenChunks&) { return FrameLoop_CheckExtra(body); }
const char* CheckApuExtra(const uint8_t* body, uint32_t, const TTakenChunks& file) {
  return APU_CheckExtra(body, file.Find("SAPU"));
}
const char* CheckDsp(const uint8_t* body, uint32_t, const TTakenChunks&) { return DSP_CheckState(body); }
const char* CheckDspExtra(const uint8_t* body, uint32_t, const TTakenChunks&) { return DSP_CheckExtra(body); }
const char* CheckSa1(const uint8_t* body, uint32_t, const TTakenChunks&) { return SA1_CheckState(body); }
const char* CheckSa1Extra(const uint8_t* body, uint32_t, const TTakenChunks& file) {
  return SA1_CheckExtra(body, file.Find("SAS1"));
}
const char* CheckSa1More(const uint8_t* body, uint32_t, const TTakenChunks& file) {
  return SA1_CheckMore(body, file.Find("SAS1"));
}
const char* CheckGsu(const uint8_t* body, uint32_t, const TTakenChunks&) { return GSU_CheckState(body); }
const char* CheckSdd1(const uint8_t* body, uint32_t, const TTakenChunks&) { return SDD1_CheckState(body); }

void PutHeader(std::vector<uint8_t>& data, const char* tag, uint32_t length) {
  const size_t at = data.size();
  data.resize(at + kStateChunkHeaderSize);
  Common_MoveBytes(data.data() + at, tag, 4);
  Common_PutLE32(data.data() + at + 4, length);
}

const TStateChunkRow* FindRow(const uint8_t* tag) {
  for (uint32_t i = 0; i < kStateChunkCount; i++)
    if (Common_SameBytes(kStateChunks[i].Tag, tag, 4)) return &kStateChunks[i];
  return nullptr;
}

}  // namespace

// The chunks in the order they are written. "SBMP", the picture's
// thumbnail, is never read back here (the state manager reads it for its
// preview). A chunk with an X in its tag follows the fixed chunk whose
// load it completes with what that one leaves out: "SPPX" the picture
// unit's (the sprite priority rotation, the background rows held), "SAPX"
// the sound unit's (timer accumulators), "SDSX" the DSP's (its working
// state), "SAX1" and "SAX2" the SA-1's; a reader applies chunks in file
// order. "SRUN" holds where the running machine stands beyond the other
// chunks (brovel/core/frameloop.h), and "SRUX" what it leaves out (the
// S-CPU's interrupt and dispatch cells, the frame skip count, the mice's
// speed), written after the chips' chunks, whose loads derive the S-CPU's
// chip request. The chips' chunks are written and read only for their own
// cartridges: "SAS1", "SAX1" and "SAX2" the SA-1, "SGSU" the Super FX,
// "SSDD" the S-DD1. Inside a frame (a breakpoint's stop, the runner's stop)
// three more are written: "SDSO" the DSP's samples of the frame so far
// (after "SDSX"), "SRUF" where the frame stands (after "SRUX" and the
// chips') and "SROW" its rows drawn so far; the first and the last vary
// in length.
constinit const TStateChunkRow kStateChunks[] = {
    {"SBMP", kSBMPChunkBody, Thumbnail, nullptr, GFX_SaveThumbnail, nullptr, nullptr, nullptr},
    {"SCPU", kSCPUChunkBody, nullptr, nullptr, CPU_SaveState, LoadCpu, CheckCpu, nullptr},
    {"SDMA", kSDMAChunkBody, nullptr, nullptr, DMA_SaveState, LoadDma, nullptr, nullptr},
    {"WRAM", kWRAMChunkBody, nullptr, nullptr, WRAM_SaveState, LoadWram, nullptr, nullptr},
    {"SPPU", kSPPUChunkBody, nullptr, nullptr, PPU_SaveState, LoadPpu, nullptr, nullptr},
    {"VRAM", kVRAMChunkBody, nullptr, nullptr, VRAM_SaveState, LoadVram, nullptr, nullptr},
    {"SPPX", kSPPXChunkBody, nullptr, nullptr, PPU_SaveExtra, LoadPpuExtra, CheckPpuExtra, nullptr},
    {"SRUN", kSRUNChunkBody, nullptr, nullptr, FrameLoop_SaveState, LoadRun, CheckRun, nullptr},
    {"SAPU", kSAPUChunkBody, nullptr, nullptr, APU_SaveState, LoadApu, nullptr, nullptr},
    {"SAPX", kSAPXChunkBody, nullptr, nullptr, APU_SaveExtra, LoadApuExtra, CheckApuExtra, nullptr},
    {"SDSP", kSDSPChunkBody, nullptr, nullptr, DSP_SaveState, LoadDsp, CheckDsp, nullptr},
    {"SDSX", kSDSXChunkBody, nullptr, nullptr, DSP_SaveExtra, LoadDspExtra, CheckDspExtra, nullptr},
    {"SDSO", kSDSOChunkLimit, HasOutput, nullptr, DSP_SaveOutput, DSP_LoadOutput, CheckDspOutput, DSP_OutputBytes},
    {"SAS1", kSAS1ChunkBody, IsSa1, IsSa1, SA1_SaveState, SA1_LoadState, CheckSa1, nullptr},
    {"SAX1", kSAX1ChunkBody, IsSa1, IsSa1, SA1_SaveExtra, SA1_LoadExtra, CheckSa1Extra, nullptr},
    {"SAX2", kSAX2ChunkBody, IsSa1, IsSa1, SA1_SaveMore, SA1_LoadMore, CheckSa1More, nullptr},
    {"SGSU", kSGSUChunkBody, IsSuperFx, IsSuperFx, GSU_SaveState, GSU_LoadState, CheckGsu, nullptr},
    {"SSDD", kSSDDChunkBody, IsSdd1, IsSdd1, SDD1_SaveState, SDD1_LoadState, CheckSdd1, nullptr},
    {"SRUX", kSRUXChunkBody, nullptr, nullptr, FrameLoop_SaveExtra, LoadRunExtra, CheckRunExtra, nullptr},
    {"SRUF", kSRUFChunkBody, InFrame, nullptr, FrameLoop_SaveFrame, LoadRunFrame, CheckRunFrame, nullptr},
    {"SROW", kSROWChunkLimit, HasRows, nullptr, GFX_SaveRows, GFX_LoadRows, CheckRows, GFX_RowsBytes},
    {"SRAM", kStateLengthSram, SramWritten, SramTaken, SaveSram, LoadSram, nullptr, nullptr},
};
constinit const uint32_t kStateChunkCount = sizeof(kStateChunks) / sizeof(kStateChunks[0]);

const uint8_t* TTakenChunks::Find(const char* tag) const {
  const uint8_t* body = nullptr;
  for (size_t i = 0; i < Count; i++)
    if (Common_SameBytes(Chunks[i].Row->Tag, tag, 4)) body = Chunks[i].Body;
  return body;
}

void StateFile_PutInfo(const TStateFileInfo& info, uint8_t* out) {
  out[0] = info.VersionMinor;
  out[1] = info.VersionMajor;
  Common_MoveBytes(out + 2, info.Product, 64);
  Common_MoveBytes(out + 66, info.Description, 64);
  Common_MoveBytes(out + 130, info.Author, 32);
  Common_PutLE32(out + 162, info.FileDate);
}

TStateFileInfo StateFile_GetInfo(const uint8_t* in) {
  TStateFileInfo info{};
  info.VersionMinor = in[0];
  info.VersionMajor = in[1];
  Common_MoveBytes(info.Product, in + 2, 64);
  Common_MoveBytes(info.Description, in + 66, 64);
  Common_MoveBytes(info.Author, in + 130, 32);
  info.FileDate = Common_GetLE32(in + 162);
  return info;
}

bool StateFile_Write(const std::string& name, std::string* reason) {
  if (!Cart.GameLoaded) return false;
  StateInfo.VersionMinor = 2;
  StateInfo.VersionMajor = 1;
  Common_ZeroBytes(StateInfo.Product, sizeof(StateInfo.Product));
  Common_MoveBytes(StateInfo.Product, kProduct, sizeof(kProduct) - 1);
  StateInfo.FileDate = Host_DosDateTimeNow();

  std::vector<uint8_t> data;
  PutHeader(data, "BPS2", kStateFileInfoSize);
  data.resize(data.size() + kStateFileInfoSize);
  StateFile_PutInfo(StateInfo, data.data() + kStateChunkHeaderSize);
  for (uint32_t i = 0; i < kStateChunkCount; i++) {
    const TStateChunkRow& row = kStateChunks[i];
    if (!row.Save || (row.Written && !row.Written())) continue;
    const uint32_t length = row.Size ? row.Size() : row.Length == kStateLengthSram ? Cart.SramSize : row.Length;
    const size_t at = data.size();
    data.resize(at + kStateChunkHeaderSize + length);
    row.Save(data.data() + at);
  }
  PutHeader(data, "SRST", 0);
  if (Host_WriteFileAtomic(name, data.data(), data.size())) return true;
  Host_LogFileFailure(HOST_FILE_WRITE, "Unable to write state file", name);
  if (reason) *reason = Host_FileErrorText(Host_LastFileError());
  return false;
}

bool StateFile_Read(const std::string& name) {
  if (!Cart.GameLoaded) return false;
  std::vector<uint8_t> data;
  const THostRead result = Host_ReadFileAll(name, data, kStateFileLimit);
  if (result != HOST_READ_OK) {
    if (result == HOST_READ_FAILED) Host_LogFileFailure(HOST_FILE_READ, "Unable to read state file", name);
    return false;
  }
  // The whole file is checked before anything is applied.
  std::vector<TTakenChunk> taken;
  const size_t size = data.size();
  bool whole = size >= kStateChunkHeaderSize && Common_SameBytes(data.data(), "BPS2", 4) &&
               Common_GetLE32(data.data() + 4) <= size - kStateChunkHeaderSize;
  bool closed = false;
  size_t at = whole ? kStateChunkHeaderSize + Common_GetLE32(data.data() + 4) : size;
  while (whole && size - at >= kStateChunkHeaderSize) {
    const uint8_t* header = data.data() + at;
    const uint32_t length = Common_GetLE32(header + 4);
    const size_t body = at + kStateChunkHeaderSize;
    if (length > size - body) {
      whole = false;
      break;
    }
    if (Common_SameBytes(header, "SRST", 4)) {
      closed = true;
      break;
    }
    const TStateChunkRow* row = FindRow(header);
    if (row && row->Load && (!row->Taken || row->Taken())) {
      if (row->Size ? length > row->Length : row->Length != kStateLengthSram && length != row->Length) {
        whole = false;
        break;
      }
      taken.push_back({row, data.data() + body, length});
    }
    at = body + length;
  }
  bool good = whole && closed;
  const TTakenChunks file{taken.data(), taken.size()};
  for (size_t i = 0; good && i < taken.size(); i++) {
    const TTakenChunk& chunk = taken[i];
    const char* why = chunk.Row->Check ? chunk.Row->Check(chunk.Body, chunk.Length, file) : nullptr;
    if (!why) continue;
    Host_LogLine(12, std::string("State file not loaded, record \"") + std::string(chunk.Row->Tag, 4) + "\": " + why +
                         ": " + name);
    good = false;
  }
  if (good) {
    FrameLoop_ClearRunState();
    for (const TTakenChunk& chunk : taken) chunk.Row->Load(chunk.Body, chunk.Length);
    if (Cart.NesMode) CartUnits.NesStateLoaded();
  }
  CartShell.RefreshInspector();
  return good;
}

}  // namespace brovel
