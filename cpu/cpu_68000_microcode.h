// The 68000 core's data: the micro-program, the decoder's rules and the ALU
// function table (cpu_68000_microcode.cpp), read by the table builder and
// the ALU.
#pragma once

#include <cstdint>

#include "cpu/cpu_68000.h"

// A 16-character bit pattern, first character = opcode bit 15: "0" and "1"
// must match, "x" is free.
struct TM68KPattern {
  uint16_t Mask, Value;
  constexpr bool Matches(uint16_t opcode) const { return (opcode & Mask) == Value; }
};
consteval TM68KPattern P(const char (&text)[17]) {
  TM68KPattern p{0, 0};
  for (int i = 0; i < 16; i++) {
    const uint16_t bit = static_cast<uint16_t>(0x8000u >> i);
    if (text[i] == '0' || text[i] == '1') p.Mask |= bit;
    if (text[i] == '1') p.Value |= bit;
  }
  return p;
}

// One micro-word: its address and label, the successor label (empty for a
// dispatch), the condition of a conditional word and the control byte.
struct TM68KMicroDef {
  uint16_t Address;
  const char* Label;
  const char* Successor;
  uint8_t Condition;
  uint8_t Control;
};

// An A1 rule: pattern, size group (0 any, 1 word, 2 long), whether it
// excludes the initial pattern, the rules it excludes (0: none) and its label.
struct TM68KA1Rule {
  TM68KPattern Pattern;
  uint8_t Group;
  uint8_t NotInitial;
  uint8_t Not[3];
  const char* Label;
};
constexpr int kM68KA1RuleCount = 148;
constexpr int kM68KFirstA1Rule = 4;

// An A2/A3 term: pattern, whether G and H must also match, the terms it
// excludes (0: none), and the labels it sets ("" : that table unchanged).
struct TM68KTerm {
  TM68KPattern Pattern;
  uint8_t G, H;
  uint8_t Not[3];
  const char* A2;
  const char* A3;
};
constexpr int kM68KTermCount = 78;

// ALU primitives and the copies into SR after them.
enum : uint8_t {
  kOff, kAnd, kOr, kEor, kAdd, kAddx, kAddc, kAddKeep, kSubKeep, kSub, kSubx, kSubc, kSubv,
  kNsub, kNsubc, kExt, kAsl, kAsr, kLsl, kLsr, kRol, kRor, kRoxl, kRoxr, kMul, kDiv0, kDiv1,
};
enum : uint8_t { kNone, kX, kN, kNZ, kZ, kzX, kzN, kzNZ, kzZ, kz };
struct TM68KAluCell {
  uint8_t Op, Suffix;
};

extern const TM68KMicroDef M68KMicroWords[kM68KMicroWordCount];
extern const TM68KA1Rule M68KA1Rules[kM68KA1RuleCount];
extern const TM68KTerm M68KA23Terms[kM68KTermCount];
extern const TM68KAluCell M68KAluFunctions[12][16];

// Fills the step table from the micro-routines (cpu_68000.cpp); the table
// builder calls it once the labels are in.
void M68K_BuildStepTable();
