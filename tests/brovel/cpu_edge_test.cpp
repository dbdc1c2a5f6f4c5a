// The edge cases of the instruction set as one table: registers and bytes
// in, the bus accesses in order, the cost (constant and extras: the bus
// here costs nothing) and the registers and bytes out.
#include <vector>

#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

// One instruction's test case, run from a prepared state and compared on three outputs: the exact
// bus log, the cost and the listed registers.
struct Edge {
  // Streamed after every failed expectation, so it identifies the row.
  const char* Name;
  // Space-separated tokens: the first picks the mode family, either E or N0 to N3 (native, indexed
  // as M x 2 + X, so N1 has X = 1 and N2 has M = 1). The rest set registers or flags in hex, for
  // example "PC=80FE Z=0".
  const char* Regs;                       // ApplyRegs
  // Address and value pairs poked before the registers are applied. Addresses are 24-bit, bank in
  // the top byte, so 0x058000 is bank $05 offset $8000.
  std::vector<std::pair<uint32_t, uint8_t>> Bytes;  // memory before (code included)
  // Compared character for character with Log(): each access is R plus six hex address digits, or
  // W plus address, '=' and the byte written, in bus order, separated by single spaces.
  const char* Accesses;                   // the log of the step
  // Given at 3 units per cycle. RunRows multiplies the measured cost by 3 and divides by the
  // instance's cycle units, so a row of 12 expects Step() to return 12 at 3 units and 4 at 1 unit.
  uint32_t Cost;                          // line units on the S-CPU
  // Registers and flags to check after the step, in the same token form as Regs. Registers not
  // named are not checked.
  const char* Out;                        // CheckRegs
};

// Code goes at 00:8000 unless a row says otherwise.
std::vector<std::pair<uint32_t, uint8_t>> At(uint32_t at, std::initializer_list<uint8_t> bytes) {
  // Addresses advance as plain 24-bit integers and never wrap within a bank. At(0x00FFFE, {0xA9,
  // 0x34}) puts $A9 at 00:FFFE and $34 at 00:FFFF; a third byte would land at 01:0000.
  std::vector<std::pair<uint32_t, uint8_t>> v;
  for (uint8_t b : bytes) v.push_back({at++, b});
  return v;
}
// Rows that set neither PC nor PB expect their first access at R008000, so their code must sit
// here.
std::vector<std::pair<uint32_t, uint8_t>> Code(std::initializer_list<uint8_t> bytes) { return At(0x008000, bytes); }
// Takes the first list by value and appends the second. RunRows pokes pairs in list order, so if
// both lists name an address, the later byte is the one in memory.
std::vector<std::pair<uint32_t, uint8_t>> Join(std::vector<std::pair<uint32_t, uint8_t>> a,
                                               const std::vector<std::pair<uint32_t, uint8_t>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The rows are built on the first call only and are shared by reference across both tests that
// call RunRows.
const std::vector<Edge>& Edges() {
  // Each row is one Step(): the cost is the whole instruction, including any page or direct-page
  // extra the row's name points to. For example, "LDA $20 with D = $00F0" expects 12 where D =
  // $0010 expects 9.
  static const std::vector<Edge> rows = {
      // ---- branches ----
      {"E BNE taken, target page differs from the offset byte's", "E PC=80FE Z=0", At(0x0080FE, {0xD0, 0x10}),
       "R0080FE R0080FF", 12, "PC=8110"},
      {"E BNE taken from $80FD, offset byte and target pages differ", "E PC=80FD Z=0", At(0x0080FD, {0xD0, 0x01}),
       "R0080FD R0080FE", 12, "PC=8100"},
      {"E BNE taken within the page", "E PC=8080 Z=0", At(0x008080, {0xD0, 0x10}), "R008080 R008081", 9,
       "PC=8092"},
      {"native taken branch never pays a page extra", "N3 PC=80FE Z=0", At(0x0080FE, {0xD0, 0x10}),
       "R0080FE R0080FF", 9, "PC=8110"},
      {"branch not taken reads only its opcode", "N3 Z=1", Code({0xD0, 0x10}), "R008000", 6, "PC=8002"},
      {"BRA backwards wraps within the bank", "N3 PC=0001", At(0x000001, {0x80, 0xFC}), "R000001 R000002", 9,
       "PC=FFFF PB=0"},
      {"BRL", "N3", Code({0x82, 0x00, 0x10}), "R008000 R008001 R008002", 12, "PC=9003"},
      // ---- jumps, calls, returns ----
      {"E JMP ($10FF) takes the high byte from the same page", "E",
       Join(Code({0x6C, 0xFF, 0x10}), At(0x0010FF, {0x34})), "R008000 R008001 R008002 R0010FF R001000", 15,
       "PC=0034"},
      {"native JMP ($10FF) takes the high byte from $1100", "N3",
       Join(Code({0x6C, 0xFF, 0x10}), At(0x0010FF, {0x34, 0x12})), "R008000 R008001 R008002 R0010FF R001100", 15,
       "PC=1234"},
      {"JMP (abs,X) reads the pointer in the program bank", "N1 PB=05 X=0002",
       Join(At(0x058000, {0x7C, 0xFE, 0xFF}), At(0x050000, {0x78, 0x56})),
       "R058000 R058001 R058002 R050000 R050001", 18, "PC=5678 PB=05"},
      {"JML [abs] reads three bytes in bank 0", "N3 DB=7E",
       Join(Code({0xDC, 0x00, 0x30}), At(0x003000, {0x11, 0x22, 0x33})),
       "R008000 R008001 R008002 R003000 R003001 R003002", 18, "PC=2211 PB=33"},
      {"E JSL with S = $0101 wraps its pushes within page 1", "E PB=12 S=0101",
       At(0x128000, {0x22, 0x56, 0x34, 0x7E}),
       "R128000 R128001 R128002 R128003 W000101=12 W000100=80 W0001FF=03", 24, "S=01FE PC=3456 PB=7E"},
      {"native JSL with S = $0101 crosses into page 0", "N3 PB=12 S=0101",
       At(0x128000, {0x22, 0x56, 0x34, 0x7E}),
       "R128000 R128001 R128002 R128003 W000101=12 W000100=80 W0000FF=03", 24, "S=00FE PC=3456 PB=7E"},
      {"JSR pushes the address of its last byte", "N3 S=01FF", Code({0x20, 0x00, 0x90}),
       "R008000 R008001 R008002 W0001FF=80 W0001FE=02", 18, "S=01FD PC=9000"},
      {"JSR (abs,X) pushes before it reads the pointer", "N1 X=0004 S=01FF",
       Join(Code({0xFC, 0x00, 0x90}), At(0x009004, {0xCD, 0xAB})),
       "R008000 R008001 R008002 W0001FF=80 W0001FE=02 R009004 R009005", 24, "PC=ABCD"},
      {"RTS returns past the pushed address", "N3 S=01FD", Join(Code({0x60}), At(0x0001FE, {0x02, 0x80})),
       "R008000 R0001FE R0001FF", 18, "PC=8003 S=01FF"},
      {"RTL pulls PC and PB", "N3 S=01FC", Join(Code({0x6B}), At(0x0001FD, {0x02, 0x80, 0x12})),
       "R008000 R0001FD R0001FE R0001FF", 18, "PC=8003 PB=12 S=01FF"},
      // ---- transfers and modes ----
      {"native TAX with M = 1, X = 0 copies all 16 bits", "N2 A=1234", Code({0xAA}), "R008000", 6, "X=1234 N=0"},
      {"TXA with M = 1 keeps A's high byte", "N2 A=1234 X=5678", Code({0x8A}), "R008000", 6, "A=1278"},
      {"TXA with M = 0, X = 1 moves the zero high byte", "N1 A=1234 X=0080", Code({0x8A}), "R008000", 6,
       "A=0080 N=0"},
      {"E TXS moves the low byte only", "E X=0012 S=01FF", Code({0x9A}), "R008000", 6, "S=0112"},
      {"native TXS with X = 1", "N1 X=0012 S=01FF", Code({0x9A}), "R008000", 6, "S=0012"},
      {"XBA sets Z and N from the new low byte", "N0 A=8000", Code({0xEB}), "R008000", 9, "A=0080 Z=0 N=1"},
      {"SEP #$10 in N0 clears the index high bytes and selects N1", "N0 X=1234 Y=5678", Code({0xE2, 0x10}),
       "R008000 R008001", 9, "X=0034 Y=0078 OFF=100"},
      {"REP #$30 in E clears P bits 4 and 5 and stays in E", "E P=34", Code({0xC2, 0x30}), "R008000 R008001", 9,
       "P=04 E=1"},
      {"REP #$10 keeps the index registers", "N1 X=0034", Code({0xC2, 0x10}), "R008000 R008001", 9, "X=0034 OFF=0"},
      {"XCE with carry clear in E enters N3", "E C=0", Code({0xFB}), "R008000", 6, "E=0 C=1 P=34 OFF=300"},
      {"XCE with carry clear in native mode changes nothing", "N0 C=0 S=1234", Code({0xFB}), "R008000", 6,
       "E=0 C=0 S=1234"},
      {"XCE with carry set in native mode enters E", "N0 C=1 X=1234 Y=5678 S=1234 P=07", Code({0xFB}), "R008000",
       6, "E=1 C=0 X=0034 Y=0078 S=0134 P=27"},
      {"WDM does not read its signature byte", "N3", Code({0x42, 0x99}), "R008000", 6, "PC=8002"},
      {"STP leaves PC on its opcode", "N3", Code({0xDB}), "R008000", 9, "PC=8000"},
      // ---- block moves ----
      {"MVN with A = 0 moves one byte and leaves", "N0 A=0000 X=1000 Y=2000",
       Join(Code({0x54, 0x01, 0x02}), At(0x021000, {0x5A})), "R008000 R008001 R008002 R021000 W012000=5A", 21,
       "A=FFFF PC=8003 X=1001 Y=2001 DB=01"},
      {"MVN with A = 2 stays on its opcode", "N0 A=0002 X=1000 Y=2000", Code({0x54, 0x01, 0x02}),
       "R008000 R008001 R008002 R021000 W012000=00", 21, "A=0001 PC=8000"},
      {"E MVN with X = $00FF wraps X to 0", "E A=0000 X=00FF Y=0010", Code({0x54, 0x00, 0x00}),
       "R008000 R008001 R008002 R0000FF W000010=00", 21, "X=0000 Y=0011"},
      {"MVP counts down", "N0 A=0000 X=1000 Y=2000", Code({0x44, 0x01, 0x02}),
       "R008000 R008001 R008002 R021000 W012000=00", 21, "X=0FFF Y=1FFF"},
      // ---- stack ----
      {"PEA pushes high then low", "N3 S=01FF", Code({0xF4, 0x34, 0x12}),
       "R008000 R008001 R008002 W0001FF=12 W0001FE=34", 15, "S=01FD PC=8003"},
      {"PER pushes PC after the instruction plus the offset", "N3 S=01FF", Code({0x62, 0x00, 0x10}),
       "R008000 R008001 R008002 W0001FF=90 W0001FE=03", 18, "S=01FD"},
      {"PEI reads at D + operand without the direct-page extra", "N3 D=00F0 S=01FF",
       Join(Code({0xD4, 0x20}), At(0x000110, {0x78, 0x56})),
       "R008000 R008001 R000110 R000111 W0001FF=56 W0001FE=78", 18, ""},
      {"E PHD and PLD wrap within the stack page", "E D=1234 S=0100", Code({0x0B}),
       "R008000 W000100=12 W0001FF=34", 12, "S=01FE"},
      {"PLA at 8 bits keeps the B byte", "N2 A=1234 S=01FE", Join(Code({0x68}), At(0x0001FF, {0x80})),
       "R008000 R0001FF", 12, "A=1280 N=1 S=01FF"},
      {"PLD sets Z and N on 16 bits", "N3 S=01FD", Join(Code({0x2B}), At(0x0001FE, {0x00, 0x80})),
       "R008000 R0001FE R0001FF", 15, "D=8000 N=1 Z=0"},
      {"PLB sets Z and N on 8 bits", "N0 S=01FE", Join(Code({0xAB}), At(0x0001FF, {0x00})), "R008000 R0001FF", 12,
       "DB=00 Z=1"},
      {"PLP with X set in native mode clears the index high bytes", "N0 X=1234 Y=5678 S=01FE",
       Join(Code({0x28}), At(0x0001FF, {0x30})), "R008000 R0001FF", 12, "X=0034 Y=0078 OFF=300"},
      {"E PLP stores bits 4 and 5 without effect", "E X=0034 S=01FE", Join(Code({0x28}), At(0x0001FF, {0x00})),
       "R008000 R0001FF", 12, "P=00 E=1 X=0034"},
      // ---- addressing ----
      {"LDA $FF with D = 0", "N3", Code({0xA5, 0xFF}), "R008000 R008001 R0000FF", 9, ""},
      {"LDA $20 with D = $00F0: the direct-page carry costs 3", "N3 D=00F0", Code({0xA5, 0x20}),
       "R008000 R008001 R000110", 12, ""},
      {"LDA $20 with D = $0010: no carry, no extra", "N3 D=0010", Code({0xA5, 0x20}), "R008000 R008001 R000030", 9,
       ""},
      {"D's high byte wraps when the low byte carries", "N3 D=FFF0", Code({0xA5, 0x20}), "R008000 R008001 R000010",
       12, ""},
      {"E LDA $F0,X with D = $0100 wraps within the page", "E D=0100 X=0020", Code({0xB5, 0xF0}),
       "R008000 R008001 R000110", 12, ""},
      {"E LDA $F0,X with D = $0101 leaves the page and pays", "E D=0101 X=0020", Code({0xB5, 0xF0}),
       "R008000 R008001 R000211", 15, ""},
      {"native LDA $F0,X with D = $0101: no extra", "N3 D=0101 X=0020", Code({0xB5, 0xF0}),
       "R008000 R008001 R000211", 12, ""},
      {"E LDX $90,Y: direct-page step, then Y on the low byte", "E D=0180 Y=0090", Code({0xB6, 0x90}),
       "R008000 R008001 R0002A0", 15, ""},
      {"E STX $90,Y", "E D=0180 Y=0090 X=0077", Code({0x96, 0x90}), "R008000 R008001 W0002A0=77", 15, ""},
      {"E LDY $90,X by the page rule", "E D=0180 X=0090", Code({0xB4, 0x90}), "R008000 R008001 R0002A0", 15, ""},
      {"E LDA $03,S wraps within the stack page", "E S=01FE", Code({0xA3, 0x03}), "R008000 R008001 R000101", 12,
       ""},
      {"native LDA $03,S", "N3 S=01FE", Code({0xA3, 0x03}), "R008000 R008001 R000201", 12, ""},
      {"E (sr,S),Y: the pointer's second byte leaves the page", "E S=01FE DB=12 Y=0001", Code({0xB3, 0x01}),
       "R008000 R008001 R0001FF R000200 R120001", 21, ""},
      {"LDA $FFFF,Y carries into the next bank without a page cost", "N3 DB=7E Y=0002", Code({0xB9, 0xFF, 0xFF}),
       "R008000 R008001 R008002 R7F0001", 12, ""},
      {"LDA $FFFF,X in bank $FF wraps to bank 0", "N3 DB=FF X=0001", Code({0xBD, 0xFF, 0xFF}),
       "R008000 R008001 R008002 R000000", 12, ""},
      {"16-bit LDA $FF with D = $FF00 takes its high byte from bank 1", "N0 D=FF00", Code({0xA5, 0xFF}),
       "R008000 R008001 R00FFFF R010000", 12, ""},
      {"16-bit ADC of the same address stays in bank 0", "N0 D=FF00", Code({0x65, 0xFF}),
       "R008000 R008001 R00FFFF R000000", 12, ""},
      {"(dp) pointer at $FFFF continues at $0000 of bank 0", "N3 D=FF00 DB=12", Code({0xB2, 0xFF}),
       "R008000 R008001 R00FFFF R000000 R120000", 15, ""},
      {"16-bit LDA # across a bank end takes its high byte from the next bank", "N0 PC=FFFE",
       At(0x00FFFE, {0xA9, 0x34}), "R00FFFE R00FFFF R010000", 9, "PC=0001 PB=00"},
      {"16-bit ADC # across a bank end stays in the bank", "N0 PC=FFFE", At(0x00FFFE, {0x69, 0x34}),
       "R00FFFE R00FFFF R000000", 9, "PC=0001"},
      {"[dp],Y carries into the bank", "N3 Y=0010", Join(Code({0xB7, 0x10}), At(0x000010, {0xF8, 0xFF, 0x7E})),
       "R008000 R008001 R000010 R000011 R000012 R7F0008", 18, ""},
      {"16-bit CMP ($20),Y with D = $00F0", "N0 D=00F0",
       Join(Code({0xD1, 0x20}), At(0x000110, {0x00, 0x30})),
       "R008000 R008001 R000110 R000111 R003000 R003001", 21, ""},
      {"E ORA ($FE,X) with D = $0100", "E D=0100 X=0005",
       Join(Code({0x01, 0xFE}), At(0x000103, {0x00, 0x30})), "R008000 R008001 R000103 R000104 R003000", 18, ""},
      {"E ORA ($FE,X) with D = $0101", "E D=0101 X=0005",
       Join(Code({0x01, 0xFE}), At(0x000204, {0x00, 0x30})), "R008000 R008001 R000204 R000205 R003000", 21, ""},
      {"E AND ($FF,X): pointer bytes do not wrap within the page", "E D=0100 X=0000",
       Join(Code({0x21, 0xFF}), At(0x0001FF, {0x00, 0x30})), "R008000 R008001 R0001FF R000200 R003000", 18, ""},
      {"16-bit AND $FFFF takes its high byte from the next bank", "N0 DB=7E", Code({0x2D, 0xFF, 0xFF}),
       "R008000 R008001 R008002 R7EFFFF R7F0000", 15, ""},
      {"16-bit CPX $FF with D = $FF00: no extra", "N0 D=FF00", Code({0xE4, 0xFF}),
       "R008000 R008001 R00FFFF R010000", 12, ""},
      {"AND abs,X costs 12 whatever page it reaches", "N3 X=00FF", Code({0x3D, 0x01, 0x10}),
       "R008000 R008001 R008002 R001100", 12, ""},
      // ---- loads and stores ----
      {"8-bit LDA #$00 keeps the B byte", "N3 A=1234 C=1 V=1", Code({0xA9, 0x00}), "R008000 R008001", 6,
       "A=1200 Z=1 N=0 C=1 V=1"},
      {"16-bit LDA #$8000", "N0", Code({0xA9, 0x00, 0x80}), "R008000 R008001 R008002", 9, "A=8000 N=1 Z=0 PC=8003"},
      {"LDX #$FF in N1", "N1", Code({0xA2, 0xFF}), "R008000 R008001", 6, "X=00FF N=1"},
      {"16-bit STA $FFFF writes the high byte into the next bank", "N0 DB=7E A=1234", Code({0x8D, 0xFF, 0xFF}),
       "R008000 R008001 R008002 W7EFFFF=34 W7F0000=12", 15, ""},
      {"16-bit STZ $FF with D = $FF00", "N0 D=FF00", Code({0x64, 0xFF}),
       "R008000 R008001 W00FFFF=00 W010000=00", 12, ""},
      {"STA $1000,X pays its write cycle", "N3 X=0001 A=0099", Code({0x9D, 0x00, 0x10}),
       "R008000 R008001 R008002 W001001=99", 15, ""},
      {"LDA $1000,X", "N3 X=0001", Code({0xBD, 0x00, 0x10}), "R008000 R008001 R008002 R001001", 12, ""},
      // ---- logic and compares ----
      {"CMP #$80 with A = $127F", "N3 A=127F", Code({0xC9, 0x80}), "R008000 R008001", 6, "N=1 Z=0 C=0 A=127F"},
      {"CMP #$34 compares the low byte alone", "N3 A=1234", Code({0xC9, 0x34}), "R008000 R008001", 6,
       "Z=1 C=1 N=0"},
      {"16-bit CMP #$8000 with A = $7FFF", "N0 A=7FFF", Code({0xC9, 0x00, 0x80}), "R008000 R008001 R008002", 9,
       "N=1 Z=0 C=0 PC=8003"},
      {"AND #$0F keeps the B byte and the carry", "N3 A=12CD C=1 V=1", Code({0x29, 0x0F}), "R008000 R008001", 6,
       "A=120D Z=0 N=0 C=1 V=1"},
      {"EOR #$FF to a zero low byte", "N3 A=55FF", Code({0x49, 0xFF}), "R008000 R008001", 6, "A=5500 Z=1"},
      {"16-bit ORA #$8000", "N0 A=0001", Code({0x09, 0x00, 0x80}), "R008000 R008001 R008002", 9,
       "A=8001 N=1 Z=0"},
      {"E CPX #$10", "E X=0010", Code({0xE0, 0x10}), "R008000 R008001", 6, "Z=1 C=1 N=0"},
      {"16-bit CPX #$0100 with X = $00FF", "N0 X=00FF", Code({0xE0, 0x00, 0x01}), "R008000 R008001 R008002", 9,
       "N=1 Z=0 C=0"},
      // ---- read-modify-write and bit tests ----
      {"INC abs from $FF", "N3", Join(Code({0xEE, 0x00, 0x30}), At(0x003000, {0xFF})),
       "R008000 R008001 R008002 R003000 W003000=00", 18, "Z=1 N=0"},
      {"16-bit INC $FF with D = $FF00 writes the high byte first", "N0 D=FF00",
       Join(Code({0xE6, 0xFF}), At(0x00FFFF, {0xFF})),
       "R008000 R008001 R00FFFF R010000 W010000=01 W00FFFF=00", 21, ""},
      {"16-bit ROL $8000 with carry", "N0 C=1", Join(Code({0x2E, 0x00, 0x30}), At(0x003000, {0x00, 0x80})),
       "R008000 R008001 R008002 R003000 R003001 W003001=00 W003000=01", 24, "C=1 N=0 Z=0"},
      {"LSR A keeps the B byte", "N3 A=1281", Code({0x4A}), "R008000", 6, "A=1240 C=1 N=0 Z=0"},
      {"ROR A with carry", "N3 A=0001 C=1", Code({0x6A}), "R008000", 6, "A=0080 C=1 N=1"},
      {"TRB dp", "N3 A=000F N=1", Join(Code({0x14, 0x10}), At(0x000010, {0x3C})),
       "R008000 R008001 R000010 W000010=30", 15, "Z=0 N=1"},
      {"TSB abs", "N3 A=00F0", Join(Code({0x0C, 0x00, 0x30}), At(0x003000, {0x0F})),
       "R008000 R008001 R008002 R003000 W003000=FF", 18, "Z=1"},
      {"BIT dp takes N and V from the operand", "N3 A=0000", Join(Code({0x24, 0x10}), At(0x000010, {0xC0})),
       "R008000 R008001 R000010", 9, "Z=1 N=1 V=1"},
      {"16-bit BIT abs", "N0 A=FFFF", Join(Code({0x2C, 0x00, 0x30}), At(0x003000, {0x00, 0x40})),
       "R008000 R008001 R008002 R003000 R003001", 15, "V=1 N=0 Z=0"},
      {"BIT # sets Z alone", "N3 A=007F N=1 V=0", Code({0x89, 0x80}), "R008000 R008001", 6, "Z=1 N=1 V=0"},
      {"INX at 8 bits wraps to 0", "N1 X=00FF", Code({0xE8}), "R008000", 6, "X=0000 Z=1"},
      {"DEX at 16 bits wraps to $FFFF", "N0 X=0000", Code({0xCA}), "R008000", 6, "X=FFFF N=1"},
      {"E INC $FF,X with D = $0100 wraps within the page", "E D=0100 X=0002",
       Join(Code({0xF6, 0xFF}), At(0x000101, {0x41})), "R008000 R008001 R000101 W000101=42", 18, ""},
      {"E INC $FF,X with D = $0101 leaves the page and pays", "E D=0101 X=0002", Code({0xF6, 0xFF}),
       "R008000 R008001 R000202 W000202=01", 21, ""},
      {"native INC $FF,X with D = $0101: the direct-page step carries", "N3 D=0101 X=0002", Code({0xF6, 0xFF}),
       "R008000 R008001 R000202 W000202=01", 21, ""},
      // ---- add and subtract ----
      {"ADC #$01 to $7F: overflow", "N3 A=127F C=0", Code({0x69, 0x01}), "R008000 R008001", 6,
       "A=1280 V=1 N=1 Z=0 C=0"},
      {"SBC #$01 from 0 with carry set", "N3 A=0000 C=1", Code({0xE9, 0x01}), "R008000 R008001", 6,
       "A=00FF C=0 N=1 V=0"},
      {"SBC with the carry clear subtracts one more", "N3 A=0005 C=0", Code({0xE9, 0x03}), "R008000 R008001", 6,
       "A=0001 C=1"},
      {"16-bit ADC #$0001 to $FFFF", "N0 A=FFFF C=0", Code({0x69, 0x01, 0x00}), "R008000 R008001 R008002", 9,
       "A=0000 C=1 Z=1 V=0 PC=8003"},
      {"E ADC $03,S", "E S=01FE", Code({0x63, 0x03}), "R008000 R008001 R000101", 12, ""},
      {"native ADC $03,S", "N3 S=01FE", Code({0x63, 0x03}), "R008000 R008001 R000201", 12, ""},
      {"16-bit ADC $FFFF,X stays in its bank", "N0 DB=7E X=0000", Code({0x7D, 0xFF, 0xFF}),
       "R008000 R008001 R008002 R7EFFFF R7E0000", 15, ""},
  };
  return rows;
}

// Uses the recording fixture's Core, SetUp, Poke, Step and Log, so every bus access of the step
// appears in the log.
struct BrovelCPUEdges : RecordingCore {
  // Every row on an instance of the given cycle unit: the same accesses
  // and results, the cost scaled.
  void RunRows(uint8_t cycleUnits) {
    // The instance is built once per call, before the loop. Every row then runs on this Core with
    // the cycle units chosen by the test.
    Core = RecordingView().Instance(cycleUnits);
    for (const Edge& row : Edges()) {
      // Called for every row before that row's bytes and registers, so whatever SetUp resets
      // cannot undo them. Earlier rows' pokes and logs do not carry into later rows.
      SetUp();
      for (const auto& [at, value] : row.Bytes) Poke(at, value);
      // Registers are applied after the pokes, so PC and the other registers come only from the
      // row, not from memory.
      ApplyRegs(Core, row.Regs);
      // Must follow ApplyRegs, because the executor is chosen from the E flag the row has just
      // set. Only bit 0 of E is tested.
      Core.CpuDispatch = (Core.E & 1) ? CPU_ExecuteE : CPU_ExecuteN;
      // Runs exactly one instruction and returns its cost in the instance's own units.
      const uint32_t cost = Step();
      EXPECT_EQ(Log(), row.Accesses) << row.Name;
      // Rescaling to 3 units makes both instances share one Cost column. At 1 unit a measured 4
      // gives 4 * 3 / 1 = 12; at 3 units the cost is compared unchanged.
      EXPECT_EQ(cost * 3 / cycleUnits, row.Cost) << row.Name;
      // CheckRegs yields an empty string when every listed register matches, and otherwise a
      // description of the mismatch, which the failure message then shows.
      EXPECT_EQ(CheckRegs(Core, row.Out), "") << row.Name;
    }
  }
};

// At 3 cycle units the rescaling is the identity, so the table's costs are compared as written.
TEST_F(BrovelCPUEdges, EveryRowMakesItsAccessesCostsAndResults) { RunRows(3); }

// The SA-1 instance takes a third of every cost.
TEST_F(BrovelCPUEdges, TheSA1InstanceTakesAThirdOfEveryCost) { RunRows(1); }

}  // namespace
}  // namespace brovel_test
