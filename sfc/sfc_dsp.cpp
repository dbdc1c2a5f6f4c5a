/*
 * Emulates the sound DSP one step at a time: a caller runs the 32 entries of SFCDSPSteps in order,
 * and each pass of all 32 makes one stereo sample. The steps latch registers into DSP.L, run each
 * voice (BRR decode from APURAM into its buffer, interpolation, envelope), sum the voices into the
 * main and echo mixes, run an 8-tap filter over the echo ring in APURAM, and hand the result to
 * Output. Output stores two entries per sample in SFCDSPOutputRing, and SFC_DSP_ResampleFrame
 * spreads those entries over a frame's worth of samples. The state is saved in two blocks: "SDSP"
 * for the DSP and "SDSO" for the output side.
 */
#include "sfc/sfc_dsp.h"

#include <initializer_list>

#include "frame/common.h"
#include "frame/state.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_smp.h"

TDSPState DSP;
int16_t SFCDSPOutputRing[kDSPOutputRingSize][2];
int32_t SFCDSPOutputCount = 0;
uint8_t DSPBlock[kDSPBlockSize];

constinit TChipRecord SFCDSPChip = Chip_Record("SFC-DSP", SFC_DSP_Start, nullptr, SFC_DSP_Reset);

// Indexed by the high nibble of a BRR header. SFC_DSP_DecodeBRR multiplies by 4096 and shifts
// right by 16, so 16384 at index 12 scales a nibble by 1024. The 1s at 13 to 15 reduce any nibble
// to 0 or -1.
const int16_t DSPShiftTable[16] = {4,    8,    16,   32,   64,    128, 256, 512,
                                   1024, 2048, 4096, 8192, 16384, 1,   1,   1};

// Interpolation weights: g[f] and g[255 - f] weigh the outer two samples,
// g[256 + f] and g[511 - f] the inner two, for the fraction f. The curve is
// a windowed bell, rounded so that the four weights of every fraction add up
// to 2048 (2049 at fraction 0).
const uint16_t DSPGaussTable[512] = {
   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
   1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    2,    2,
   2,    2,    2,    2,    3,    3,    3,    3,    3,    3,    4,    4,    4,    4,    4,    5,
   5,    5,    5,    6,    6,    6,    6,    7,    7,    7,    8,    8,    8,    9,    9,    9,
  10,   10,   10,   11,   11,   12,   12,   13,   13,   13,   14,   14,   15,   15,   16,   17,
  17,   17,   18,   19,   19,   20,   20,   21,   21,   22,   23,   24,   24,   25,   25,   26,
  27,   28,   29,   29,   30,   31,   32,   32,   33,   34,   35,   36,   37,   38,   39,   40,
  40,   41,   42,   43,   44,   45,   46,   48,   48,   50,   51,   52,   53,   54,   55,   56,
  58,   59,   60,   61,   63,   64,   65,   67,   68,   69,   71,   72,   74,   75,   76,   78,
  79,   81,   82,   84,   85,   87,   89,   90,   92,   94,   95,   97,   99,  100,  102,  104,
 106,  108,  109,  111,  113,  115,  117,  119,  121,  123,  125,  127,  129,  131,  133,  135,
 137,  139,  142,  144,  146,  148,  151,  153,  155,  158,  160,  162,  164,  167,  169,  171,
 174,  177,  179,  181,  184,  186,  189,  192,  194,  197,  200,  202,  205,  208,  210,  213,
 216,  219,  221,  224,  227,  230,  233,  236,  239,  241,  244,  247,  250,  253,  256,  259,
 262,  266,  269,  272,  275,  278,  281,  285,  288,  291,  294,  298,  301,  304,  307,  311,
 315,  318,  322,  325,  329,  332,  336,  339,  343,  347,  351,  354,  358,  362,  366,  370,
 374,  377,  382,  386,  390,  393,  398,  402,  406,  410,  414,  418,  423,  427,  431,  435,
 440,  444,  448,  453,  457,  462,  466,  470,  475,  480,  484,  489,  493,  498,  502,  507,
 512,  516,  521,  526,  530,  535,  540,  544,  549,  554,  558,  563,  568,  573,  577,  582,
 587,  592,  596,  601,  606,  611,  616,  621,  625,  630,  635,  640,  645,  649,  654,  659,
 664,  669,  674,  679,  684,  688,  693,  698,  703,  708,  713,  718,  722,  727,  732,  737,
 742,  747,  752,  756,  761,  766,  771,  776,  781,  786,  790,  795,  800,  805,  810,  815,
 819,  824,  829,  834,  839,  844,  848,  853,  858,  863,  867,  872,  877,  882,  886,  891,
 896,  901,  905,  910,  915,  919,  924,  928,  933,  937,  942,  946,  951,  956,  960,  965,
 969,  974,  978,  983,  987,  991,  996, 1000, 1004, 1009, 1013, 1017, 1021, 1026, 1030, 1034,
1038, 1042, 1046, 1050, 1055, 1059, 1062, 1067, 1071, 1074, 1078, 1082, 1086, 1090, 1094, 1098,
1101, 1105, 1109, 1113, 1116, 1120, 1123, 1127, 1130, 1134, 1137, 1141, 1144, 1147, 1151, 1154,
1157, 1161, 1164, 1167, 1170, 1173, 1176, 1179, 1182, 1185, 1188, 1191, 1194, 1197, 1200, 1203,
1206, 1208, 1211, 1214, 1216, 1219, 1222, 1224, 1226, 1229, 1231, 1234, 1236, 1239, 1241, 1243,
1245, 1248, 1250, 1252, 1254, 1256, 1258, 1260, 1262, 1264, 1266, 1268, 1270, 1272, 1274, 1275,
1277, 1278, 1280, 1282, 1283, 1285, 1286, 1287, 1289, 1290, 1291, 1292, 1293, 1295, 1296, 1296,
1298, 1299, 1299, 1300, 1301, 1302, 1302, 1303, 1303, 1303, 1304, 1304, 1304, 1304, 1305, 1305
};

// The period, in GlobalCounter steps, between envelope or noise updates for each 5-bit rate. Rate
// 0 never fires (SFC_DSP_RateFires returns early), and rate 31 fires on every call.
const uint16_t DSPRateTable[32] = {32767, 2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256,
                                   192,   160,  128,  96,   80,   64,  48,  40,  32,  24,  20,
                                   16,    12,   10,   8,    6,    5,   4,   3,   2,   1};
// Added to GlobalCounter before the modulo, so rates that share a counter fire at staggered
// counter values instead of together.
const uint16_t DSPRateOffsets[32] = {536, 0, 1040, 536, 0, 1040, 536, 0, 1040, 536, 0,
                                     1040, 536, 0, 1040, 536, 0, 1040, 536, 0, 1040, 536,
                                     0, 1040, 536, 0, 1040, 536, 0, 1040, 0, 0};

namespace {

// SFC_DSP_CheckBlock looks at the saved bytes before SFC_DSP_UnpackBlock overwrites DSP with them.
constinit TStateBlock DSPStateBlock = State_Checked(
    State_Block("SDSP", DSPBlock, kDSPBlockSize, SFC_DSP_UnpackBlock, SFC_DSP_PackBlock), SFC_DSP_CheckBlock);
// The last sample Output stored, used to build the midpoint entry before the next sample.
int16_t PrevSample[2];
// Carried between frames so the resampler's fractional position continues across frame boundaries.
uint32_t ResamplePhase = 0;
int16_t ResampleLast[2];

// The block "SDSO": what the output side holds between two steps of the
// frame (SFC_DSP_PackOutputBlock).
uint8_t outputData[kDSPOutputBlockSize];
void PackOutput();
void OutputAfterLoad();
const char* CheckOutput(const uint8_t* data, uint32_t size);
constinit TStateBlock DSPOutputBlock = State_Checked(
    State_ExtraBlock("SDSO", outputData, kDSPOutputBlockSize, OutputAfterLoad, PackOutput), CheckOutput);

// ClampEven also clears bit 0, so every sum it produces is even.
inline int32_t Clamp16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
inline int16_t ClampEven(int32_t v) { return static_cast<int16_t>(Clamp16(v) & ~1); }
// The low 16 bits as a signed value (a deliberate wrap).
inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
// Volume is a signed byte, with 127 close to unity. For example, x = 1000 and volume 0x80 (-128)
// gives -1000.
inline int32_t VolMul(int32_t x, uint8_t volume) { return (x * static_cast<int8_t>(volume)) >> 7; }

// The high byte comes from address+1 wrapped to 16 bits, so a word at 0xFFFF takes its high byte
// from 0x0000.
inline uint16_t ReadWord(uint16_t address) {
  return static_cast<uint16_t>(APURAM[address] | (APURAM[static_cast<uint16_t>(address + 1)] << 8));
}
inline void WriteWord(uint16_t address, int16_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  APURAM[address] = static_cast<uint8_t>(v);
  APURAM[static_cast<uint16_t>(address + 1)] = static_cast<uint8_t>(v >> 8);
}
// Register layout: voice in the high nibble, register number in the low nibble, so voice 3's
// register 2 is index 0x32.
inline uint8_t& Reg(int voice, uint8_t reg) { return DSP.Registers[(voice << 4) | reg]; }
// The echo ring starts at ESA pages, and the 16-bit cast wraps the ring around the top of APURAM.
inline uint16_t EchoAddress() {
  return static_cast<uint16_t>((DSP.L.ESA << 8) + DSP.EchoOffset);
}

void Mix() {
  if (DSP.Out == 0) return;  // the sums are even already: adding 0 changes nothing
  const int32_t l = VolMul(DSP.Out, DSP.L.VOLL);
  const int32_t r = VolMul(DSP.Out, DSP.L.VOLR);
  DSP.MainL = ClampEven(DSP.MainL + l);
  DSP.MainR = ClampEven(DSP.MainR + r);
  if (DSP.L.EON & DSP.VoiceBit) {
    DSP.EchoL = ClampEven(DSP.EchoL + l);
    DSP.EchoR = ClampEven(DSP.EchoR + r);
  }
}

void Output(int16_t l, int16_t r) {
  if (SFCDSPOutputCount >= kDSPOutputRingSize) return;
  // The midpoint goes first and the sample second, which doubles the entry rate; one call always
  // adds two entries.
  int16_t* mid = SFCDSPOutputRing[SFCDSPOutputCount];
  mid[0] = static_cast<int16_t>(PrevSample[0] + ((l - PrevSample[0]) >> 1));
  mid[1] = static_cast<int16_t>(PrevSample[1] + ((r - PrevSample[1]) >> 1));
  SFCDSPOutputRing[SFCDSPOutputCount + 1][0] = l;
  SFCDSPOutputRing[SFCDSPOutputCount + 1][1] = r;
  PrevSample[0] = l;
  PrevSample[1] = r;
  SFCDSPOutputCount += 2;
}

// ---- the 32 steps ----
// Steps 3k, 3k+1 and 3k+2 (k = 0 to 7) work on voices k and k+1: mix voice
// k, run voice k+1, and take the OUTX and ENVX values of voice k-1 two steps
// after their latches.

inline void LatchPitchLowADSR1(int voice) {
  DSP.L.PitchL = Reg(voice, DSP_PITCHL);
  DSP.L.ADSR1 = Reg(voice, DSP_ADSR1);
}
inline void LatchPitchHighADSR2Gain(int voice) {
  DSP.L.PitchH = Reg(voice, DSP_PITCHH);
  DSP.L.ADSR2 = Reg(voice, DSP_ADSR2);
  DSP.L.GAIN = Reg(voice, DSP_GAIN);
}
inline void CopyENDX() { DSP.Registers[DSP_ENDX] = DSP.L.ENDXBUF; }
inline void LatchOUTX() { DSP.L.OUTX = static_cast<uint8_t>(DSP.Out >> 8); }
inline void LatchENVX(int voice) { DSP.L.ENVX = static_cast<uint8_t>(DSP.Voice[voice].Envelope >> 4); }

template <int K>
void MixStep() {  // 3k, k = 1 to 7
  DSP.L.VOLR = Reg(K, DSP_VOLR);
  Mix();
  // Latches registers for voice K+1 one step before RunStep<K> runs it; for K = 7 this wraps to
  // voice 0, which Step30 runs.
  LatchPitchLowADSR1((K + 1) & 7);
  // Stores the OUTX that LatchOUTX took from voice K-1's output two steps earlier.
  Reg(K - 1, DSP_OUTX) = DSP.L.OUTX;
}
template <int K>
void RunStep() {  // 3k + 1, k = 1 to 6
  LatchOUTX();
  LatchPitchHighADSR2Gain(K + 1);
  SFC_DSP_RunVoice(DSP.Voice[K + 1], K + 1);
  Reg(K - 1, DSP_ENVX) = DSP.L.ENVX;
  // Timer 2 ticks here and in Step0, twice per 32-step sample.
  if constexpr (K == 5) SFC_SMP_TickTimer2();
}
template <int K>
void LookupStep() {  // 3k + 2, k = 0 to 6
  DSP.L.VOLL = Reg(K + 1, DSP_VOLL);
  LatchENVX(K);
  // Only the SRCN is latched here; the entry address it gives is computed at the next lookup, once
  // DIR is known.
  SFC_DSP_DirectoryLookup(Reg((K + 3) & 7, DSP_SRCN));
  CopyENDX();
}

void Step0() {
  // A new sample starts: the four sums restart at zero before voice 0 is mixed.
  DSP.MainL = DSP.MainR = DSP.EchoL = DSP.EchoR = 0;
  DSP.L.VOLR = Reg(0, DSP_VOLR);
  Mix();
  LatchPitchLowADSR1(1);
  SFC_SMP_TickTimer2();
  // Timers 0 and 1 tick only when bits 5 and 6 of StepCounter are clear.
  if ((DSP.StepCounter & 0x60) == 0) {
    SFC_SMP_TickTimer0();
    SFC_SMP_TickTimer1();
  }
}
void Step1() {
  LatchOUTX();
  LatchPitchHighADSR2Gain(1);
  SFC_DSP_RunVoice(DSP.Voice[1], 1);
}

// Coefficient k sits at register DSP_C0 + 16k, one per voice row.
inline int32_t Tap(const int16_t* history, int k) {
  return VolMul(history[k], DSP.Registers[DSP_C0 + 16 * k]);
}

void Step22() {
  LatchOUTX();
  // Shifts both histories so index 7 is free for the newest echo sample. The right side's newest
  // sample is read in Step23.
  for (int k = 0; k < 7; k++) {
    DSP.HistoryL[k] = DSP.HistoryL[k + 1];
    DSP.HistoryR[k] = DSP.HistoryR[k + 1];
  }
  DSP.L.PitchH = Reg(0, DSP_PITCHH);
  DSP.HistoryL[7] = static_cast<int16_t>(ReadWord(EchoAddress()));
  // Taps 0 to 6 are summed with 16-bit wraparound across steps 22 to 25. Only tap 7, in Step25, is
  // added with clamping.
  DSP.EchoInL = Wrap16(Tap(DSP.HistoryL, 0));
  DSP.EchoInR = Wrap16(Tap(DSP.HistoryR, 0));
  Reg(6, DSP_ENVX) = DSP.L.ENVX;
}
void Step23() {
  LatchENVX(7);
  DSP.HistoryR[7] = static_cast<int16_t>(ReadWord(static_cast<uint16_t>(EchoAddress() + 2)));
  DSP.EchoInL = Wrap16(DSP.EchoInL + Tap(DSP.HistoryL, 1) + Tap(DSP.HistoryL, 2));
  DSP.EchoInR = Wrap16(DSP.EchoInR + Tap(DSP.HistoryR, 1) + Tap(DSP.HistoryR, 2));
  CopyENDX();
}
void Step24() {
  DSP.EchoInL = Wrap16(DSP.EchoInL + Tap(DSP.HistoryL, 3) + Tap(DSP.HistoryL, 4) +
                       Tap(DSP.HistoryL, 5));
  DSP.EchoInR = Wrap16(DSP.EchoInR + Tap(DSP.HistoryR, 3) + Tap(DSP.HistoryR, 4) +
                       Tap(DSP.HistoryR, 5));
  Reg(7, DSP_OUTX) = DSP.L.OUTX;
}
void Step25() {
  DSP.L.OUTX = 0;
  DSP.EchoInL = Wrap16(DSP.EchoInL + Tap(DSP.HistoryL, 6));
  DSP.EchoInR = Wrap16(DSP.EchoInR + Tap(DSP.HistoryR, 6));
  DSP.EchoInL = ClampEven(DSP.EchoInL + Tap(DSP.HistoryL, 7));
  DSP.EchoInR = ClampEven(DSP.EchoInR + Tap(DSP.HistoryR, 7));
  Reg(7, DSP_ENVX) = DSP.L.ENVX;
}
void Step26() {
  DSP.MainL = ClampEven(VolMul(DSP.MainL, DSP.Registers[DSP_MVOLL]) +
                        VolMul(DSP.EchoInL, DSP.Registers[DSP_EVOLL]));
  // EFB feeds the filtered echo back into what Step29 writes to the ring.
  DSP.EchoL = ClampEven(DSP.EchoL + VolMul(DSP.EchoInL, DSP.Registers[DSP_EFB]));
}
void Step27() {
  DSP.L.PMON = DSP.Registers[DSP_PMON];
  DSP.MainR = ClampEven(VolMul(DSP.MainR, DSP.Registers[DSP_MVOLR]) +
                        VolMul(DSP.EchoInR, DSP.Registers[DSP_EVOLR]));
  DSP.EchoR = ClampEven(DSP.EchoR + VolMul(DSP.EchoInR, DSP.Registers[DSP_EFB]));
  // FLG bit 6 mutes only the output. The echo sums and the ring write still run.
  if (DSP.Registers[DSP_FLG] & 0x40) DSP.MainL = DSP.MainR = 0;
  Output(DSP.MainL, DSP.MainR);
}
void Step28() {
  DSP.L.NON = DSP.Registers[DSP_NON];
  DSP.L.EON = DSP.Registers[DSP_EON];
  DSP.L.DIR = DSP.Registers[DSP_DIR];
  DSP.L.FLG = DSP.Registers[DSP_FLG];
}
void Step29() {
  // FLG bit 5 blocks echo writes. SFC_DSP_Reset sets that bit, so the ring is not written after a
  // reset until software clears it.
  if (!(DSP.L.FLG & 0x20)) WriteWord(EchoAddress(), DSP.EchoL);
  DSP.L.EDL = DSP.Registers[DSP_EDL];
  DSP.L.ESA = DSP.Registers[DSP_ESA];
  DSP.L.FLG = DSP.Registers[DSP_FLG];
}
void Step30() {
  if (!(DSP.L.FLG & 0x20)) WriteWord(static_cast<uint16_t>(EchoAddress() + 2), DSP.EchoR);
  // Each sample advances the ring by 4 bytes (left at +0, right at +2). When the count runs out,
  // the ring reloads from the latched EDL: EDL 1 gives 512 samples (2048 bytes), while EDL 0 gives
  // length 0, so the offset returns to 0 after every sample.
  DSP.EchoOffset = static_cast<uint16_t>(DSP.EchoOffset + 4);
  DSP.EchoLength = static_cast<int16_t>(DSP.EchoLength - 1);
  if (DSP.EchoLength <= 0) {
    DSP.EchoLength = static_cast<int16_t>((DSP.L.EDL & 15) * 512);
    DSP.EchoOffset = 0;
  }
  DSP.L.KOFF = DSP.Registers[DSP_KOFF];
  // GlobalCounter counts down from 30719 to 0 and then wraps, once per sample; SFC_DSP_CheckBlock
  // rejects values above that range.
  DSP.GlobalCounter = DSP.GlobalCounter == 0 ? 30719 : DSP.GlobalCounter - 1;
  // The noise generator shares the rate logic with the envelopes, using FLG's low 5 bits as its
  // rate.
  if (SFC_DSP_RateFires(DSP.L.FLG & 0x1F)) DSP.Noise = SFC_DSP_NoiseStep(DSP.Noise);
  DSP.L.ADSR2 = Reg(0, DSP_ADSR2);
  DSP.L.GAIN = Reg(0, DSP_GAIN);
  SFC_DSP_RunVoice(DSP.Voice[0], 0);
}
void Step31() {
  DSP.L.VOLL = Reg(0, DSP_VOLL);
  SFC_DSP_DirectoryLookup(Reg(2, DSP_SRCN));
}

constexpr TDSPStep kSteps[32] = {
    Step0,         Step1,         LookupStep<0>, MixStep<1>,    RunStep<1>,    LookupStep<1>,
    MixStep<2>,    RunStep<2>,    LookupStep<2>, MixStep<3>,    RunStep<3>,    LookupStep<3>,
    MixStep<4>,    RunStep<4>,    LookupStep<4>, MixStep<5>,    RunStep<5>,    LookupStep<5>,
    MixStep<6>,    RunStep<6>,    LookupStep<6>, MixStep<7>,    Step22,        Step23,
    Step24,        Step25,        Step26,        Step27,        Step28,        Step29,
    Step30,        Step31};

// ---- save block ----

struct TCursor {
  uint8_t* p;
  // One routine walks the bytes for both directions, so saving and loading always use the same
  // layout.
  void U8(uint8_t& v, bool save) {
    if (save) *p = v; else v = *p;
    p++;
  }
  void U16(uint16_t& v, bool save) {
    if (save) {
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
    } else {
      v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    p += 2;
  }
  void S16(int16_t& v, bool save) {
    uint16_t u = static_cast<uint16_t>(v);
    U16(u, save);
    v = static_cast<int16_t>(u);
  }
};

// The order of the fields here is the layout of "SDSP": any reordering changes what older saved
// blocks load into.
void Transfer(TDSPState& d, uint8_t* data, bool save) {
  TCursor c{data};
  for (uint8_t& r : d.Registers) c.U8(r, save);
  c.U8(d.Address, save);
  c.U8(d.StepCounter, save);
  c.U16(d.Noise, save);
  c.U16(d.GlobalCounter, save);
  c.U16(d.EntryAddress, save);
  c.U8(d.VoiceBit, save);
  c.U8(d.Header, save);
  c.S16(d.Out, save);
  for (int16_t* v : {&d.MainL, &d.MainR, &d.EchoInL, &d.EchoInR, &d.EchoL, &d.EchoR})
    c.S16(*v, save);
  for (int16_t& h : d.HistoryL) c.S16(h, save);
  for (int16_t& h : d.HistoryR) c.S16(h, save);
  c.U16(d.EchoOffset, save);
  c.S16(d.EchoLength, save);
  TDSPLatches& l = d.L;
  for (uint8_t* v : {&l.VOLL, &l.VOLR, &l.PitchL, &l.PitchH, &l.SRCN, &l.ADSR1, &l.ADSR2, &l.GAIN,
                     &l.ENVX, &l.OUTX, &l.ENDXBUF, &l.FLG, &l.KON, &l.KOFF, &l.EDL, &l.ESA, &l.DIR,
                     &l.EON, &l.NON, &l.PMON})
    c.U8(*v, save);
  for (TDSPVoice& v : d.Voice) {
    for (int16_t& s : v.Buffer) c.S16(s, save);
    c.U16(v.PitchCounter, save);
    c.U16(v.BRRAddress, save);
    c.U16(v.BRROffset, save);
    c.U16(v.Envelope, save);
    c.U8(v.EnvelopeMode, save);
  }
}

}  // namespace

// The public view of the 32-entry step table, meant to be run in index order.
const TDSPStep* const SFCDSPSteps = kSteps;

// ---- register access ----

uint8_t SFC_DSP_ReadAddress() { return DSP.Address; }
void SFC_DSP_WriteAddress(uint8_t value) { DSP.Address = value; }
// Reads mirror the low 128 registers for any address, but SFC_DSP_WriteRegister ignores writes at
// 0x80 and above.
uint8_t SFC_DSP_ReadRegister() { return DSP.Registers[DSP.Address & 0x7F]; }
void SFC_DSP_WriteRegister(uint8_t value) {
  if (DSP.Address >= 0x80) return;
  DSP.Registers[DSP.Address] = value;
  // A KON write reaches the latch at once, so the next RunVoice of that voice keys it on even
  // before any step re-reads the register.
  if (DSP.Address == DSP_KON) DSP.L.KON = value;
  // Writing ENDX clears the buffered end flags, so the next CopyENDX clears the register as well.
  if (DSP.Address == DSP_ENDX) DSP.L.ENDXBUF = 0;
}
uint8_t* SFC_DSP_Registers() { return DSP.Registers; }

// ---- voice pieces ----

bool SFC_DSP_RateFires(uint8_t rate) {
  rate &= 31;
  if (rate == 0) return false;
  // Example: rate 1 has period 2048 and offset 0, so it fires when GlobalCounter is a multiple of
  // 2048.
  const uint16_t t = static_cast<uint16_t>(DSP.GlobalCounter + DSPRateOffsets[rate]);
  return t % DSPRateTable[rate] == 0;
}

uint16_t SFC_DSP_NoiseStep(uint16_t noise) {
  // A 15-bit shift register: the XOR of bits 0 and 1 enters at bit 14.
  const uint16_t feedback = (noise ^ (noise >> 1)) & 1;
  return static_cast<uint16_t>(((noise >> 1) | (feedback << 14)) & 0x7FFF);
}

uint16_t SFC_DSP_DirectoryLookup(uint8_t srcn) {
  // Uses the SRCN latched by the previous call, then latches the new one, so each entry address
  // lags one lookup. Each directory entry is 4 bytes: the start address, then the loop address at
  // +2.
  DSP.EntryAddress = static_cast<uint16_t>((DSP.L.DIR << 8) + DSP.L.SRCN * 4);
  DSP.L.SRCN = srcn;
  return DSP.EntryAddress;
}

void SFC_DSP_DecodeBRR(TDSPVoice& v) {
  const int shift = DSP.Header >> 4;
  const int filter = (DSP.Header >> 2) & 3;
  const uint16_t at = static_cast<uint16_t>(v.BRRAddress + v.BRROffset);
  const uint8_t b0 = APURAM[at];
  const uint8_t b1 = APURAM[static_cast<uint16_t>(at + 1)];
  // The buffer keeps its last 8 samples and appends 4 new ones at 8 to 11, so interpolation can
  // read up to 3 samples past any window start from 0 to 8.
  for (int i = 0; i < 8; i++) v.Buffer[i] = v.Buffer[i + 4];
  const uint8_t nibbles[4] = {static_cast<uint8_t>(b0 >> 4), static_cast<uint8_t>(b0 & 15),
                              static_cast<uint8_t>(b1 >> 4), static_cast<uint8_t>(b1 & 15)};
  for (int i = 0; i < 4; i++) {
    // Sign-extends the nibble: 0 to 7 stay, and 8 to 15 become -8 to -1.
    const int32_t n = (nibbles[i] ^ 8) - 8;
    // Example: shift 12 with nibble 7 gives (7 * 4096 * 16384) >> 16 = 7168, then doubled to
    // 14336.
    int32_t s = 2 * ((n * 4096 * DSPShiftTable[shift]) >> 16);
    const int32_t p1 = v.Buffer[7 + i];
    // p1 is the previous stored sample and p2 is half the one before it; filters 1 to 3 mix them
    // in with shifts.
    const int32_t p2 = v.Buffer[6 + i] >> 1;
    switch (filter) {
      case 1: s += (p1 >> 1) + ((-p1) >> 5); break;
      case 2: s += p1 - p2 + (p2 >> 4) + ((-3 * p1) >> 6); break;
      case 3: s += p1 - p2 + ((-13 * p1) >> 7) + ((3 * p2) >> 4); break;
      default: break;
    }
    // Stored at twice the clamped value with 16-bit wraparound, so filter inputs are the doubled
    // values.
    v.Buffer[8 + i] = Wrap16(Clamp16(s) * 2);
  }
}

int16_t SFC_DSP_Gauss(uint8_t f, int16_t s0, int16_t s1, int16_t s2, int16_t s3) {
  const uint16_t* g = DSPGaussTable;
  // The first three weighted samples are wrapped to 16 bits before the fourth is added; only the
  // final sum is clamped, and its bit 0 is cleared.
  int32_t t = ((g[255 - f] * s0) >> 11) + ((g[511 - f] * s1) >> 11) + ((g[256 + f] * s2) >> 11);
  t = Wrap16(t);
  t += (g[f] * s3) >> 11;
  return static_cast<int16_t>(Clamp16(t) & ~1);
}

void SFC_DSP_Envelope(TDSPVoice& v) {
  int32_t env = v.Envelope;
  // Mode 0 (release) drops the envelope by 8 on every call, with no rate check.
  if (v.EnvelopeMode == 0) {
    env -= 8;
    v.Envelope = static_cast<uint16_t>(env < 0 ? 0 : env);
    return;
  }
  int rate;
  int32_t next;
  const uint8_t adsr1 = DSP.L.ADSR1, adsr2 = DSP.L.ADSR2, gain = DSP.L.GAIN;
  auto decay = [env] {
    // Exponential step: subtracts 1 plus 1/256 of the level, never going below 0. For example,
    // 0x7FF becomes 0x7F8.
    const int32_t n = env - 1 - ((env - 1) >> 8);
    return n < 0 ? 0 : n;
  };
  if (adsr1 & 0x80) {
    if (v.EnvelopeMode == 1) {
      rate = (adsr1 & 0x0F) * 2 + 1;
      // Attack climbs by 0x20, or by 0x400 at the fastest rate. Reaching 0x800 caps the level at
      // 0x7FF and moves to decay.
      next = env + (rate == 31 ? 0x400 : 0x20);
      if (next >= 0x800) {
        next = 0x7FF;
        v.EnvelopeMode = 2;
      }
    } else if (v.EnvelopeMode == 2) {
      rate = ((adsr1 >> 4) & 7) * 2 + 16;
      next = decay();
      // Decay ends when the level's top 3 bits match ADSR2's top 3 bits. For example, ADSR2 0xA0
      // ends decay once the level reaches the 0x500 to 0x5FF band.
      if ((next >> 8) == (adsr2 >> 5)) v.EnvelopeMode = 3;
    } else {
      rate = adsr2 & 0x1F;
      next = decay();
    }
  } else if (!(gain & 0x80)) {
    // Direct gain sets the level to GAIN * 16 at rate 31, every call; for example, 0x7F gives
    // 0x7F0.
    next = gain << 4;
    rate = 31;
  } else {
    rate = gain & 0x1F;
    switch (gain & 0xE0) {
      case 0x80: next = env - 0x20 < 0 ? 0 : env - 0x20; break;
      case 0xA0: next = decay(); break;
      case 0xC0: next = env + 0x20 > 0x7FF ? 0x7FF : env + 0x20; break;
      default:
        // Rises by 0x20 below 0x600, then by 8 up to 0x7FF.
        next = env + (env < 0x600 ? 0x20 : 8);
        if (next > 0x7FF) next = 0x7FF;
        break;
    }
  }
  // The new level is computed on every call but kept only when the rate fires.
  if (SFC_DSP_RateFires(static_cast<uint8_t>(rate))) v.Envelope = static_cast<uint16_t>(next);
}

void SFC_DSP_RunVoice(TDSPVoice& v, int number) {
  const uint8_t bit = static_cast<uint8_t>(1u << number);
  DSP.VoiceBit = bit;
  // FLG bit 7 forces every voice it runs into release at level 0.
  if (DSP.L.FLG & 0x80) {
    v.EnvelopeMode = 0;
    v.Envelope = 0;
  }
  // A counter at 0x4000 or above means the window has passed the buffer's first 4 samples: 4 more
  // are decoded and 0x4000 is taken off.
  if (v.PitchCounter > 0x3FFF) {
    DSP.Header = APURAM[v.BRRAddress];
    SFC_DSP_DecodeBRR(v);
    if (DSP.Header & 1) {
      if (!(DSP.Header & 2)) {
        v.EnvelopeMode = 0;
        v.Envelope = 0;
      }
      DSP.L.ENDXBUF |= bit;
    }
    v.BRROffset = static_cast<uint16_t>(v.BRROffset + 2);
    // The offset runs 1, 3, 5, 7 past the header byte, so the fourth decode moves on to the next
    // 9-byte block. At an end block the next block is the loop address instead.
    if (v.BRROffset > 7) {
      v.BRRAddress = static_cast<uint16_t>(v.BRRAddress + 9);
      if (DSP.Header & 1) v.BRRAddress = ReadWord(static_cast<uint16_t>(DSP.EntryAddress + 2));
      v.BRROffset = 1;
    }
    v.PitchCounter = static_cast<uint16_t>(v.PitchCounter - 0x4000);
  }
  if (DSP.L.KOFF & bit) v.EnvelopeMode = 0;
  if (v.Envelope == 0) {
    DSP.Out = 0;  // whatever the interpolation gives, silenced
  } else {
    int32_t out;
    if (DSP.L.NON & bit) {
      out = DSP.Noise;
    } else {
      // Key-on sets the counter to 0xC000, so the next three calls decode 12 samples at windows 8,
      // 4 and 0 before pitch first advances the counter.
      const int k = v.PitchCounter >> 12;
      out = SFC_DSP_Gauss(static_cast<uint8_t>(v.PitchCounter >> 4), v.Buffer[k], v.Buffer[k + 1],
                          v.Buffer[k + 2], v.Buffer[k + 3]);
    }
    // Envelope 0x7FF scales by almost exactly 1; bit 0 is cleared as in the other sums.
    DSP.Out = static_cast<int16_t>(((out * v.Envelope) >> 11) & ~1);
  }
  // Pitch and the envelope advance only on calls that end below 0x4000, so they pause while a new
  // key-on fills the buffer.
  if (v.PitchCounter < 0x4000) {
    const uint16_t pitch = static_cast<uint16_t>(((DSP.L.PitchH << 8) | DSP.L.PitchL) & 0x3FFF);
    v.PitchCounter = static_cast<uint16_t>(v.PitchCounter + pitch);
    SFC_DSP_Envelope(v);
  }
  // Key-on is applied last, so this call's output still came from the voice's old state; the KON
  // and ENDX bits of this voice are cleared once handled.
  if (DSP.L.KON & bit) {
    v.EnvelopeMode = 1;
    v.Envelope = 0;
    v.BRRAddress = ReadWord(DSP.EntryAddress);
    v.PitchCounter = 0xC000;
    v.BRROffset = 1;
    DSP.L.KON &= static_cast<uint8_t>(~bit);
    DSP.L.ENDXBUF &= static_cast<uint8_t>(~bit);
  }
}

// ---- schedule and output ----


void SFC_DSP_ClearEcho() {
  DSP.L.EDL = DSP.Registers[DSP_EDL];
  DSP.L.ESA = DSP.Registers[DSP_ESA];
  // Zeroes EDL * 512 four-byte echo samples from ESA onward. The count is left at 0, so Step30's
  // next decrement restarts the ring at offset 0.
  DSP.EchoLength = static_cast<int16_t>((DSP.L.EDL & 15) * 512);
  DSP.EchoOffset = 0;
  while (DSP.EchoLength > 0) {
    WriteWord(EchoAddress(), 0);
    WriteWord(static_cast<uint16_t>(EchoAddress() + 2), 0);
    DSP.EchoLength = static_cast<int16_t>(DSP.EchoLength - 1);
    DSP.EchoOffset = static_cast<uint16_t>(DSP.EchoOffset + 4);
  }
}

void SFC_DSP_ResampleFrame(int16_t* dest, int32_t count) {
  if (count <= 0) return;
  const uint32_t available = static_cast<uint32_t>(SFCDSPOutputCount);
  const uint32_t n = static_cast<uint32_t>(count);
  uint32_t p = ResamplePhase;
  uint32_t next = 0;
  for (uint32_t i = 0; i < n; i++) {
    const uint32_t before = p;
    // A Bresenham walk: each output takes away the number of entries available and borrows n per
    // entry taken. With 4 entries and n = 2, output 0 takes entries 0 and 1 and gives entry 1;
    // output 1 gives entry 3.
    p -= available;
    if (before < available) {
      // Borrowed: take entries until the phase is back at or above zero.
      for (;;) {
        // Once the ring runs dry, the phase still moves but the last entry is repeated.
        if (next < available) {
          ResampleLast[0] = SFCDSPOutputRing[next][0];
          ResampleLast[1] = SFCDSPOutputRing[next][1];
          next++;
        }
        const uint32_t old = p;
        p += n;
        // Unsigned wrap marks the phase returning to zero or above.
        if (p < old) break;
      }
    }
    dest[2 * i] = ResampleLast[0];
    dest[2 * i + 1] = ResampleLast[1];
  }
  // SFCDSPOutputCount is left as is; SFC_DSP_ClearOutput empties the ring separately.
  ResamplePhase = p;
}

void SFC_DSP_ClearOutput() { SFCDSPOutputCount = 0; }

// ---- module ----

void SFC_DSP_PackBlock() { Transfer(DSP, DSPBlock, true); }

const char* SFC_DSP_CheckBlock(const uint8_t* data, uint32_t) {
  TDSPState d{};
  Transfer(d, const_cast<uint8_t*>(data), false);
  // Validation decodes into a temporary, so a rejected block never touches DSP.
  if (d.GlobalCounter > 30719) return "global counter out of range";
  for (const TDSPVoice& v : d.Voice)
    if (v.PitchCounter >= 0xD000 || v.EnvelopeMode > 3 || v.Envelope > 0x7FF)
      return "voice pitch counter or envelope out of range";
  return nullptr;
}


void SFC_DSP_UnpackBlock() {
  Transfer(DSP, DSPBlock, false);
  // Keeps the noise to the 15 bits SFC_DSP_NoiseStep produces.
  DSP.Noise &= 0x7FFF;
  // What "SDSO" restores, at its power-on values for a file without it.
  PrevSample[0] = PrevSample[1] = 0;
  ResampleLast[0] = ResampleLast[1] = 0;
  ResamplePhase = 0;
  SFCDSPOutputCount = 0;
}

void SFC_DSP_PackOutputBlock(TStatePack& p) {
  // Through copies: the resampler's values stay in registers while it runs
  // only as long as no address of them is taken.
  int16_t samples[4] = {PrevSample[0], PrevSample[1], ResampleLast[0], ResampleLast[1]};
  uint32_t phase = ResamplePhase;
  uint16_t count = static_cast<uint16_t>(SFCDSPOutputCount);
  for (int16_t& v : samples) p.Field(v);
  p.Field(phase);
  p.Field(count);
  if (p.Unpacking()) {
    PrevSample[0] = samples[0];
    PrevSample[1] = samples[1];
    ResampleLast[0] = samples[2];
    ResampleLast[1] = samples[3];
    ResamplePhase = phase;
    SFCDSPOutputCount = count;
  }
  for (int i = 0; i < kDSPOutputRingSize; i++) {
    // Entries past the count are packed as 4 zero bytes each (two 16-bit values), so the block's
    // size does not depend on the count.
    if (i < count) {
      p.Field(SFCDSPOutputRing[i][0]);
      p.Field(SFCDSPOutputRing[i][1]);
    } else {
      p.Zeros(4);
    }
  }
}

namespace {

// Both directions run the same packing routine; the flag chooses whether values are written to or
// read from outputData.
void PackOutput() { State_RunPack(outputData, kDSPOutputBlockSize, false, SFC_DSP_PackOutputBlock); }
void OutputAfterLoad() { State_RunPack(outputData, kDSPOutputBlockSize, true, SFC_DSP_PackOutputBlock); }

// The ring takes samples two entries at a time, up to its size.
const char* CheckOutput(const uint8_t* data, uint32_t) {
  // The count sits at offset 12, after the four 16-bit samples and the 32-bit phase packed ahead
  // of it; moving fields in SFC_DSP_PackOutputBlock moves this offset.
  const uint32_t count = data[12] | (data[13] << 8);
  // An odd or oversized count is rejected, because Output adds entries in pairs.
  if (count > kDSPOutputRingSize || (count & 1)) return "output count out of range";
  return nullptr;
}

}  // namespace

void SFC_DSP_Start() {
  DSP = TDSPState{};
  PrevSample[0] = PrevSample[1] = 0;
  ResampleLast[0] = ResampleLast[1] = 0;
  ResamplePhase = 0;
  SFCDSPOutputCount = 0;
  Common_ZeroBytes(DSPBlock, kDSPBlockSize);
  // Both save blocks are registered here, so saving and loading cover the DSP only after start.
  State_RegisterBlock(DSPStateBlock);
  State_RegisterBlock(DSPOutputBlock);
}

// Registers are kept except FLG bit 5, which blocks echo writes; every voice is silenced and the
// counters restart.
void SFC_DSP_Reset() {
  DSP.L.ENDXBUF = 0;
  DSP.L.KON = 0;
  for (TDSPVoice& v : DSP.Voice) {
    v.EnvelopeMode = 0;
    v.Envelope = 0;
  }
  DSP.Registers[DSP_FLG] |= 0x20;
  DSP.StepCounter = 0;
  DSP.GlobalCounter = 0;
  // The noise register restarts with all 15 bits set.
  DSP.Noise = 0x7FFF;
  DSP.EchoLength = 0;
}
