// Our own DSP programs without the chips' firmware: an encoder of both
// instruction layouts built from the field tables, a small assembler with
// labels, the packers that invert the two firmware unpackers, the plain
// dump, and a synthetic LoROM cartridge whose S-CPU program talks to the DSP
// at its real port addresses.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace dsp {

using Bytes = std::vector<uint8_t>;

// ---- fields ----

enum Src : uint32_t {
  SRC_TRB = 0, SRC_A, SRC_B, SRC_TR, SRC_DP, SRC_RP, SRC_RO, SRC_SGN,
  SRC_DR, SRC_DRNF, SRC_SR, SRC_SIM, SRC_SIL, SRC_K, SRC_L, SRC_MEM,
};
enum Dst : uint32_t {
  DST_NON = 0, DST_A, DST_B, DST_TR, DST_DP, DST_RP, DST_DR, DST_SR,
  DST_SOL, DST_SOM, DST_K, DST_KLR, DST_KLM, DST_L, DST_TRB, DST_MEM,
};
enum Alu : uint32_t {
  ALU_NOP = 0, ALU_OR, ALU_AND, ALU_XOR, ALU_SUB, ALU_ADD, ALU_SBB, ALU_ADC,
  ALU_DEC, ALU_INC, ALU_CMP, ALU_SHR1, ALU_SHL1, ALU_SHL2, ALU_SHL4, ALU_XCHG,
};
enum Psel : uint32_t { P_RAM = 0, P_IDB, P_M, P_N };
enum Dpl : uint32_t { DPL_NOP = 0, DPL_INC, DPL_DEC, DPL_CLR };
enum Brch : uint32_t {
  JMPSO = 0x000,
  JNCA = 0x080, JCA = 0x082, JNCB = 0x084, JCB = 0x086,
  JNZA = 0x088, JZA = 0x08A, JNZB = 0x08C, JZB = 0x08E,
  JNOVA0 = 0x090, JOVA0 = 0x092, JNOVB0 = 0x094, JOVB0 = 0x096,
  JNOVA1 = 0x098, JOVA1 = 0x09A, JNOVB1 = 0x09C, JOVB1 = 0x09E,
  JNSA0 = 0x0A0, JSA0 = 0x0A2, JNSB0 = 0x0A4, JSB0 = 0x0A6,
  JNSA1 = 0x0A8, JSA1 = 0x0AA, JNSB1 = 0x0AC, JSB1 = 0x0AE,
  JDPL0 = 0x0B0, JDPLN0 = 0x0B1, JDPLF = 0x0B2, JDPLNF = 0x0B3,
  JNRQM = 0x0BC, JRQM = 0x0BE, JMP = 0x100, CALL = 0x140,
};

// The fields of an OP or RT instruction; asl 1 picks B.
struct Op {
  uint32_t src = SRC_TRB, dst = DST_NON, alu = ALU_NOP, psel = P_RAM, asl = 0;
  uint32_t dpl = DPL_NOP, dphm = 0, rpdcr = 0;
};

// OP (type 00) and RT (type 01): 21-20 PSEL, 19-16 ALU, 15 ASL, 14-13 DPL,
// 12-9 DPHM, 8 RPDCR, 7-4 SRC, 3-0 DST.
inline uint32_t EncodeOp(const Op& o, bool rt = false) {
  return (rt ? 1u : 0u) << 22 | (o.psel & 3) << 20 | (o.alu & 15) << 16 | (o.asl & 1) << 15 | (o.dpl & 3) << 13 |
         (o.dphm & 15) << 9 | (o.rpdcr & 1) << 8 | (o.src & 15) << 4 | (o.dst & 15);
}
// LD (type 11): 21-6 the immediate, 3-0 DST.
inline uint32_t EncodeLd(uint16_t value, uint32_t dst) { return 3u << 22 | uint32_t(value) << 6 | (dst & 15); }
// JP (type 10), µPD77C25 layout: 21-13 condition, 12-2 target.
inline uint32_t EncodeJp(uint32_t brch, uint32_t target) {
  return 2u << 22 | (brch & 0x1FF) << 13 | (target & 0x7FF) << 2;
}
// JP, µPD96050 layout: 8-0 condition, 22-9 target (bit 22 is the type's 0).
inline uint32_t EncodeJp96(uint32_t brch, uint32_t target) {
  return 2u << 22 | (target & 0x1FFF) << 9 | (brch & 0x1FF);
}

// ---- the assembler ----

class Program {
 public:
  explicit Program(bool large = false) : large_(large) {}

  uint32_t Here() const { return static_cast<uint32_t>(words_.size()); }
  void Label(const std::string& name) { labels_[name] = Here(); }
  Program& Emit(uint32_t word) {
    words_.push_back(word);
    return *this;
  }
  Program& OpI(const Op& o) { return Emit(EncodeOp(o)); }
  Program& Rt(const Op& o = {}) { return Emit(EncodeOp(o, true)); }
  Program& Ld(uint16_t value, uint32_t dst) { return Emit(EncodeLd(value, dst)); }
  Program& Move(uint32_t src, uint32_t dst) { return OpI({.src = src, .dst = dst}); }
  // A jump to a label, resolved by Words().
  Program& Jp(uint32_t brch, const std::string& label) {
    fixups_.push_back({Here(), label, brch});
    return Emit(0);
  }
  Program& JpTo(uint32_t brch, uint32_t target) { return Emit(large_ ? EncodeJp96(brch, target) : EncodeJp(brch, target)); }

  // Host transfers in the usual form: request a word (reading DR with the
  // acknowledge sets RQM) and wait until the host has moved it, or answer
  // one (writing DR sets RQM) and wait until the host has taken it.
  Program& Receive(uint32_t dst) {
    Move(SRC_DR, DST_NON);
    WaitHost();
    return Move(SRC_DRNF, dst);
  }
  Program& Answer(uint32_t src) {
    Move(src, DST_DR);
    return WaitHost();
  }
  Program& WaitHost() { return JpTo(JRQM, Here()); }

  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> w = words_;
    for (const Fixup& f : fixups_) {
      const uint32_t target = labels_.at(f.Label);
      w[f.At] = large_ ? EncodeJp96(f.Brch, target) : EncodeJp(f.Brch, target);
    }
    return w;
  }

 private:
  struct Fixup {
    uint32_t At;
    std::string Label;
    uint32_t Brch;
  };
  bool large_;
  std::vector<uint32_t> words_;
  std::vector<Fixup> fixups_;
  std::map<std::string, uint32_t> labels_;
};

// ---- images ----

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put24(Bytes& b, uint32_t v) {
  Put16(b, v);
  b.push_back(static_cast<uint8_t>(v >> 16));
}

// The program padded with zero words and the data words padded with zeros to
// the variant's sizes.
inline std::vector<uint32_t> Padded(std::vector<uint32_t> v, size_t n) {
  v.resize(n, 0);
  return v;
}
inline std::vector<uint16_t> Padded(std::vector<uint16_t> v, size_t n) {
  v.resize(n, 0);
  return v;
}

// The dictionary of the distinct words, in order of first use.
// Both packed formats start with it: its length L in bytes, then the
// 3-byte entries.
inline Bytes Dictionary(const std::vector<uint32_t>& program, std::map<uint32_t, uint32_t>& index) {
  std::vector<uint32_t> dict;
  for (uint32_t w : program) {
    w &= 0xFFFFFF;
    if (index.emplace(w, static_cast<uint32_t>(dict.size())).second) dict.push_back(w);
  }
  Bytes b;
  Put16(b, static_cast<uint32_t>(3 * dict.size()));
  for (uint32_t w : dict) Put24(b, w);
  return b;
}

// The µPD77C25 packed image: dictionary, program codes (runs of up to 32 of
// one entry), $FFFF, then the data bytes as runs: a byte, and while it
// repeats, the byte again with a count of further copies less one.
inline Bytes PackSmall(const std::vector<uint32_t>& programIn, const std::vector<uint16_t>& dataIn) {
  const std::vector<uint32_t> program = Padded(programIn, 2048);
  const std::vector<uint16_t> data = Padded(dataIn, 1024);
  std::map<uint32_t, uint32_t> index;
  Bytes b = Dictionary(program, index);
  for (size_t i = 0; i < program.size();) {
    size_t n = 1;
    while (n < 32 && i + n < program.size() && program[i + n] == program[i]) n++;
    Put16(b, static_cast<uint32_t>((n - 1) << 11 | index[program[i] & 0xFFFFFF]));
    i += n;
  }
  Put16(b, 0xFFFF);
  Bytes bytes;
  for (uint16_t w : data) Put16(bytes, w);
  Bytes packed;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 1;
    while (i + n < bytes.size() && bytes[i + n] == bytes[i]) n++;
    packed.push_back(bytes[i]);
    for (size_t left = n - 1; left > 0;) {
      const size_t k = left < 256 ? left : 256;
      packed.push_back(bytes[i]);
      packed.push_back(static_cast<uint8_t>(k - 1));
      left -= k;
    }
    i += n;
  }
  Put16(b, static_cast<uint32_t>(packed.size()));
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

// The SETA packed image: dictionary, 16384 one- or two-byte codes, then the
// 4096 data words.
inline Bytes PackLarge(const std::vector<uint32_t>& programIn, const std::vector<uint16_t>& dataIn) {
  const std::vector<uint32_t> program = Padded(programIn, 16384);
  const std::vector<uint16_t> data = Padded(dataIn, 4096);
  std::map<uint32_t, uint32_t> index;
  Bytes b = Dictionary(program, index);
  for (uint32_t w : program) {
    const uint32_t i = index[w & 0xFFFFFF];
    if (i < 0xF0) {
      b.push_back(static_cast<uint8_t>(i));
    } else {
      b.push_back(static_cast<uint8_t>(0xF0 | (i >> 8)));
      b.push_back(static_cast<uint8_t>(i));
    }
  }
  for (uint16_t w : data) Put16(b, w);
  return b;
}

// A plain dump: the program words of 3 bytes, then the data words of 2.
inline Bytes Dump(const std::vector<uint32_t>& programIn, const std::vector<uint16_t>& dataIn, bool large) {
  const std::vector<uint32_t> program = Padded(programIn, large ? 16384 : 2048);
  const std::vector<uint16_t> data = Padded(dataIn, large ? 4096 : 1024);
  Bytes b;
  for (uint32_t w : program) Put24(b, w);
  for (uint16_t w : data) Put16(b, w);
  return b;
}

// ---- programs ----

// Reads two 16-bit numbers and answers their sum, for ever. In 8-bit mode
// (DRC set) each number comes as two bytes, low first, and the sum goes back
// the same way.
inline Program AddProgram(bool eightBit, bool large = false) {
  Program p(large);
  if (eightBit) {
    p.Ld(0x0400, DST_SR);
    p.Ld(0x00FF, DST_TR);
  }
  p.Label("loop");
  if (!eightBit) {
    p.Receive(DST_A);
    p.Receive(DST_NON);
    p.OpI({.src = SRC_DRNF, .alu = ALU_ADD, .psel = P_IDB});  // A := A + DR
    p.Answer(SRC_A);
  } else {
    // A := low byte | high byte shl 8, for each of the two numbers.
    for (uint32_t acc : {0u, 1u}) {
      p.Receive(acc ? DST_B : DST_A);
      p.OpI({.src = SRC_TR, .alu = ALU_AND, .psel = P_IDB, .asl = acc});
      p.Move(acc ? SRC_B : SRC_A, DST_TRB);
      p.Receive(acc ? DST_B : DST_A);
      p.OpI({.src = SRC_TR, .alu = ALU_AND, .psel = P_IDB, .asl = acc});
      p.OpI({.alu = ALU_XCHG, .asl = acc});
      p.OpI({.src = SRC_TRB, .alu = ALU_OR, .psel = P_IDB, .asl = acc});
    }
    p.OpI({.src = SRC_B, .alu = ALU_ADD, .psel = P_IDB});  // A := A + B
    p.Answer(SRC_A);
    p.OpI({.alu = ALU_XCHG});
    p.Answer(SRC_A);
  }
  p.Jp(JMP, "loop");
  return p;
}

// Reads K and L and answers M, then N, of their doubled signed product.
inline Program MultiplyProgram() {
  Program p;
  p.Label("loop");
  p.Receive(DST_K);
  p.Receive(DST_L);
  p.Ld(0, DST_A);
  p.Ld(0, DST_B);
  p.OpI({.alu = ALU_OR, .psel = P_M});           // A := M
  p.OpI({.alu = ALU_OR, .psel = P_N, .asl = 1});  // B := N
  p.Answer(SRC_A);
  p.Answer(SRC_B);
  p.Jp(JMP, "loop");
  return p;
}

// Each routine counts A up and calls the next. Four levels return to the
// start, which answers A; a fifth pushes the start's return address out, so
// the first routine's return comes back into itself for ever and nothing is
// answered.
inline Program NestedCalls(int depth) {
  Program p;
  p.Label("start");
  p.Ld(0, DST_A);
  p.Jp(CALL, "f1");
  p.Answer(SRC_A);
  p.Jp(JMP, "start");
  for (int i = 1; i <= depth; i++) {
    p.Label("f" + std::to_string(i));
    p.OpI({.alu = ALU_INC});
    if (i < depth) p.Jp(CALL, "f" + std::to_string(i + 1));
    p.Rt();
  }
  return p;
}

// ---- a cartridge ----

// A Super Famicom image with its internal header: LoROM (map $20, header at
// $7FC0) or HiROM (map $21, header at $FFC0); the S-CPU's program at
// $00:8000; every other byte i of the image holds (i x 7 + i shr 15) and $FF,
// so a read shows where it came from.
struct Cartridge {
  uint32_t Size = 0x40000;
  uint8_t MapMode = 0x20;
  uint8_t CartType = 0x03;  // ROM and DSP
  uint8_t ROMSize = 0x08;
  uint8_t RAMSize = 0x00;
  uint8_t SubType = 0x00;
  std::string Title = "DSP TEST";
  std::string GameCode = "ADTE";
  // SEI, CLC, XCE, then BRA to itself.
  Bytes Code = {0x78, 0x18, 0xFB, 0x80, 0xFE};

  static uint8_t Filler(uint32_t i) { return static_cast<uint8_t>(i * 7 + (i >> 15)); }

  Bytes Build() const {
    Bytes b(Size);
    for (uint32_t i = 0; i < Size; i++) b[i] = Filler(i);
    const bool hi = (MapMode & 0x0F) == 1;
    const uint32_t code = hi ? 0x8000 : 0;
    std::copy(Code.begin(), Code.end(), b.begin() + code);
    uint8_t* h = b.data() + (hi ? 0xFFB0 : 0x7FB0);
    std::memset(h, 0, 0x30);
    h[0] = '0';
    h[1] = '1';
    std::memcpy(h + 2, GameCode.data(), 4);
    h[0x0F] = SubType;
    std::memset(h + 0x10, ' ', 21);
    std::memcpy(h + 0x10, Title.data(), Title.size());
    h[0x25] = MapMode;
    h[0x26] = CartType;
    h[0x27] = ROMSize;
    h[0x28] = RAMSize;
    h[0x29] = 0x01;
    h[0x2A] = 0x33;
    h[0x2C] = 0xCB;  // complement $EDCB of checksum $1234
    h[0x2D] = 0xED;
    h[0x2E] = 0x34;
    h[0x2F] = 0x12;
    for (int v = 0x30; v < 0x50; v += 2) {  // every vector to $8000
      h[v] = 0x00;
      h[v + 1] = 0x80;
    }
    return b;
  }
};

// The S-CPU's side of AddProgram in 16-bit mode, for ever: with the DSP's
// ports at $20:8000 (data) and $20:C000 (status), it sends the word at $0000
// and $1111, stores the answer at $0002 and counts $0000 up.
inline Bytes HostAddLoop() {
  return {
      0x78,                    // SEI
      0x18, 0xFB,              // CLC, XCE: native mode
      0xE2, 0x30,              // SEP #$30: 8-bit A, X, Y
      0x9C, 0x00, 0x00,        // STZ $0000
      0x9C, 0x01, 0x00,        // STZ $0001
      // loop ($800B):
      0xAF, 0x00, 0xC0, 0x20,  // LDA $20C000: wait for RQM
      0x10, 0xFA,              // BPL loop
      0xAD, 0x00, 0x00,        // LDA $0000
      0x8F, 0x00, 0x80, 0x20,  // STA $208000
      0xAD, 0x01, 0x00,        // LDA $0001
      0x8F, 0x00, 0x80, 0x20,  // STA $208000
      0xAF, 0x00, 0xC0, 0x20,  // LDA $20C000
      0x10, 0xFA,              // BPL (wait)
      0xA9, 0x11,              // LDA #$11
      0x8F, 0x00, 0x80, 0x20,  // STA $208000
      0x8F, 0x00, 0x80, 0x20,  // STA $208000
      0xAF, 0x00, 0xC0, 0x20,  // LDA $20C000
      0x10, 0xFA,              // BPL (wait)
      0xAF, 0x00, 0x80, 0x20,  // LDA $208000: the sum, low byte
      0x8D, 0x02, 0x00,        // STA $0002
      0xAF, 0x00, 0x80, 0x20,  // LDA $208000: high byte
      0x8D, 0x03, 0x00,        // STA $0003
      0xEE, 0x00, 0x00,        // INC $0000
      0xD0, 0x03,              // BNE +3
      0xEE, 0x01, 0x00,        // INC $0001
      0x80, 0xBE,              // BRA loop
  };
}

}  // namespace dsp
