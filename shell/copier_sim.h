// A simulated Super Wildcard on the far side of the port interface, for the
// tests and the transfer benchmark (the programs never install it). It
// answers the handshake, takes the data byte at every strobe edge, follows
// the framing, checks both checksums and records what the commands write:
// ROM blocks through the page window, battery-RAM pages, the header, the
// half selection and the block count of command 6.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/parport.h"

struct TCopierSim {
  // ---- how it behaves (kept by CopierSim_Reset) ----
  bool Answers = true;     // false: the status never shows ready
  uint32_t BusyReads = 1;  // status reads that show busy after each strobe edge
  bool KeepWire = true;    // record every byte latched in Wire
  // Called on the transfer thread once a ROM block has arrived whole.
  void (*OnBlockWritten)(uint32_t block) = nullptr;

  // ---- what it saw ----
  std::vector<uint8_t> Wire;     // bytes latched, in order
  uint64_t Ignored = 0;          // bytes outside a frame
  uint32_t Frames = 0;           // frames whose checksums were right
  uint32_t ChecksumErrors = 0;   // frames or data with a wrong checksum
  uint32_t UnknownWrites = 0;    // memory writes to an address it does not know
  std::vector<uint8_t> ROM;      // 8 MB of copier ROM memory
  std::vector<uint8_t> RAM;      // 32 KB of battery RAM
  std::vector<uint8_t> Header;   // the 512 bytes written at $0400
  bool HeaderWritten = false;
  uint32_t BlocksWritten = 0;    // ROM blocks received
  uint32_t RAMPagesWritten = 0;
  std::vector<uint8_t> HalfWrites;         // values written to $C010, in order
  std::vector<uint8_t> RAMEnableWrites;    // values written to $E00D
  std::vector<uint32_t> BlockOrder;        // ROM block numbers in the order they came
  std::vector<uint32_t> Starts;            // command 6: its four bytes after the command, little-endian
  uint16_t Page = 0;                       // the page of the last command 5
  uint8_t Half = 0;

  // Register accesses, each one ioctl on ppdev.
  uint64_t StatusReads = 0, ControlReads = 0, ControlWrites = 0, DataWrites = 0;
};

extern TCopierSim CopierSim;

// Clears what it saw (the behaviour settings stay) and makes it the port's
// backend; CopierSim_Remove puts ppdev back.
void CopierSim_Install();
void CopierSim_Remove();
void CopierSim_Reset();
