// The Super Wildcard's parallel-port protocol: bytes with a full handshake
// each, framed commands (three sync bytes, a command block, an XOR
// checksum seeded with $81), memory writes with their own checksum, and
// TWildCopyThread, which sends the prepared blocks, the battery RAM and the
// header.
//
// Every wait on the copier has a limit: 524,288 status reads, and one
// second. A wait that runs out fails the byte, the command and the
// transfer ("The copier does not answer (block n).").
#pragma once

#include <chrono>
#include <cstdint>

#include "shell/transfer.h"

// Port base of the current port (the dialog sets it for LPT1-LPT4).
extern uint16_t PortBase;
// Running XOR of every byte sent or received since it was last set.
extern uint8_t PortChecksum;

constexpr uint32_t kPortWaitReads = 0x80000;
constexpr std::chrono::milliseconds kPortWaitTime{1000};
constexpr uint8_t kCopierChecksumSeed = 0x81;

// Reads the status until its bit 7 is 1 (ready) or 0 (busy); status gets
// the last value read. False when the wait ran out.
bool Port_WaitReady(uint8_t* status = nullptr);
bool Port_WaitBusy(uint8_t* status = nullptr);
// Inverts the control register's bit 0 (STROBE).
void Port_ToggleStrobe();
bool Port_SendByte(uint8_t value);
// A byte from the copier, a nibble per strobe edge (status bits 3-6).
bool Port_ReceiveByte(uint8_t& value);
// 524,288 strobe edges in a row, which wake the copier up.
void Port_WakeUp();

// $D5 $AA $96, then command, address and length (little-endian) and their
// checksum.
bool Copier_SendCommand(uint8_t command, uint16_t address, uint16_t length);
// Command 0 and length bytes of data (0: 65,536) with their checksum.
bool Copier_WriteMemory(uint16_t address, const uint8_t* data, uint16_t length);
bool Copier_WriteByte(uint16_t address, uint8_t value);
// Command 6 with the address bytes 1 and the header's mode byte: sent when
// Run is pressed after a finished transfer.
bool Copier_SendStart();

// The copier side of the transfer: the port is open and PortBase set.
class TWildCopyThread : public TTransferThread {
 public:
  explicit TWildCopyThread(TTransferListener listener) : TTransferThread(listener) {}

 protected:
  void Execute() override;

 private:
  bool SendBlock(int32_t counter);
  bool Finish(int32_t counter);
};
