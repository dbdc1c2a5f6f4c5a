/*
 * Simulates the copier behind the port backend. SimWrite latches the data register, and on each
 * change of control bit 0 it hands that byte to Take and arms the busy reads. Take runs a
 * three-state machine: it hunts for the $D5 $AA $96 sync, gathers five command bytes and their
 * checksum, and for command 0 gathers a data block and its checksum. RunCommand and StoreWrite
 * turn accepted frames into changes of the public CopierSim record, which tests read afterwards.
 * CopierSim_Reset rebuilds that record and the wire state but keeps the behaviour settings.
 */
#include "shell/copier_sim.h"

#include <cstring>

TCopierSim CopierSim;

namespace {

enum TSimState : uint8_t { SIM_HUNT, SIM_COMMAND, SIM_DATA };

struct TSimWire {
  uint8_t Data = 0;
  uint8_t Control = 0;
  // Status reads still to answer busy after the last strobe edge.
  uint32_t BusyLeft = 0;
  TSimState State = SIM_HUNT;
  uint32_t Hunted = 0;  // bytes since the last frame
  uint32_t Sync = 0;    // the last three bytes
  uint8_t Command[5] = {};
  uint32_t Have = 0;
  uint8_t Sum = 0;
  uint32_t Length = 0;
  uint16_t Address = 0;
  std::vector<uint8_t> Buffer;
};

TSimWire Wire;

void StoreWrite(uint16_t address, const std::vector<uint8_t>& data) {
  TCopierSim& s = CopierSim;
  // A ROM block needs exactly 8 KB at $8000 with a page in $200-$3FF. Half 1 with page $205 gives
  // block 517, stored at 517 × 8 KB.
  if (address == 0x8000 && data.size() == 0x2000 && s.Page >= 0x200 && s.Page <= 0x3FF) {
    uint32_t block = (s.Half & 1u) * 512 + (s.Page - 0x200u);
    std::memcpy(s.ROM.data() + block * 0x2000, data.data(), 0x2000);
    s.BlocksWritten++;
    s.BlockOrder.push_back(block);
    if (s.OnBlockWritten) s.OnBlockWritten(block);
  } else if (address == 0x2000 && data.size() == 0x2000 && s.Page >= 0x100 && s.Page <= 0x103) {
    std::memcpy(s.RAM.data() + (s.Page - 0x100u) * 0x2000, data.data(), 0x2000);
    s.RAMPagesWritten++;
  } else if (address == 0x0400 && data.size() == 512) {
    std::memcpy(s.Header.data(), data.data(), 512);
    s.HeaderWritten = true;
  } else if (address == 0xC010 && data.size() == 1) {
    s.HalfWrites.push_back(data[0]);
    s.Half = data[0];
  } else if (address == 0xE00D && data.size() == 1) {
    s.RAMEnableWrites.push_back(data[0]);
  } else {
    // Any other address or size, such as a header shorter than 512 bytes, only counts as unknown.
    s.UnknownWrites++;
  }
}

void RunCommand() {
  TCopierSim& s = CopierSim;
  const uint8_t* c = Wire.Command;
  uint16_t address = static_cast<uint16_t>(c[1] | (c[2] << 8));
  uint16_t length = static_cast<uint16_t>(c[3] | (c[4] << 8));
  s.Frames++;
  // Each command returns to hunting except command 0, which switches to SIM_DATA below.
  Wire.State = SIM_HUNT;
  switch (c[0]) {
    case 0:
      Wire.State = SIM_DATA;
      Wire.Address = address;
      Wire.Length = length == 0 ? 0x10000 : length;
      Wire.Buffer.clear();
      Wire.Sum = 0x81;
      break;
    case 5:
      s.Page = address;
      break;
    case 6:
      // Address $5805 with length $0002 is stored as $00025805.
      s.Starts.push_back(static_cast<uint32_t>(c[1] | (c[2] << 8) | (c[3] << 16) | (c[4] << 24)));
      break;
    default:
      s.UnknownWrites++;
      break;
  }
}

// One byte taken at a strobe edge.
void Take(uint8_t b) {
  TCopierSim& s = CopierSim;
  if (s.KeepWire) s.Wire.push_back(b);
  switch (Wire.State) {
    case SIM_HUNT:
      Wire.Hunted++;
      // Only the last three bytes are kept. Port_WakeUp's edges land here too and add to Ignored
      // unless they happen to form the sync.
      Wire.Sync = ((Wire.Sync << 8) | b) & 0xFFFFFF;
      if (Wire.Sync == 0xD5AA96) {
        s.Ignored += Wire.Hunted - 3;
        Wire.Hunted = 0;
        Wire.Sync = 0;
        Wire.State = SIM_COMMAND;
        Wire.Have = 0;
        Wire.Sum = 0x81;
      }
      break;
    case SIM_COMMAND:
      if (Wire.Have < 5) {
        Wire.Command[Wire.Have++] = b;
        Wire.Sum ^= b;
        break;
      }
      // The sixth byte is the checksum. A mismatch drops the frame without running it, so Frames
      // counts only good frames.
      if (b != Wire.Sum) {
        s.ChecksumErrors++;
        Wire.State = SIM_HUNT;
        break;
      }
      RunCommand();
      break;
    case SIM_DATA:
      // Once Length bytes are in, the next byte is the checksum, and the wire returns to hunting
      // whether or not the block is stored.
      if (Wire.Buffer.size() < Wire.Length) {
        Wire.Buffer.push_back(b);
        Wire.Sum ^= b;
        break;
      }
      Wire.State = SIM_HUNT;
      if (b != Wire.Sum) {
        s.ChecksumErrors++;
        break;
      }
      StoreWrite(Wire.Address, Wire.Buffer);
      break;
  }
}

bool SimOpen(int32_t, std::string&) { return true; }
void SimClose() {}

uint8_t SimRead(uint8_t reg) {
  TCopierSim& s = CopierSim;
  if (reg == PORT_CONTROL) {
    s.ControlReads++;
    return Wire.Control;
  }
  if (reg != PORT_STATUS) return Wire.Data;
  s.StatusReads++;
  // A silent copier never shows ready, so the port's ready waits run out.
  if (!s.Answers) return 0x00;
  if (Wire.BusyLeft > 0) {
    Wire.BusyLeft--;
    return 0x00;
  }
  return 0x80;
}

void SimWrite(uint8_t reg, uint8_t value) {
  TCopierSim& s = CopierSim;
  if (reg == PORT_DATA) {
    s.DataWrites++;
    Wire.Data = value;
    return;
  }
  if (reg != PORT_CONTROL) return;
  s.ControlWrites++;
  // Both rising and falling edges take a byte, because Port_ToggleStrobe flips bit 0 once per
  // byte.
  bool edge = ((Wire.Control ^ value) & 0x01) != 0;
  Wire.Control = value;
  if (!edge) return;
  Wire.BusyLeft = s.BusyReads;
  Take(Wire.Data);
}

constexpr TPortBackend kSimBackend = {SimOpen, SimClose, SimRead, SimWrite};

}  // namespace

void CopierSim_Reset() {
  // Moving a fresh record in clears every counter and buffer at once; only the four behaviour
  // fields carry over.
  TCopierSim fresh;
  fresh.Answers = CopierSim.Answers;
  fresh.BusyReads = CopierSim.BusyReads;
  fresh.KeepWire = CopierSim.KeepWire;
  fresh.OnBlockWritten = CopierSim.OnBlockWritten;
  fresh.ROM.assign(8 * 1024 * 1024, 0);
  fresh.RAM.assign(32 * 1024, 0);
  fresh.Header.assign(512, 0);
  CopierSim = std::move(fresh);
  Wire = TSimWire();
  // 64 KB is the largest data block, so a block arriving never reallocates.
  Wire.Buffer.reserve(0x10000);
}

void CopierSim_Install() {
  CopierSim_Reset();
  Port_SetBackend(&kSimBackend);
}

void CopierSim_Remove() { Port_SetBackend(nullptr); }
