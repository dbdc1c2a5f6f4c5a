// Synthetic NES images for the board and loader tests, and probes that read
// the CPU and PPU spaces the way the machine does.
//
// Every 1 KB page of PRG and CHR begins with its page number (low byte, high
// byte), then $02; the rest of the page is $FF. A write to offset 16 or above
// of a page therefore meets a ROM byte of $FF on the bus-conflict boards.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "frame/rom.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/nes_machine.h"
#include "nes/nes_mapper.h"

namespace nes_test {

inline void FillPages(std::vector<uint8_t>& out, uint32_t kb) {
  for (uint32_t k = 0; k < kb; k++) {
    size_t at = out.size();
    out.resize(at + 1024, 0xFF);
    out[at] = static_cast<uint8_t>(k);
    out[at + 1] = static_cast<uint8_t>(k >> 8);
    out[at + 2] = 0x02;
  }
}

// The image data behind the header: prgKB of PRG, then chrKB of CHR.
inline std::vector<uint8_t> ImageData(uint32_t prgKB, uint32_t chrKB) {
  std::vector<uint8_t> data;
  FillPages(data, prgKB);
  FillPages(data, chrKB);
  return data;
}

inline std::vector<uint8_t> INESHeaderBytes(uint8_t prg16, uint8_t chr8, uint8_t b6, uint8_t b7,
                                            uint8_t b9 = 0) {
  std::vector<uint8_t> h = {'N', 'E', 'S', 0x1A, prg16, chr8, b6, b7, 0, b9, 0, 0, 0, 0, 0, 0};
  return h;
}

// What the frame's loader does before it calls an NES loader: an empty
// machine, the data in the arena behind the header, battery RAM cleared.
inline void PrepareLoad(const std::vector<uint8_t>& data, uint32_t headerBytes = 16) {
  GamePak_Dismantle();
  Bus_ResetHandlers();
  Rom_ResetArena();
  SRAM_Reset();
  std::memset(RomArena, 0, 0x100000);
  if (!data.empty()) std::memcpy(RomArena + headerBytes, data.data(), data.size());
  CartImage.Data = RomArena + headerBytes;
  ImageSize = static_cast<int32_t>(data.size());
  Rom_TakeBlock(static_cast<uint32_t>(data.size() + headerBytes));
  std::memset(SRAMBuffer, 0, kSRAMBufferSize);
  RAMFile.Enabled = false;
}

// Loads an iNES image built from a header and sizes; true when accepted.
inline bool LoadINES(uint8_t prg16, uint8_t chr8, uint8_t b6, uint8_t b7) {
  std::vector<uint8_t> h = INESHeaderBytes(prg16, chr8, b6, b7);
  std::memcpy(INESHeader.Bytes, h.data(), 16);
  PrepareLoad(ImageData(prg16 * 16u, chr8 * 8u));
  return NES_LoadINES();
}

// A NINA header with the given loader fields.
inline void SetNINA(uint8_t cls38, uint8_t code15, uint8_t sub14, uint8_t sizes39,
                    uint8_t vram37, uint8_t ram40 = 0) {
  std::memset(NINAHeader.Bytes, 0, sizeof(NINAHeader.Bytes));
  NINAHeader.Bytes[14] = sub14;
  NINAHeader.Bytes[15] = code15;
  NINAHeader.Bytes[37] = vram37;
  NINAHeader.Bytes[38] = cls38;
  NINAHeader.Bytes[39] = sizes39;
  NINAHeader.Bytes[40] = ram40;
}

inline uint32_t NINASizeKB(uint32_t code) { return code ? 1u << code : 0; }

inline bool LoadNINA(uint8_t cls38, uint8_t code15, uint8_t sub14, uint8_t sizes39,
                     uint8_t vram37, uint8_t ram40 = 0) {
  SetNINA(cls38, code15, sub14, sizes39, vram37, ram40);
  PrepareLoad(ImageData(NINASizeKB(sizes39 & 15), NINASizeKB(sizes39 >> 4)), 56);
  return NES_LoadNINA();
}

// One CPU cycle as the bus event runs it: the board's cycle hook sees the
// cycle's kind before the access.
inline uint8_t CpuRead(uint16_t address) {
  BusCycle = 0x41;
  AddressBus = address;
  NESCPUCycleHook();
  ReadHandlers[address >> 8](address);
  return DataBus;
}

inline void CpuWrite(uint16_t address, uint8_t value) {
  BusCycle = 0x41;  // the instruction's operand fetch
  NESCPUCycleHook();
  BusCycle = 0x40;
  AddressBus = address;
  NESCPUCycleHook();
  DataBus = value;
  WriteHandlers[address >> 8](address);
}

// The 1 KB page number of PRG seen at a CPU address (1 KB aligned).
inline uint32_t PrgPage(uint16_t address) {
  uint8_t lo = CpuRead(address);
  uint8_t hi = CpuRead(address + 1);
  return lo | (hi << 8);
}

// The 16 KB and 8 KB bank numbers seen at a CPU address.
inline uint32_t Prg16(uint16_t address) { return PrgPage(address) / 16; }
inline uint32_t Prg8(uint16_t address) { return PrgPage(address) / 8; }

// The 1 KB CHR page seen at a PPU address, through the slot routines.
inline uint32_t ChrPage(uint16_t address) {
  return NES_PPURead(address) | (NES_PPURead(address + 1) << 8);
}

// The nametable arrangement as four letters: A and B the console's pages,
// C and D the four-screen memory, ? anything else.
inline std::string Arrangement() {
  NESNametableA[0x155] = 'A';
  NESNametableB[0x155] = 'B';
  NESFourScreenRAM[0x155] = 'C';
  NESFourScreenRAM[0x555] = 'D';
  std::string s;
  for (uint32_t q = 0; q < 4; q++) {
    uint8_t c = NES_PPURead(0x2155 + q * 0x400);
    s += (c >= 'A' && c <= 'D') ? static_cast<char>(c) : '?';
  }
  return s;
}

}  // namespace nes_test
