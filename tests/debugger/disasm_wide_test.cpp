// 68000, x86 and ARM/Thumb: bytes -> text and length, and walks whose
// instruction lengths must chain.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/disasm/disasm_68000.h"
#include "debugger/disasm/disasm_arm.h"
#include "debugger/disasm/disasm_x86.h"
#include "tests/debugger/disasm_fixture.h"

using namespace disasm_test;

namespace {

// There is no EA field; these tests compare only text and length. For x86 only the low byte of
// each entry is stored.
struct TCase {
  std::vector<uint16_t> Words;  // big-endian words (68000), or bytes (x86)
  const char* Text;
  int Length;
};

class DisasmWideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMemory();
    Disasm68000_Read = ReadMemory;
    DisasmX86_Read = ReadMemory;
    DisasmARM_Read = ReadMemory;
  }
  void TearDown() override {
    Disasm68000_Read = Disasm_DebugRead;
    DisasmX86_Read = Disasm_DebugRead;
    // The ARM hook goes back to Disasm_DebugReadFull, unlike the 68000 and x86 hooks.
    DisasmARM_Read = Disasm_DebugReadFull;
  }
  // Each word is stored high byte first to match 68000 byte order, and the register set is rebuilt
  // before the single disassemble call.
  static void Check68000(const TCase& c, uint32_t pc = 0x1000) {
    uint32_t a = pc;
    for (uint16_t w : c.Words) {
      Memory()[a++] = static_cast<uint8_t>(w >> 8);
      Memory()[a++] = static_cast<uint8_t>(w);
    }
    Disasm68000_Regs = TDisasm68000Registers{};
    Disasm68000_Regs.PC = pc;
    TShortStr out;
    EXPECT_EQ(Disasm68000(out), pc);
    EXPECT_EQ(out.Str(), c.Text);
    EXPECT_EQ(Disasm68000_Regs.PC - pc, static_cast<uint32_t>(c.Length)) << c.Text;
  }
  // The real-mode linear address is CS * 16 + IP, masked to 20 bits; F000:FFF0 gives $FFFF0. The
  // call returns IP rather than the linear address.
  static void CheckX86(const TCase& c, bool shortLayout, uint16_t cs = 0, uint16_t ip = 0x100) {
    uint32_t a = ((cs << 4) + ip) & 0xFFFFF;
    for (uint16_t b : c.Words) Memory()[a++] = static_cast<uint8_t>(b);
    DisasmX86_Regs = TDisasmX86Registers{};
    DisasmX86_Regs.CS = cs;
    DisasmX86_Regs.IP = ip;
    TShortStr out;
    EXPECT_EQ(shortLayout ? DisasmX86Short(out) : DisasmX86(out), ip);
    EXPECT_EQ(out.Str(), c.Text);
    // As with the 8-bit tests, the 16-bit IP difference lets a wrap past $FFFF still count as the
    // instruction length.
    EXPECT_EQ(static_cast<uint16_t>(DisasmX86_Regs.IP - ip), c.Length) << c.Text;
  }
};

TEST_F(DisasmWideTest, M68000Instructions) {
  // Worked values: bra $FFFE from $1002 is $1000; bsr.l adds $10 to $1002, giving $1012. The
  // absolute short $8000 is sign-extended to $ffff8000. A movem mask prints the same register
  // range for -(sp) with $FFFE and for (sp)+ with $7FFF, because the predecrement form reverses
  // the bit order.
  const TCase cases[] = {
      {{0x4E75}, "00001000 rts", 2},
      {{0x4E71}, "00001000 nop", 2},
      {{0x4E56, 0xFFF8}, "00001000 link    a6, #$fffffff8", 4},
      {{0x4E5E}, "00001000 unlk    a6", 2},
      {{0x48E7, 0xFFFE}, "00001000 movem.l d0-a6, -(sp)", 4},
      {{0x4CDF, 0x7FFF}, "00001000 movem.l (sp)+, d0-a6", 4},
      {{0x48D0, 0x0003}, "00001000 movem.l d0-d1, (a0)", 4},
      {{0x48D0, 0x0105}, "00001000 movem.l d0/d2/a0, (a0)", 4},
      {{0x0240, 0x00FF}, "00001000 andi.w  #$00ff, d0", 4},
      {{0x0280, 0x0000, 0x00FF}, "00001000 andi.l  #$000000ff, d0", 6},
      {{0x003C, 0x0010}, "00001000 ori.b   #$10, ccr", 4},
      {{0x027C, 0x2700}, "00001000 andi.w  #$2700, sr", 4},
      {{0xE348}, "00001000 lsl.w   1, d0", 2},
      {{0xE368}, "00001000 lsl.w   d1, d0", 2},
      {{0xE0C8}, "00001000 ???", 2},
      {{0xE7D0}, "00001000 rol.w   (a0)", 2},
      {{0x6000, 0xFFFE}, "00001000 bra     $00001000", 4},
      {{0x60FE}, "00001000 bra     $00001000", 2},
      {{0x61FF, 0x0000, 0x0010}, "00001000 bsr     $00001012", 6},
      {{0x303C, 0x1234}, "00001000 move.w  #$1234, d0", 4},
      {{0x3040}, "00001000 movea.w d0, a0", 2},
      {{0x1040}, "00001000 ???", 2},
      {{0x2079, 0x0000, 0x1234}, "00001000 movea.l $00001234, a0", 6},
      {{0x3078, 0x8000}, "00001000 movea.w $ffff8000, a0", 4},
      {{0x13FC, 0x0012, 0x00FF, 0x0000}, "00001000 move.b  #$12, $00ff0000", 8},
      {{0x2D40, 0xFFFC}, "00001000 move.l  d0, -4(a6)", 4},
      {{0x3030, 0x1804}, "00001000 move.w  4(a0, d1.l), d0", 4},
      {{0x303B, 0x9002}, "00001000 move.w  2(pc, a1.w), d0", 4},
      {{0x41FA, 0x0010}, "00001000 lea     16(pc), a0", 4},
      {{0xA000}, "00001000 ???", 2},
      {{0xF000}, "00001000 ???", 2},
      {{0x4AFC}, "00001000 ???", 2},
      {{0x7005}, "00001000 moveq   #$05, d0", 2},
      {{0x5280}, "00001000 addq.l  #1, d0", 2},
      {{0x5F48}, "00001000 subq.w  #7, a0", 2},
      {{0x51C8, 0xFFFE}, "00001000 dbf     d0, $00001000", 4},
      {{0x57C0}, "00001000 seq     d0", 2},
      {{0x4E41}, "00001000 trap    1", 2},
      {{0x4E4F}, "00001000 trap    15", 2},
      {{0x4E72, 0x2700}, "00001000 stop    #$2700", 4},
      {{0x0800, 0x0003}, "00001000 btst    #3, d0", 4},
      {{0x0310}, "00001000 btst    d1, (a0)", 2},
      {{0xD081}, "00001000 add.l   d1, d0", 2},
      {{0xD3C8}, "00001000 adda.l  a0, a1", 2},
      {{0x9141}, "00001000 subx.w  d1, d0", 2},
      {{0xB308}, "00001000 cmpm.b  (a0)+, (a1)+", 2},
      {{0xB340}, "00001000 eor.w   d1, d0", 2},
      {{0xC340}, "00001000 exg     d1, d0", 2},
      {{0xC0FC, 0x0010}, "00001000 mulu.w  #$0010, d0", 4},
      {{0x81FC, 0x0003}, "00001000 divs    #$0003, d0", 4},
      {{0xC1FC, 0x0010}, "00001000 muls.w  #$0010, d0", 4},
      {{0x41BC, 0x0010}, "00001000 chk.w   #$0010, d0", 4},
      {{0x413C, 0x0001, 0x0000}, "00001000 chk.l   #$00010000, d0", 6},
      {{0x46FC, 0x2700}, "00001000 move.w  #$2700, sr", 4},
      {{0x4840}, "00001000 swap    d0", 2},
      {{0x4880}, "00001000 ext.w   d0", 2},
      {{0x4EB9, 0x0000, 0x0200}, "00001000 jsr     $00000200", 6},
      {{0x4E68}, "00001000 move.l  usp, a0", 2},
      {{0x4A79, 0x00FF, 0x0000}, "00001000 tst.w   $00ff0000", 6},
  };
  for (const TCase& c : cases) Check68000(c);
}

TEST_F(DisasmWideTest, M68000WalkChains) {
  // move.w #$2700,sr / lea $00ff0000,a0 / move.w #$3fff,d0 / clr.l (a0)+ /
  // dbf d0,-4 / jsr 8(pc) / bra.s -2
  const std::vector<uint16_t> program = {0x46FC, 0x2700, 0x41F9, 0x00FF, 0x0000, 0x303C, 0x3FFF,
                                         0x4298, 0x51C8, 0xFFFC, 0x4EBA, 0x0008, 0x60FE};
  // The sum is 4+6+4+2+4+4+2 = 26 bytes, which equals 13 words at two bytes each.
  const int lengths[] = {4, 6, 4, 2, 4, 4, 2};
  uint32_t a = 0x200;
  for (uint16_t w : program) {
    Memory()[a++] = static_cast<uint8_t>(w >> 8);
    Memory()[a++] = static_cast<uint8_t>(w);
  }
  Disasm68000_Regs = TDisasm68000Registers{};
  Disasm68000_Regs.PC = 0x200;
  uint32_t pc = 0x200;
  for (int len : lengths) {
    TShortStr out;
    EXPECT_EQ(Disasm68000(out), pc);
    EXPECT_EQ(out.View().find("???"), std::string_view::npos) << out.Str();
    pc += len;
  }
  EXPECT_EQ(Disasm68000_Regs.PC, 0x200 + 2 * program.size());
}

TEST_F(DisasmWideTest, X86Instructions) {
  // The long layout prints segment:offset and the raw bytes. The far jmp shows its target as
  // f000:e05b.
  CheckX86({{0xEA, 0x5B, 0xE0, 0x00, 0xF0}, "f000:fff0 ea5be000f0    jmp     f000:e05b", 5}, false,
           0xF000, 0xFFF0);
  // Displacements and imm8 forms are signed: [bp-02] and add ax, -05. call 0203 is $0103 + $0100,
  // and jmp $FE from $0102 is 0100. Some undecoded opcodes print as db with their first byte.
  const TCase shortCases[] = {
      {{0x26}, "0100 es:", 1},
      {{0x8B, 0x07}, "0100 mov     ax, [bx]", 2},
      {{0x8B, 0x46, 0xFE}, "0100 mov     ax, [bp-02]", 3},
      {{0x8B, 0x43, 0x10}, "0100 mov     ax, [bp+di+10]", 3},
      {{0x8B, 0x83, 0x00, 0x01}, "0100 mov     ax, [bp+di+0100]", 4},
      {{0xC7, 0x06, 0x34, 0x12, 0x78, 0x56}, "0100 mov     word ptr [1234], 5678", 6},
      {{0x83, 0xC0, 0xFB}, "0100 add     ax, -05", 3},
      {{0x83, 0x06, 0x34, 0x12, 0x05}, "0100 add     word ptr [1234], +05", 5},
      {{0xE8, 0x00, 0x01}, "0100 call    0203", 3},
      {{0xEB, 0xFE}, "0100 jmp     0100", 2},
      {{0x0F, 0x0B}, "0100 db      0f", 1},
      {{0x0F, 0x01, 0xE0}, "0100 smsw    ax", 3},
      {{0x0F, 0x01, 0xF0}, "0100 db      0f", 3},
      {{0xD8, 0x00}, "0100 db      d8", 1},
      {{0xB8, 0x34, 0x12}, "0100 mov     ax, 1234", 3},
      {{0xB4, 0x0E}, "0100 mov     ah, 0e", 2},
      {{0xCD, 0x10}, "0100 int     10", 2},
      {{0xCC}, "0100 int     3", 1},
      {{0x8E, 0xD8}, "0100 mov     ds, ax", 2},
      {{0xFF, 0x1E, 0x00, 0x02}, "0100 call    far [0200]", 4},
      {{0xFE, 0x06, 0x00, 0x02}, "0100 inc     byte ptr [0200]", 4},
      {{0xF6, 0xC4, 0x80}, "0100 test    ah, 80", 3},
      {{0xD1, 0xE0}, "0100 shl     ax, 1", 2},
      {{0xD2, 0x2F}, "0100 shr     byte ptr [bx], cl", 2},
      {{0x74, 0x05}, "0100 jz      0107", 2},
      {{0x9A, 0x00, 0x01, 0x00, 0xF0}, "0100 call    f000:0100", 5},
      {{0xA0, 0x34, 0x12}, "0100 mov     al, [1234]", 3},
      {{0xE6, 0x20}, "0100 out     20, al", 2},
      {{0xEC}, "0100 in      al, dx", 1},
      {{0xF3}, "0100 repz", 1},
      {{0x06}, "0100 push    es", 1},
      {{0x93}, "0100 xchg    bx, ax", 1},
      {{0x6A, 0xFF}, "0100 push    ffff", 2},
      {{0xC8, 0x10, 0x00, 0x01}, "0100 enter   0010, 01", 4},
  };
  for (const TCase& c : shortCases) CheckX86(c, true);
  // IP = FFFF: the next byte comes from offset 0000 of the same segment.
  Memory()[0x10000] = 0x34;
  Memory()[0x10001] = 0x12;
  // With CS = $1000 and IP = $FFFF, the opcode sits at linear $1FFFF. Its operands come from
  // $10000 and $10001 of the same segment, not from $20000.
  CheckX86({{0xB8}, "ffff mov     ax, 1234", 3}, true, 0x1000, 0xFFFF);
}

TEST_F(DisasmWideTest, X86WalkChains) {
  // cli / xor ax,ax / mov ss,ax / mov sp,7c00 / mov si,[bp+06] / cs: / lodsb /
  // cmp al,00 / jnz -8 / int 19
  const std::vector<uint8_t> program = {0xFA, 0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0x8B,
                                        0x76, 0x06, 0x2E, 0xAC, 0x3C, 0x00, 0x75, 0xF8, 0xCD, 0x19};
  // These lengths add up to 19, the program size. CS is zero, so linear addresses equal IP.
  const int lengths[] = {1, 2, 2, 3, 3, 1, 1, 2, 2, 2};
  for (size_t i = 0; i < program.size(); i++) Memory()[0x7C00 + i] = program[i];
  DisasmX86_Regs = TDisasmX86Registers{};
  DisasmX86_Regs.IP = 0x7C00;
  uint32_t ip = 0x7C00;
  for (int len : lengths) {
    TShortStr out;
    EXPECT_EQ(DisasmX86(out), ip);
    ip += len;
  }
  EXPECT_EQ(DisasmX86_Regs.IP, 0x7C00 + program.size());
}

class DisasmARMTest : public DisasmWideTest {
 protected:
  // The instruction is stored little-endian, two bytes for Thumb and four for ARM, at pc masked to
  // 24 bits, so $08000000 lands at memory $000000. Bit $20 of CPSR selects Thumb. A length of 0
  // means the natural size.
  static void Check(uint32_t word, bool thumb, const char* text, uint32_t pc = 0x08000000,
                    uint32_t length = 0) {
    const int bytes = thumb ? 2 : 4;
    for (int i = 0; i < bytes; i++) Memory()[(pc + i) & 0xFFFFFF] = static_cast<uint8_t>(word >> (8 * i));
    DisasmARM_Regs = TDisasmARMRegisters{};
    DisasmARM_Regs.R[15] = pc;
    DisasmARM_Regs.CPSR = thumb ? 0x20 : 0;
    TShortStr out;
    EXPECT_EQ(DisasmARM(out), pc);
    EXPECT_EQ(out.Str(), text);
    EXPECT_EQ(DisasmARM_Regs.R[15] - pc, length ? length : static_cast<uint32_t>(bytes)) << text;
  }
};

TEST_F(DisasmARMTest, ARMInstructions) {
  struct {
    uint32_t Word;
    const char* Text;
  } const cases[] = {
      {0xE3A00010, "08000000 mov     r0,#0x10"},
      {0xE0810002, "08000000 add     r0,r1,r2"},
      {0xE1A00101, "08000000 mov     r0,r1,lsl #2"},
      {0xE0910312, "08000000 adds    r0,r1,r2,lsl r3"},
      {0x03500000, "08000000 cmpeq   r0,#0x0"},
      {0xE3A004FF, "08000000 mov     r0,#0xff000000"},
      {0xEAFFFFFE, "08000000 b       0x08000000"},
      {0xEB000000, "08000000 bl      0x08000008"},
      {0xE92D4010, "08000000 stmfd   sp!,{r4,lr}"},
      {0xE8BD8010, "08000000 ldmfd   sp!,{r4,pc}"},
      {0xE8100007, "08000000 ldmfa   r0,{r0-r2}"},
      {0xE5910004, "08000000 ldr     r0,[r1,#0x4]"},
      {0xE5110004, "08000000 ldr     r0,[r1,#-0x4]"},
      {0xE5D10000, "08000000 ldrb    r0,[r1]"},
      {0xE4910004, "08000000 ldr     r0,[r1],#0x4"},
      {0xE7910102, "08000000 ldr     r0,[r1,r2,lsl #2]"},
      {0xE1D100B4, "08000000 ldrh    r0,[r1,#0x4]"},
      {0xE15100B4, "08000000 ldrh    r0,[r1,#-0x4]"},
      {0xE1D100D4, "08000000 ldrsb   r0,[r1,#0x4]"},
      {0xE0C10392, "08000000 smull   r1,r0,r2,r3"},
      {0xE0A10392, "08000000 umlal   r1,r0,r2,r3"},
      {0xE0000192, "08000000 mul     r0,r2,r1"},
      {0xE1010092, "08000000 swp     r0,r2,[r1]"},
      {0xE12FFF1E, "08000000 bx      lr"},
      {0xE10F0000, "08000000 mrs     r0,cpsr"},
      {0xE129F000, "08000000 msr     cpsr,r0"},
      {0xE328F20F, "08000000 msr     cpsr_flg,#0xf0000000"},
      {0xEF000000, "08000000 swi"},
      {0xEE000010, "08000000 ???     0xee000010"},
  };
  for (const auto& c : cases) Check(c.Word, false, c.Text);
}

TEST_F(DisasmARMTest, ThumbInstructions) {
  struct {
    uint32_t Half;
    const char* Text;
  } const cases[] = {
      {0x2010, "08000000 mov     r0,#0x10"},
      {0xB510, "08000000 push    {r4,lr}"},
      {0xBD10, "08000000 pop     {r4,pc}"},
      {0x4770, "08000000 bx      lr"},
      {0x0088, "08000000 lsl     r0,r1,#2"},
      {0x1888, "08000000 add     r0,r1,r2"},
      {0x1E48, "08000000 sub     r0,r1,#1"},
      {0x4048, "08000000 eor     r0,r1"},
      {0x4448, "08000000 add     r0,r9"},
      {0x4801, "08000000 ldr     r0,[pc,#0x4]"},
      {0x5888, "08000000 ldr     r0,[r1,r2]"},
      {0x5E88, "08000000 ldsh    r0,[r1,r2]"},
      {0x6848, "08000000 ldr     r0,[r1,#0x4]"},
      {0x7808, "08000000 ldrb    r0,[r1]"},
      {0x8848, "08000000 ldrh    r0,[r1,#0x2]"},
      {0x9001, "08000000 str     r0,[sp,#0x4]"},
      {0xA801, "08000000 add     r0,sp,#0x4"},
      {0xB082, "08000000 add     sp,#-0x8"},
      {0xC803, "08000000 ldmia   r0!, {r0-r1}"},
      {0xD0FE, "08000000 beq     0x08000000"},
      {0xDF05, "08000000 swi     5"},
      {0xE7FE, "08000000 b       0x08000000"},
  };
  for (const auto& c : cases) Check(c.Half, true, c.Text);
  // A backward bl: two halfwords, four bytes.
  Memory()[0x000102] = 0xFE;
  Memory()[0x000103] = 0xFF;
  Check(0xF7FF, true, "08000100 bl      0x08000100", 0x08000100, 4);
}

TEST_F(DisasmARMTest, WalksChainInBothStates) {
  // ARM: mov r0,#1 / ldr r1,[pc,#4] / add r0,r0,r1 / bx lr
  const uint32_t arm[] = {0xE3A00001, 0xE59F1004, 0xE0800001, 0xE12FFF1E};
  for (int i = 0; i < 4; i++)
    for (int b = 0; b < 4; b++) Memory()[0x100 + 4 * i + b] = static_cast<uint8_t>(arm[i] >> (8 * b));
  DisasmARM_Regs = TDisasmARMRegisters{};
  DisasmARM_Regs.R[15] = 0x100;
  for (int i = 0; i < 4; i++) {
    TShortStr out;
    EXPECT_EQ(DisasmARM(out), 0x100u + 4 * i);
    EXPECT_EQ(out.View().find("???"), std::string_view::npos) << out.Str();
  }
  // Thumb: push / mov / bl (4 bytes) / pop
  const uint16_t thumb[] = {0xB500, 0x2001, 0xF000, 0xF802, 0xBD00};
  for (int i = 0; i < 5; i++) {
    Memory()[0x200 + 2 * i] = static_cast<uint8_t>(thumb[i]);
    Memory()[0x201 + 2 * i] = static_cast<uint8_t>(thumb[i] >> 8);
  }
  // The registers are kept from the ARM pass, and setting CPSR to $20 switches the same call to
  // Thumb decoding.
  DisasmARM_Regs.R[15] = 0x200;
  DisasmARM_Regs.CPSR = 0x20;
  // The bl pair at $204 takes four bytes, so the next start is $208 and the walk ends at $20A.
  const uint32_t starts[] = {0x200, 0x202, 0x204, 0x208};
  for (uint32_t s : starts) {
    TShortStr out;
    EXPECT_EQ(DisasmARM(out), s);
  }
  EXPECT_EQ(DisasmARM_Regs.R[15], 0x20Au);
}

// Instruction words are assembled from byte reads of exactly the
// instruction's bytes, so a read never goes past the memory behind it.
uint8_t SmallBuffer[8] = {0x10, 0x00, 0xA0, 0xE3, 0x70, 0x47, 0xFE, 0xE7};
// Any read outside $100-$107 fails the test, so an instruction word built from more bytes than the
// instruction has would be caught.
uint8_t ReadSmallBuffer(uint32_t address) {
  if (address < 0x100 || address >= 0x108) {
    ADD_FAILURE() << "read outside the buffer at " << std::hex << address;
    return 0;
  }
  return SmallBuffer[address - 0x100];
}

TEST_F(DisasmARMTest, ReadsStayInsideTheInstruction) {
  DisasmARM_Read = ReadSmallBuffer;
  DisasmARM_Regs = TDisasmARMRegisters{};
  DisasmARM_Regs.R[15] = 0x100;
  TShortStr out;
  DisasmARM(out);
  EXPECT_EQ(out.Str(), "00000100 mov     r0,#0x10");
  // Switching to Thumb at $104 makes the next two calls read two bytes each: bx lr at $104 and b
  // at $106.
  DisasmARM_Regs.CPSR = 0x20;
  DisasmARM(out);
  EXPECT_EQ(out.Str(), "00000104 bx      lr");
  DisasmARM(out);  // the last halfword of the buffer
  EXPECT_EQ(out.Str(), "00000106 b       0x00000106");
  // The b at $106 is the buffer's last halfword, and PC ends at $108 without any read beyond it.
  EXPECT_EQ(DisasmARM_Regs.R[15], 0x108u);
}

}  // namespace
