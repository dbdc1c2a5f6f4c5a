// The parallel port: the three registers of a PC printer port (data at
// base + 0, written; status at base + 1, read; control at base + 2, read and
// written). On Linux they are reached through ppdev: LPT1-LPT4 are
// /dev/parport0-3, claimed while a transfer uses them. Another backend can
// stand in for the hardware (the simulated copier of the tests and the
// benchmark).
#pragma once

#include <cstdint>
#include <string>

enum : uint8_t {
  PORT_DATA = 0,
  PORT_STATUS = 1,
  PORT_CONTROL = 2,
};

// What stands behind the port. Read and Write take the register (PORT_*).
struct TPortBackend {
  // Opens and claims port index (0-3 for LPT1-LPT4); false with a message
  // for the user in error.
  bool (*Open)(int32_t index, std::string& error);
  void (*Close)();
  uint8_t (*Read)(uint8_t reg);
  void (*Write)(uint8_t reg, uint8_t value);
};

// Opens port index (0-3) through the current backend; a port already open
// is closed first. The message says what is wrong: no such device, a device
// this user may not use, something that is not a parallel port, or a port
// another program holds.
bool Port_Open(int32_t index, std::string& error);
void Port_Close();
bool Port_IsOpen();
// Register access by port address (base + register; every base the
// transfer uses has its low two bits clear). Nothing happens while no port
// is open; reads then give 0.
uint8_t Port_In(uint16_t address);
void Port_Out(uint16_t address, uint8_t value);

// Replaces the backend (nullptr: ppdev) and returns the previous one; the
// open port is closed first.
const TPortBackend* Port_SetBackend(const TPortBackend* backend);
// The device of port index: the device folder + "parport" + index.
std::string Port_DeviceName(int32_t index);
// The folder of the ppdev devices, "/dev/" unless a test points it
// elsewhere (with a trailing '/').
void Port_SetDeviceFolder(const std::string& folder);
// The message for a port that could not be opened with errno error.
std::string Port_OpenErrorText(int32_t index, int error);
