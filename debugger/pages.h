// The inspector's page texts, built without a window: register rows, code
// listings with their breakpoint boxes, the Super Famicom's picture-unit,
// I/O and DMA lines, the NES picture unit's lines and the memory view's
// rows. The inspector window only shows what these routines return.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/processor.h"
#include "frame/machine.h"

constexpr int32_t kListingLines = 41;       // the CPU page's listing
constexpr int32_t kSoundListingLines = 32;  // the SSMP page's

// A "name" and its value, one row of a value list.
using TPageValue = std::pair<std::string, std::string>;

// ---- processors ----

// The register rows of a processor kind from its snapshot ("A=00", ...);
// a cleared snapshot gives the rows a page starts with. The SPC700's rows
// are the SSMP page's (SP as 0100 + SP).
std::vector<TPageValue> Page_RegisterRows(uint8_t kind, const TCPURegisters& r);
// The full address of the instruction a processor's listing starts from
// (bank or segment in bits 31-16 where the kind has one).
uint32_t Page_ProgramAddress(uint8_t kind, const TCPURegisters& r);
// Puts a full address into a snapshot's program counter (a processor
// stopped at a breakpoint has fetched the opcode and moved on from it).
void Page_SetProgramAddress(uint8_t kind, TCPURegisters& r, uint32_t address);
// The processor's snapshot (cleared when its row gives no routine).
TCPURegisters Page_Registers(const TMachineProcessor& p);

struct TPageListing {
  std::vector<std::string> Lines;
  std::vector<uint32_t> Addresses;
  int32_t Selected = -1;
};
// Moves a listing to the instruction at address: when the instruction's
// line is already in it, that line is selected; otherwise the listing is
// rebuilt with count lines from there and line 0 selected. True when it
// was rebuilt. False and an empty listing when the processor has no
// disassembler.
bool Page_UpdateListing(const TMachineProcessor& p, uint32_t address, int32_t count, TPageListing& l);
// A listing line's box: 0 checked (an enabled breakpoint), 1 grayed
// (a disabled one), -1 clear.
int32_t Page_BoxState(uint32_t address);
// A click on a box: adds an enabled breakpoint at the address, or deletes
// the one there; the stop hooks follow the table. Returns the new state.
int32_t Page_ToggleBreakpoint(uint32_t address);

// ---- Super Famicom ----

// "2100 8f INIDISP": the picture-unit registers that the symbols name, with
// the bytes of the register image (which is refreshed first).
std::vector<std::string> Page_SPPURegisters();
// 68 lines of sprite memory: offset and 8 bytes.
std::vector<std::string> Page_SPPUSprites();
std::vector<TPageValue> Page_SPPUValues();
// "4200 81 NMITIMEN": the named registers of $4200-$42FF; only $4200-$421F
// have an image, the others show "..".
std::vector<std::string> Page_5A22Registers();
// 16 lines of $4300-$437F, ".." where no register answers.
std::vector<std::string> Page_DMARegisters();
std::vector<TPageValue> Page_5A22Values();

// ---- NES ----

std::vector<std::string> Page_NESRegisters();
std::vector<TPageValue> Page_NESValues();
// 32 lines of sprite memory; attribute bytes with bits 4-2 cleared.
std::vector<std::string> Page_NESSprites();

// ---- memory ----

struct TBusRow {
  std::string Address;   // 8 hex digits
  std::string Cells[16];  // 2 hex digits; empty where the bus is open
  std::string Text;      // 16 characters; code 0 where the bus is open
};
// The row of 16 bytes from address (bank in bits 23-16) through the loaded
// machine's debug read.
TBusRow Page_BusRow(uint32_t address);
// The "Identifier" of an address: its symbol, else 8 hex digits.
std::string Page_Identifier(uint32_t address);
