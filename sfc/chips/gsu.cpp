#include "sfc/chips/gsu.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/sram.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_state.h"

constinit TChipRecord MARIOChip = Chip_Record("MARIO", SFC_MARIO_Attach, nullptr, SFC_GSU_ResetHook);
constinit TChipRecord GSU1Chip = Chip_Record("GSU1", SFC_GSU1_Attach, nullptr, SFC_GSU_ResetHook);
constinit TChipRecord GSU2Chip = Chip_Record("GSU2", SFC_GSU2_Attach, nullptr, SFC_GSU_ResetHook);

constinit TGSUState GSUState{};
TSchedEvent GSUEvent;

const uint8_t GSUMapMARIO[24] = {0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x4F,
                                 0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x4F,
                                 0x00, 0x00, 0x4F, 0x4F, 0x00, 0x00, 0x4F, 0x4F};
const uint8_t GSUMapGSU1[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x2F, 0x2F, 0x00, 0x81, 0x2F, 0x2F, 0x00, 0x81};
const uint8_t GSUMapGSU2[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x2F, 0x2F, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00};

namespace {

TGSUState& G = GSUState;

uint8_t blockData[kGSUStateSize];
uint8_t extraData[kGSUExtraSize];

void BeforeSave();
void AfterLoad();
void ExtraBeforeSave();
void ExtraAfterLoad();

const char* CheckExtra(const uint8_t* data, uint32_t size);

constinit TStateBlock gsuBlock = State_Block("GSU2", blockData, kGSUStateSize, AfterLoad, BeforeSave);
constinit TStateBlock extraBlock = State_Checked(
    State_ExtraBlock("GSUX", extraData, kGSUExtraSize, ExtraAfterLoad, ExtraBeforeSave), CheckExtra);

// Ticks from now to the next batch, and whether the event was queued, as
// saved in "GSUX".
uint32_t eventDelay = 0;
uint8_t eventQueued = 0;

}  // namespace

void SFC_GSU_Init() { SFC_GSU_BuildOpTable(); }

// ---- memory maps ----

void SFC_GSU_MapLinearROM() {
  for (uint32_t k = 0; k < 64; k++) {
    SFCBankMap[(0x40 + k) * 2] = SFC_ROMPage(2 * k);
    SFCBankMap[(0x40 + k) * 2 + 1] = SFC_ROMPage(2 * k + 1);
    SFCBankMap[(0xC0 + k) * 2] = SFC_ROMPage(2 * k);
    SFCBankMap[(0xC0 + k) * 2 + 1] = SFC_ROMPage(2 * k + 1);
  }
}

void SFC_GSU_RAMWindowRead(uint32_t address) {
  DataBus = SRAMBuffer[address & 0x1FFF];
  AccessClass = SFC_CLASS_SRAM;
}

void SFC_GSU_RAMWindowWrite(uint32_t address) { SRAMBuffer[address & 0x1FFF] = DataBus; }

void SFC_GSU_InstallRAMWindow() {
  Bus_SetHandlers(0x60, 0x7F, SFC_GSU_RAMWindowRead, SFC_GSU_RAMWindowWrite);
}

void SFC_MARIO_Attach() {
  SFC_MapROM32K();
  SFC_ApplyMemoryMap(GSUMapMARIO);
  SFC_GSU_Attach(1);
}

void SFC_GSU1_Attach() {
  SFC_MapROM32K();
  SFC_GSU_MapLinearROM();
  SFC_ApplyMemoryMap(GSUMapGSU1);
  SFC_GSU_Attach(4);
  SFC_GSU_InstallRAMWindow();
}

void SFC_GSU2_Attach() {
  SFC_MapROM32K();
  SFC_GSU_MapLinearROM();
  SFC_ApplyMemoryMap(GSUMapGSU2);
  SFC_GSU_Attach(4);
  SFC_GSU_InstallRAMWindow();
}

// ---- the S-CPU's registers ----

namespace {

inline uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v); }
inline uint8_t High(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

}  // namespace

void SFC_GSU_ReadRegister(uint32_t address) {
  AccessClass = SFC_CLASS_PORT;
  const uint32_t a = address & 0x3F;
  if (a < 0x20) {
    const uint16_t r = G.R[a >> 1];
    DataBus = (a & 1) ? High(r) : Low(r);
    return;
  }
  switch (a) {
    case 0x20: case 0x30: DataBus = Low(G.SFR); break;
    case 0x21: case 0x31:
      DataBus = High(G.SFR);
      G.SFR &= static_cast<uint16_t>(~GSU_SFR_IRQ);
      SFCIRQLines &= static_cast<uint8_t>(~1);
      break;
    case 0x24: case 0x34: DataBus = G.PBR; break;
    case 0x2B: case 0x3B: DataBus = G.VCR; break;
    case 0x3C: DataBus = G.RAMBR; break;
    case 0x2E: case 0x3E: DataBus = Low(G.CBR); break;
    case 0x2F: case 0x3F: DataBus = High(G.CBR); break;
    default: DataBus = 0; break;
  }
}

void SFC_GSU_WriteRegister(uint32_t address) {
  const uint32_t a = address & 0x3F;
  const uint8_t v = DataBus;
  const bool running = (G.SFR & GSU_SFR_GO) != 0;
  if (a < 0x1F) {
    if (!(a & 1)) G.WriteLatch = v;
    else if (!running) G.R[a >> 1] = static_cast<uint16_t>((v << 8) | G.WriteLatch);
    return;
  }
  switch (a) {
    case 0x1F:
      if (running) break;
      // The start: R15, a NOP in the pipeline, GO set and the prefixes, R
      // and IRQ cleared.
      G.R[15] = static_cast<uint16_t>((v << 8) | G.WriteLatch);
      G.Pipe = 0x01;
      G.SFR = static_cast<uint16_t>((G.SFR & 0x001E) | GSU_SFR_GO);
      break;
    case 0x20: case 0x30:
      G.SFR = static_cast<uint16_t>((G.SFR & 0xFF00) | v);
      if (!(v & GSU_SFR_GO)) {
        G.CBR = 0;
        G.CacheValid = 0;
      }
      break;
    case 0x23: case 0x33: G.BRAMR = v; break;
    case 0x24: case 0x34: G.PBR = v; break;
    case 0x27: case 0x37: G.CFGR = v; break;
    case 0x28: case 0x38: G.SCBR = v; break;
    case 0x29: case 0x39:
      G.CLSR = v;
      SFC_GSU_SelectBudget();
      break;
    case 0x2A: case 0x3A:
      G.SCMR = v;
      SFC_GSU_SelectPlot();
      break;
    default: break;
  }
}

// The cache window $3100-$32FF: writing the last byte of a line makes the
// line valid.
void SFC_GSU_ReadCache(uint32_t address) {
  AccessClass = SFC_CLASS_PORT;
  DataBus = G.Cache[(address - 0x3100) & 0x1FF];
}

void SFC_GSU_WriteCache(uint32_t address) {
  const uint32_t i = (address - 0x3100) & 0x1FF;
  G.Cache[i] = DataBus;
  if ((i & 0xF) == 0xF) G.CacheValid |= 1u << (i >> 4);
}

void SFC_GSU_SelectBudget() { G.StepBudget = (G.CLSR & 1) ? 600 : 300; }

// ---- code cache ----

uint8_t SFC_GSU_FillAndRead(uint16_t address) {
  const uint32_t line = static_cast<uint16_t>(address - G.CBR) >> 4;
  G.CacheValid |= 1u << line;
  // A 16-byte line never crosses a 32 KB page of the bank map.
  const uint16_t first = address & 0xFFF0;
  const uint8_t* rom = SFCBankMap[((G.PBR << 1) | (first >> 15)) & 0x1FF] + (first & 0x7FFF);
  std::memcpy(G.Cache + (address & 0x1F0), rom, 16);
  return G.Cache[address & 0x1FF];
}

// ---- event and batch ----

void SFC_GSU_EventProc() {
  if ((G.SFR & GSU_SFR_GO) && (G.SCMR & 0x10)) SFC_GSU_Execute();
  Sched_InsertEvent(&GSUEvent);
}

// Marked hot: every step of the chip runs in this loop.
[[gnu::hot]] void SFC_GSU_Execute() {
  const uint16_t sfr = G.SFR;
  G.Z = (sfr >> 1) & 1;
  G.CY = (sfr >> 2) & 1;
  G.S = (sfr >> 3) & 1;
  G.OV = (sfr >> 4) & 1;
  G.GO = (sfr >> 5) & 1;
  G.RFlag = (sfr >> 6) & 1;
  G.StepsLeft = G.StepBudget;
  while (--G.StepsLeft >= 0) {
    if (G.RFlag) {
      // The ROM-buffer reload takes a step of its own, before the
      // instruction after the one that asked for it.
      G.RFlag = 0;
      G.ROMBuffer = SFC_GSU_ROMByte(G.ROMBR, G.R[14]);
      continue;
    }
    const uint8_t op = SFC_GSU_Fetch();
    GSUOpTable[((G.SFR >> 8) & 3) * 256u + op]();
  }
  G.SFR = static_cast<uint16_t>((G.SFR & 0xFF00) | (G.Z << 1) | (G.CY << 2) | (G.S << 3) |
                                (G.OV << 4) | (G.GO << 5) | (G.RFlag << 6));
}

// ---- attach, reset ----

namespace {

void InstallPages() {
  for (uint32_t page : {0x30u, 0x33u}) {
    ReadHandlers[page] = SFC_GSU_ReadRegister;
    WriteHandlers[page] = SFC_GSU_WriteRegister;
  }
  for (uint32_t page : {0x31u, 0x32u}) {
    ReadHandlers[page] = SFC_GSU_ReadCache;
    WriteHandlers[page] = SFC_GSU_WriteCache;
  }
}

// The values derived from the registers: the step budget, the plot
// routines and the height row, and the interrupt request, which stands
// exactly while SFR bit 15 does.
void Derive() {
  SFC_GSU_SelectBudget();
  SFC_GSU_SelectPlot();
  SFCIRQLines = static_cast<uint8_t>((SFCIRQLines & ~1) | ((G.SFR >> 15) & 1));
}

}  // namespace

void SFC_GSU_Attach(uint8_t version) {
  G = TGSUState{};
  G.R[0] = 0xFFFF;
  for (int n = 3; n <= 14; n++) G.R[n] = 0xFFFF;
  G.PBR = 0xFF;
  G.ROMBuffer = 0xFF;
  G.RAMAddr = 0xFFFF;
  G.VCR = version;
  InstallPages();
  // Plotting before the first SCMR write finds the routines of SCMR 0.
  Derive();
  State_RegisterBlock(gsuBlock);
  State_RegisterBlock(extraBlock);
}

void SFC_GSU_ResetHook() {
  Sched_CancelEvent(GSUEvent);
  G.R[1] = G.R[2] = G.R[15] = 0;
  G.CBR = 0;
  G.SFR &= 0x001E;
  G.BRAMR = G.ROMBR = G.CFGR = G.SCBR = G.CLSR = G.SCMR = G.RAMBR = G.POR = G.COLR = 0;
  G.CacheValid = 0;
  G.Sreg = G.Dreg = 0;
  // SCMR and CLSR are 0 now: the routines and the budget follow them, so a
  // state saved after the reset loads back to the same chip.
  Derive();
  Sched_SetupEvent(GSUEvent, "GSU-2", kGSUEventDelay, SFC_GSU_EventProc);
  Sched_AddEvent(GSUEvent);
}

// ---- state blocks ----

void SFC_GSU_PackBlock(TStatePack& p) {
  for (uint16_t& r : G.R) p.Field(r);
  p.Field(G.SFR);
  for (uint8_t* b : {&G.BRAMR, &G.PBR, &G.ROMBR, &G.CFGR, &G.SCBR, &G.CLSR, &G.SCMR, &G.RAMBR,
                     &G.VCR, &G.Pipe})
    p.Field(*b);
  p.Field(G.CBR);
  p.Field(G.POR);
  p.Field(G.COLR);
  p.Field(G.RAMAddr);
  p.Field(G.Spare);
  p.Field(G.ROMBuffer);
  p.Field(G.Operand);
}

void SFC_GSU_PackExtraBlock(TStatePack& p) {
  p.Bytes(G.Cache, sizeof(G.Cache));
  p.Field(G.CacheValid);
  p.Field(G.Sreg);
  p.Field(G.Dreg);
  p.Field(G.WriteLatch);
  p.Field(eventDelay);
  p.Field(eventQueued);
}

namespace {

void BeforeSave() { State_RunPack(blockData, kGSUStateSize, false, SFC_GSU_PackBlock); }

void AfterLoad() {
  State_RunPack(blockData, kGSUStateSize, true, SFC_GSU_PackBlock);
  Derive();
  // What "GSUX" restores; a file without it leaves no line valid, the
  // latch and the next batch as at power-on.
  G.CacheValid = 0;
  G.Sreg = G.Dreg = 0;
  G.WriteLatch = 0;
  Sched_RequeueIn(GSUEvent, kGSUEventDelay);
}

// A register number past R15 would index outside the registers.
const char* CheckExtra(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SFC_GSU_PackExtraBlock,
      []() -> const char* {
        if (G.Sreg > 15 || G.Dreg > 15) return "register number out of range";
        if (eventDelay > kGSUEventDelay || eventQueued > 1) return "event time out of range";
        return nullptr;
      },
      G, eventDelay, eventQueued);
}

void ExtraBeforeSave() {
  Sched_SaveDue(GSUEvent, eventDelay, eventQueued);
  State_RunPack(extraData, kGSUExtraSize, false, SFC_GSU_PackExtraBlock);
}

void ExtraAfterLoad() {
  State_RunPack(extraData, kGSUExtraSize, true, SFC_GSU_PackExtraBlock);
  if (eventQueued) Sched_RequeueIn(GSUEvent, eventDelay);
}

}  // namespace
