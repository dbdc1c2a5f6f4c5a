/*
 * Drives a parallel-port copier one handshaken byte at a time: wait for status ready, put the byte
 * on the data lines, flip STROBE, wait for ready again. Every byte sent or received is XORed into
 * PortChecksum. Commands and memory writes reseed that checksum after their preamble, so each
 * trailing checksum byte covers only its own block. TWildCopyThread::Execute wakes the copier and
 * sends each prepared block through SendBlock. It then runs Finish to send the count, the battery
 * RAM and the header, and reports progress, failure or abort to its listener.
 */
#include "shell/copier_port.h"

#include <atomic>

#include "frame/sram.h"
#include "platform/parport.h"
#include "sfc/copier.h"

uint16_t PortBase = 0x378;
uint8_t PortChecksum = 0;

namespace {

// Copier memory the transfer writes.
constexpr uint16_t kROMWindow = 0x8000;
constexpr uint16_t kRAMWindow = 0x2000;
constexpr uint16_t kHeaderAddress = 0x0400;
constexpr uint16_t kHalfSelect = 0xC010;
constexpr uint16_t kRAMEnable = 0xE00D;
constexpr uint16_t kPageSize = 0x2000;

// A few instructions between two status reads.
inline void ShortPause() {
  for (int i = 0; i < 4; i++) std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Most waits end at the first read or soon after, so the clock is read only
// once a wait has lasted 1024 reads, and then every 1024 reads.
bool WaitFor(bool ready, uint8_t* status) {
  std::chrono::steady_clock::time_point start;
  uint8_t value = 0;
  // With 524,288 reads, the clock is read at reads 1024, 2048 and so on, and the first of these
  // starts the timer. A wait therefore ends when its reads run out, or once more than
  // kPortWaitTime has passed since read 1024, whichever comes first.
  for (uint32_t reads = 1; reads <= kPortWaitReads; reads++) {
    value = Port_In(PortBase + PORT_STATUS);
    if (((value & 0x80) != 0) == ready) {
      if (status) *status = value;
      return true;
    }
    ShortPause();
    if ((reads & 1023) != 0) continue;
    const auto now = std::chrono::steady_clock::now();
    if (reads == 1024)
      start = now;
    else if (now - start > kPortWaitTime)
      break;
  }
  // On a timeout the caller still gets the last status seen.
  if (status) *status = value;
  return false;
}

}  // namespace

bool Port_WaitReady(uint8_t* status) { return WaitFor(true, status); }

bool Port_WaitBusy(uint8_t* status) { return WaitFor(false, status); }

void Port_ToggleStrobe() {
  uint8_t control = Port_In(PortBase + PORT_CONTROL);
  Port_Out(PortBase + PORT_CONTROL, control ^ 0x01);
}

bool Port_SendByte(uint8_t value) {
  // The byte enters the checksum before any wait, so a send that fails has still changed
  // PortChecksum.
  PortChecksum ^= value;
  if (!Port_WaitReady()) return false;
  Port_Out(PortBase + PORT_DATA, value);
  Port_ToggleStrobe();
  return Port_WaitReady();
}

bool Port_ReceiveByte(uint8_t& value) {
  uint8_t status = 0;
  if (!Port_WaitBusy(&status)) return false;
  // Each edge yields a nibble from status bits 3-6, first the low and then the high one. Statuses
  // $50 then $28 give low $A, high $50 and the value $5A.
  uint8_t low = static_cast<uint8_t>((status & 0x78) >> 3);
  Port_ToggleStrobe();
  if (!Port_WaitBusy(&status)) return false;
  uint8_t high = static_cast<uint8_t>((status & 0x78) << 1);
  Port_ToggleStrobe();
  value = low | high;
  PortChecksum ^= value;
  return true;
}

void Port_WakeUp() {
  for (uint32_t i = 0; i < kPortWaitReads; i++) Port_ToggleStrobe();
}

bool Copier_SendCommand(uint8_t command, uint16_t address, uint16_t length) {
  // Address $C010 with length 1 becomes {command, $10, $C0, $01, $00}.
  const uint8_t block[5] = {command, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                            static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  for (uint8_t sync : {0xD5, 0xAA, 0x96})
    if (!Port_SendByte(sync)) return false;
  // Reseeded after the sync bytes, so the final checksum covers only the five-byte block.
  PortChecksum = kCopierChecksumSeed;
  for (uint8_t b : block)
    if (!Port_SendByte(b)) return false;
  return Port_SendByte(PortChecksum);
}

bool Copier_WriteMemory(uint16_t address, const uint8_t* data, uint16_t length) {
  if (!Copier_SendCommand(0, address, length)) return false;
  // Copier_SendCommand leaves its own running checksum behind, so the data checksum is seeded
  // again here.
  PortChecksum = kCopierChecksumSeed;
  // A length of 0 stands for 65,536 bytes, and data must then hold that many.
  const uint32_t count = length == 0 ? 0x10000 : length;
  for (uint32_t i = 0; i < count; i++)
    if (!Port_SendByte(data[i])) return false;
  return Port_SendByte(PortChecksum);
}

bool Copier_WriteByte(uint16_t address, uint8_t value) { return Copier_WriteMemory(address, &value, 1); }

bool Copier_SendStart() { return Copier_SendCommand(6, static_cast<uint16_t>(1 | (SWCHeader[2] << 8)), 0); }

// ---- the transfer ----

// The 4 MB half in use, the page of the block, then the block through the
// 8 KB page window.
bool TWildCopyThread::SendBlock(int32_t counter) {
  // counter >> 9 selects the half: blocks 0-511 give 0 and blocks 512-1023 give 1. Command 5 then
  // ORs $200 into the block number, so block 513 is page $201.
  return Copier_WriteByte(kHalfSelect, static_cast<uint8_t>(counter >> 9)) &&
         Copier_SendCommand(5, static_cast<uint16_t>(counter | 0x200), 0) &&
         Copier_WriteMemory(kROMWindow, BlockList[counter], kPageSize);
}

// The block count, the battery RAM when the image has some and it was asked
// for, and the header.
bool TWildCopyThread::Finish(int32_t counter) {
  // For 600 blocks ($258), command 6 gets the address ($25800 + 5) truncated to $5805 and the
  // length $0002.
  if (!Copier_SendCommand(5, 0, 0) ||
      !Copier_SendCommand(6, static_cast<uint16_t>((counter << 8) + 5), static_cast<uint16_t>(counter >> 8)))
    return false;
  // Battery RAM goes only when bits 2-3 of header byte 2 are not both set and TransferBackupRAM is
  // on. After $E00D is written with 0, the four 8 KB pages $100-$103 are sent through the RAM
  // window.
  if ((SWCHeader[2] & 0x0C) != 0x0C && TransferBackupRAM) {
    if (!Copier_WriteByte(kRAMEnable, 0)) return false;
    for (uint16_t p = 0; p < 4; p++)
      if (!Copier_SendCommand(5, static_cast<uint16_t>(0x100 + p), 0) ||
          !Copier_WriteMemory(kRAMWindow, Transfer_BatteryData() + p * kPageSize, kPageSize))
        return false;
  }
  if (!Copier_SendCommand(5, 0, 0)) return false;
  if (counter > 512 && !Copier_WriteByte(kHalfSelect, 2)) return false;
  return Copier_WriteMemory(kHeaderAddress, SWCHeader, kCopierHeaderSize);
}

void TWildCopyThread::Execute() {
  Port_WakeUp();
  int32_t counter = 0;
  // TransferAbort is checked before each block, so an abort stops between blocks, skips Finish and
  // reports aborted with the number of blocks sent.
  while (counter < BlockCount && !TransferAbort) {
    if (!SendBlock(counter)) {
      // A failure reports the index of the failing block, and progress reports the count sent so
      // far.
      Report(TRANSFER_NO_ANSWER, counter);
      return;
    }
    counter++;
    Report(TRANSFER_PROGRESS, counter);
  }
  if (!TransferAbort && !Finish(counter)) {
    Report(TRANSFER_NO_ANSWER, counter);
    return;
  }
  Report(TransferAbort ? TRANSFER_ABORTED : TRANSFER_DONE, counter);
}
