/*
 * Builds the inspector's page texts from live machine state without touching a window. Each
 * processor kind's register snapshot becomes name/value rows, and its program address is read or
 * set through the same kind switch, so listings and breakpoints agree on one address form.
 * Listings come from the shared disassembler, which writes into TraceLine and advances an address
 * past each instruction. The Super Famicom and NES pages read the picture and CPU units' globals
 * and register images. Memory rows go through the bus's debug read. The DMA and memory readers
 * borrow DataBus and AccessClass and restore them before returning.
 */
#include "debugger/pages.h"

#include <cstdio>

#include "debugger/breakpoints.h"
#include "debugger/listing.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "nes/nes_ppu.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"

namespace {

// Zero-pads to digits hex digits, in lower case unless upper is set: Hex(0x1F, 4) gives "001f". A
// value wider than digits prints in full, and the buffer holds the most a 32-bit value needs.
std::string Hex(uint32_t value, int digits, bool upper = false) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, upper ? "%0*X" : "%0*x", digits, value);
  return buffer;
}

// Sym_Find's result starts with a length byte, so the string is built from the bytes after it. No
// symbol gives an empty string, which callers take as unnamed.
std::string SymbolName(uint32_t address) {
  const uint8_t* name = Sym_Find(address);
  if (!name) return {};
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// "oooo bb bb bb bb bb bb bb bb" lines of a memory block.
template <typename Peek>
std::vector<std::string> DumpLines(uint32_t size, Peek peek) {
  std::vector<std::string> lines;
  // Eight bytes make a line, so a size that is not a multiple of 8 still reads up to the next
  // multiple. 544 bytes give 68 lines and 256 give 32.
  for (uint32_t offset = 0; offset < size; offset += 8) {
    std::string line = Hex(offset, 4);
    for (uint32_t i = 0; i < 8; i++) line += ' ' + Hex(peek(offset + i), 2);
    lines.push_back(line);
  }
  return lines;
}

const char* YesNo(bool set, const char* yes, const char* no) { return set ? yes : no; }

}  // namespace

// ---- processors ----

std::vector<TPageValue> Page_RegisterRows(uint8_t kind, const TCPURegisters& r) {
  // Each case reads only the union member of its own kind. An unknown kind gives no rows.
  switch (kind) {
    case PROCESSOR_2A03:
    case PROCESSOR_6502:
    case PROCESSOR_HUC6280: {
      const T6502Registers& c = r.R6502;
      // The NES shows its status byte in capitals, the other machines don't.
      return {{"A", Hex(c.A, 2)},   {"X", Hex(c.X, 2)},   {"Y", Hex(c.Y, 2)},
              {"S", Hex(c.S, 2)},   {"PC", Hex(c.PC, 4)}, {"P", Hex(c.P, 2, kind == PROCESSOR_2A03)}};
    }
    case PROCESSOR_65816: {
      const T65816Registers& c = r.R65816;
      const bool emulation = c.E != 0;
      // PC joins the bank and the counter: PB $80 and PC $8000 show as "808000". P is always in
      // capitals, followed by E+ in emulation mode or E- otherwise.
      return {{"A", Hex(c.A, 4)},
              {"X", Hex(c.X, 4)},
              {"Y", Hex(c.Y, 4)},
              {"S", Hex(c.S, 4)},
              {"D", Hex(c.D, 4)},
              {"PC", Hex(c.PB, 2) + Hex(c.PC, 4)},
              {"DB", Hex(c.DB, 2)},
              {"P", Hex(c.P, 2, true) + " E" + (emulation ? "+" : "-")}};
    }
    case PROCESSOR_SPC700: {
      const TSPC700Registers& c = r.RSPC700;
      // The stack pointer is shown as its page-one address: SP $EF shows as "01ef".
      return {{"A", Hex(c.A, 2)},          {"X", Hex(c.X, 2)},   {"Y", Hex(c.Y, 2)},
              {"SP", Hex(0x100 + c.SP, 4)}, {"PC", Hex(c.PC, 4)}, {"P", Hex(c.PSW, 2)}};
    }
    case PROCESSOR_SM83: {
      const TSM83Registers& c = r.RSM83;
      // Only bit 0 of the interrupt flag decides the "ie" row.
      return {{"af", Hex(c.AF, 4)}, {"bc", Hex(c.BC, 4)}, {"de", Hex(c.DE, 4)}, {"hl", Hex(c.HL, 4)},
              {"sp", Hex(c.SP, 4)}, {"pc", Hex(c.PC, 4)}, {"ie", (c.IntDisable & 1) ? "1" : "0"}};
    }
    case PROCESSOR_Z80: {
      const TZ80Registers& c = r.RZ80;
      return {{"af", Hex(c.AF, 4)}, {"bc", Hex(c.BC, 4)}, {"de", Hex(c.DE, 4)}, {"hl", Hex(c.HL, 4)},
              {"sp", Hex(c.SP, 4)}, {"pc", Hex(c.PC, 4)}, {"ie", (c.IFF & 1) ? "1" : "0"}};
    }
    case PROCESSOR_68000: {
      const T68000Registers& c = r.R68000;
      std::vector<TPageValue> rows;
      // 'd' + to_string builds the names d0-d7, and the next loop builds a0-a6. a7 shows the user
      // stack pointer, and pc comes from Page_ProgramAddress, so it is the opcode's address and
      // not the core's.
      for (int i = 0; i < 8; i++) rows.push_back({'d' + std::to_string(i), Hex(c.D[i], 8)});
      for (int i = 0; i < 7; i++) rows.push_back({'a' + std::to_string(i), Hex(c.A[i], 8)});
      rows.push_back({"a7", Hex(c.USP, 8)});
      rows.push_back({"pc", Hex(Page_ProgramAddress(kind, r), 8)});
      rows.push_back({"sr", Hex(c.SR, 4)});
      return rows;
    }
    case PROCESSOR_X86: {
      const TX86Registers& c = r.RX86;
      // Only the low 16 bits of each general register are shown.
      return {{"ax", Hex(c.R[X86_AX] & 0xFFFF, 4)}, {"bx", Hex(c.R[X86_BX] & 0xFFFF, 4)},
              {"cx", Hex(c.R[X86_CX] & 0xFFFF, 4)}, {"dx", Hex(c.R[X86_DX] & 0xFFFF, 4)},
              {"si", Hex(c.R[X86_SI] & 0xFFFF, 4)}, {"di", Hex(c.R[X86_DI] & 0xFFFF, 4)},
              {"bp", Hex(c.R[X86_BP] & 0xFFFF, 4)}, {"sp", Hex(c.R[X86_SP] & 0xFFFF, 4)},
              {"ip", Hex(c.IP, 4)},                 {"cs", Hex(c.CS, 4)},
              {"ds", Hex(c.DS, 4)},                 {"ss", Hex(c.SS, 4)},
              {"es", Hex(c.ES, 4)}};
    }
    case PROCESSOR_ARM7: {
      // Nothing fills the ARM's registers yet: zeros.
      std::vector<TPageValue> rows;
      for (int i = 0; i < 16; i++) rows.push_back({'r' + std::to_string(i), Hex(0, 8)});
      rows.push_back({"cpsr", Hex(0, 8)});
      rows.push_back({"spsr", Hex(0, 8)});
      return rows;
    }
    default:
      return {};
  }
}

uint32_t Page_ProgramAddress(uint8_t kind, const TCPURegisters& r) {
  switch (kind) {
    case PROCESSOR_2A03:
    case PROCESSOR_6502:
    case PROCESSOR_HUC6280: return r.R6502.PC;
    // The bank goes in bits 23-16: PB $7E and PC $1234 give $7E1234.
    case PROCESSOR_65816: return (static_cast<uint32_t>(r.R65816.PB) << 16) | r.R65816.PC;
    case PROCESSOR_SPC700: return r.RSPC700.PC;
    case PROCESSOR_SM83: return r.RSM83.PC;
    case PROCESSOR_Z80: return r.RZ80.PC;
    // PC $000402 gives $000400. The mask keeps small values inside 24 bits, so a PC of 0 gives
    // $FFFFFE.
    case PROCESSOR_68000: return (r.R68000.PC - 2) & 0xFFFFFF;  // the core's PC is past the opcode
    // The segment goes in bits 31-16 and the offset below it: CS $F000 and IP $FFF0 give
    // $F000FFF0.
    case PROCESSOR_X86: return (static_cast<uint32_t>(r.RX86.CS) << 16) | r.RX86.IP;
    default: return 0;
  }
}

void Page_SetProgramAddress(uint8_t kind, TCPURegisters& r, uint32_t address) {
  switch (kind) {
    case PROCESSOR_2A03:
    case PROCESSOR_6502:
    // The cast drops any bank bits, since these counters hold 16 bits.
    case PROCESSOR_HUC6280: r.R6502.PC = static_cast<uint16_t>(address); break;
    case PROCESSOR_65816:
      r.R65816.PB = static_cast<uint8_t>(address >> 16);
      r.R65816.PC = static_cast<uint16_t>(address);
      break;
    case PROCESSOR_SPC700: r.RSPC700.PC = static_cast<uint16_t>(address); break;
    case PROCESSOR_SM83: r.RSM83.PC = static_cast<uint16_t>(address); break;
    case PROCESSOR_Z80: r.RZ80.PC = static_cast<uint16_t>(address); break;
    // Adds back the 2 that Page_ProgramAddress takes off, so storing the address it returned
    // leaves the PC unchanged.
    case PROCESSOR_68000: r.R68000.PC = address + 2; break;
    case PROCESSOR_X86:
      r.RX86.CS = static_cast<uint16_t>(address >> 16);
      r.RX86.IP = static_cast<uint16_t>(address);
      break;
    default: break;
  }
}

TCPURegisters Page_Registers(const TMachineProcessor& p) {
  // The snapshot is cleared first, so a processor with no routine, or a routine that fills only
  // some fields, leaves zeros.
  TCPURegisters r{};
  if (p.Registers) p.Registers(r);
  return r;
}

bool Page_UpdateListing(const TMachineProcessor& p, uint32_t address, int32_t count, TPageListing& l) {
  // The first instruction is disassembled from a copy, so address itself stays put for the rebuild
  // below. A false result gives the empty listing.
  uint32_t next = address;
  if (!Dbg_Disassemble(p, next, TraceLine)) {
    l = TPageListing();
    return false;
  }
  const std::string first = TraceLine.Str();
  // When the listing already holds the same text, only the selection moves, so stepping within the
  // shown lines does not rebuild it. Lines match by text, and the first equal line wins.
  for (size_t i = 0; i < l.Lines.size(); i++) {
    if (l.Lines[i] == first) {
      l.Selected = static_cast<int32_t>(i);
      return false;
    }
  }
  l.Lines.clear();
  l.Addresses.clear();
  uint32_t at = address;
  // Each Dbg_Disassemble call advances at past its instruction, so Addresses[i] is the start of
  // Lines[i].
  for (int32_t i = 0; i < count; i++) {
    l.Addresses.push_back(at);
    Dbg_Disassemble(p, at, TraceLine);
    l.Lines.push_back(TraceLine.Str());
  }
  l.Selected = 0;
  return true;
}

int32_t Page_BoxState(uint32_t address) { return Brk_Find(address); }

int32_t Page_ToggleBreakpoint(uint32_t address) {
  // With no breakpoint at the address, one is added with zero arguments. Otherwise the entry that
  // BreakpointProbe names is deleted.
  if (Brk_Find(address) < 0) {
    Brk_Add(address, 0, 0);
  } else {
    Brk_Delete(static_cast<int32_t>(BreakpointProbe));
  }
  // The hook slots are rebuilt after either change. The state is then read back from the table, so
  // an add that the table refused returns -1.
  Dbg_UpdateHookSlots();
  return Brk_Find(address);
}

// ---- Super Famicom ----

std::vector<std::string> Page_SPPURegisters() {
  // The image is refreshed before it is read. Only registers in $2100-$213F that have a symbol
  // name get a line.
  SFC_PPU_UpdateRegisterImage(0);
  std::vector<std::string> lines;
  for (uint32_t a = 0x2100; a <= 0x213F; a++) {
    const std::string name = SymbolName(a);
    if (!name.empty()) lines.push_back(Hex(a, 4) + ' ' + Hex(SFCPPURegisterImage[a - 0x2100], 2) + ' ' + name);
  }
  return lines;
}

std::vector<std::string> Page_SPPUSprites() {
  // 544 bytes (512 + 32) of sprite memory, read through the picture unit's peek.
  return DumpLines(544, [](uint32_t n) { return SFC_PPU_PeekOAM(n); });
}

std::vector<TPageValue> Page_SPPUValues() {
  // Indexed by the low two bits of BG1's screen register.
  static const char* const kSizes[4] = {"0 - 32x32", "1 - 32x64", "2 - 64x32", "3 - 64x64"};
  const TSFCPPU1Block& p = SFCPPU.P1;
  return {{"BG1 Horizontal Offset", std::to_string(p.BGOFS[0])},
          {"BG1 Vertical Offset", std::to_string(p.BGOFS[1])},
          {"BG1 Name Base Address", '$' + Hex(static_cast<uint32_t>(p.BG12NBA) << 8, 4, true)},
          {"BG1 SC Base Address", '$' + Hex(static_cast<uint32_t>(p.BGSC[0]) << 8, 4, true)},
          {"BG1 SC Size", kSizes[p.BGSC[0] & 3]},
          {"BG1 Character Size", (p.BGMODE & 0x10) ? "1 - 16x16" : "0 - 8x8"}};
}

std::vector<std::string> Page_5A22Registers() {
  SFC_CPU_UpdateRegisterImage(1);
  std::vector<std::string> lines;
  // Symbol names decide which addresses in $4200-$42FF appear at all.
  for (uint32_t a = 0x4200; a <= 0x42FF; a++) {
    const std::string name = SymbolName(a);
    if (name.empty()) continue;
    // The register image covers $4200-$421F only.
    const std::string value = a < 0x4220 ? Hex(SFCCPURegisterImage[a - 0x4200], 2) : "..";
    lines.push_back(Hex(a, 4) + ' ' + value + ' ' + name);
  }
  return lines;
}

std::vector<std::string> Page_DMARegisters() {
  // The register reads below report through DataBus and AccessClass, so both are saved here and
  // restored at the end.
  const uint8_t data = DataBus, access = AccessClass;
  std::vector<std::string> lines;
  for (uint32_t row = 0; row < 16; row++) {
    const uint32_t base = 0x4300 + row * 8;
    std::string line = Hex(base, 4);
    for (uint32_t i = 0; i < 8; i++) {
      // AccessClass is cleared before each read. A register that answers sets it, so a zero after
      // the read shows "..".
      AccessClass = 0;
      // Only the low byte of the address is passed: $4312 is passed as $12.
      SFC_CPU_ReadDMARegister((base + i) & 0xFF);
      line += ' ' + (AccessClass ? Hex(DataBus, 2) : std::string(".."));
    }
    lines.push_back(line);
  }
  DataBus = data;
  AccessClass = access;
  return lines;
}

std::vector<TPageValue> Page_5A22Values() {
  static const char* const kIRQ[4] = {"None", "Horizontal", "Vertical", "H/V"};
  // Reads the image as Page_5A22Registers last refreshed it; nothing refreshes it here. Index $0D
  // is register $420D.
  const uint8_t nmitimen = SFCCPURegisterImage[0x00], wrio = SFCCPURegisterImage[0x01],
                memsel = SFCCPURegisterImage[0x0D];
  // Bits 5-4 of NMITIMEN pick the IRQ mode: $30 gives "H/V".
  return {{"IRQ", kIRQ[(nmitimen >> 4) & 3]},
          {"Non-Maskable IRQ", YesNo(nmitimen & 0x80, "Enabled", "Disabled")},
          {"Auto-Joy Reading", YesNo(nmitimen & 0x01, "Enabled", "Disabled")},
          {"Memory Speed Select", YesNo(memsel & 0x01, "3.58MHz", "2.68MHz")},
          {"Counter Latching", YesNo(wrio & 0x80, "Enabled", "Disabled")}};
}

// ---- NES ----

std::vector<std::string> Page_NESRegisters() {
  auto line = [](const char* address, uint32_t value, const char* name) {
    // Only the low byte of each value is shown, in capitals.
    return std::string(address) + ' ' + Hex(value & 0xFF, 2, true) + ' ' + name;
  };
  // PPUADDR shows the high byte of the address, and SPRDATA shows sprite memory byte 0. PPUDATA is
  // not read and shows "..".
  return {line("2000", NESPPUCtrl, "PPUCTRL"),      line("2001", NESPPUMask, "PPUMASK"),
          line("2002", NESPPUStatus, "PPUSTAT"),    line("2003", NESOAMAddr, "SPRADDR"),
          line("2004", NESOAM[0], "SPRDATA"),       line("2005", NESPPUScrollX, "BGSCROL"),
          line("2006", NESPPUAddr >> 8, "PPUADDR"), "2007 .. PPUDATA"};
}

std::vector<TPageValue> Page_NESValues() {
  const uint8_t ctrl = NESPPUCtrl, mask = NESPPUMask;
  // Each row tests one bit of PPUCTRL or PPUMASK. For the clipping rows a set bit reads
  // "Disabled".
  return {{"SCR Base Address", YesNo(ctrl & 0x10, "1000", "0000")},
          {"SCR Clipping", YesNo(mask & 0x02, "Disabled", "Enabled")},
          {"SCR Visible", YesNo(mask & 0x08, "True", "False")},
          {"SPR Character Size", YesNo(ctrl & 0x20, "8x16", "8x8")},
          {"SPR Base Address", YesNo(ctrl & 0x08, "1000", "0000")},
          {"SPR Clipping", YesNo(mask & 0x04, "Disabled", "Enabled")},
          {"SPR Visible", YesNo(mask & 0x10, "True", "False")}};
}

std::vector<std::string> Page_NESSprites() {
  return DumpLines(256, [](uint32_t n) {
    const uint8_t b = NESOAM[n];
    // Byte 2 of each 4-byte sprite is masked with $E3, which clears bits 4-2, so $FF shows as
    // "e3".
    return (n & 3) == 2 ? static_cast<uint8_t>(b & 0xE3) : b;
  });
}

// ---- memory ----

TBusRow Page_BusRow(uint32_t address) {
  TBusRow row;
  row.Address = Hex(address, 8);
  // AccessClass is saved, set to 1 before each read and restored after the row. A read that leaves
  // it at 0 counts as open bus.
  const uint8_t access = AccessClass;
  for (uint32_t i = 0; i < 16; i++) {
    AccessClass = 1;
    // Addresses wrap within 24 bits, so a row at $FFFFF8 continues at $000000.
    const uint8_t b = Bus_DebugRead((address + i) & 0xFFFFFF);
    if (AccessClass != 0) {
      row.Cells[i] = Hex(b, 2);
      // Printable ASCII shows as itself and any other byte as '.'. Open bus adds code 0 to the
      // text and leaves its cell empty.
      row.Text += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
    } else {
      row.Text += '\0';
    }
  }
  AccessClass = access;
  return row;
}

std::string Page_Identifier(uint32_t address) {
  // Bits above 23 are dropped before both the lookup and the hex fallback.
  address &= 0xFFFFFF;
  const std::string name = SymbolName(address);
  return name.empty() ? Hex(address, 8) : name;
}
