/*
 * Reaches the parallel port's registers through a replaceable backend, ppdev by default, which
 * checks /dev/parportN and then opens and claims it. Port_Open checks the index, closes any open
 * port and asks the backend. IsOpen gates every later register access and Port_Close, so a
 * backend's Close and register routines run only after its Open succeeded. Port_SetBackend closes
 * the port before swapping, so a backend never gets calls for a port another backend opened.
 */
#include "platform/parport.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_file.h"

namespace {

// Names are appended to this directly, so it must end with '/'.
std::string DeviceFolder = "/dev/";
// -1 means no claimed descriptor; PpdevClose returns at once on it.
int Device = -1;

// ---- ppdev ----

// A device is opened only when it is there, this user's permission bits
// allow reading and writing it (as for files, whoever the user is), and it
// is a character device; then it is claimed for this program.
bool PpdevOpen(int32_t index, std::string& error) {
  const std::string path = Port_DeviceName(index);
  struct stat st;
  // All three checks come before open: a missing device gives the ENOENT text, then the permission
  // bits, then the device kind.
  if (stat(path.c_str(), &st) != 0) {
    error = Port_OpenErrorText(index, errno);
    return false;
  }
  if (!Host_BitsAllowReadWrite(path)) {
    error = Port_OpenErrorText(index, EACCES);
    return false;
  }
  if (!S_ISCHR(st.st_mode)) {
    error = Port_OpenErrorText(index, ENOTTY);
    return false;
  }
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = Port_OpenErrorText(index, errno);
    return false;
  }
  // A failed claim closes the descriptor, and Device is set only after a successful claim.
  if (ioctl(fd, PPCLAIM) != 0) {
    error = Port_OpenErrorText(index, errno);
    close(fd);
    return false;
  }
  Device = fd;
  return true;
}

void PpdevClose() {
  if (Device < 0) return;
  (void)ioctl(Device, PPRELEASE);
  close(Device);
  Device = -1;
}

// One ioctl per register access. A failed read gives 0: a status without
// the ready bit, so the transfer's wait limit ends it.
uint8_t PpdevRead(uint8_t reg) {
  unsigned char value = 0;
  // Any register other than status or control reads the data register.
  unsigned long request = reg == PORT_STATUS ? PPRSTATUS : reg == PORT_CONTROL ? PPRCONTROL : PPRDATA;
  if (ioctl(Device, request, &value) != 0) return 0;
  return value;
}

void PpdevWrite(uint8_t reg, uint8_t value) {
  unsigned char v = value;
  // A write to the status register is dropped.
  if (reg == PORT_DATA) (void)ioctl(Device, PPWDATA, &v);
  if (reg == PORT_CONTROL) (void)ioctl(Device, PPWCONTROL, &v);
}

constexpr TPortBackend kPpdev = {PpdevOpen, PpdevClose, PpdevRead, PpdevWrite};

const TPortBackend* Backend = &kPpdev;
bool IsOpen = false;

}  // namespace

// With the default folder, index 0 gives "/dev/parport0".
std::string Port_DeviceName(int32_t index) { return DeviceFolder + "parport" + std::to_string(index); }

void Port_SetDeviceFolder(const std::string& folder) { DeviceFolder = folder; }

std::string Port_OpenErrorText(int32_t index, int error) {
  // LPT numbers count from 1: index 2 gives "LPT3".
  const std::string lpt = "LPT" + std::to_string(index + 1);
  const std::string device = Port_DeviceName(index);
  switch (error) {
    case ENOENT:
      return "There is no parallel port " + lpt + ": " + device +
             " does not exist (the ppdev module may not be loaded).";
    case ENXIO:
    case ENODEV:
      return "There is no parallel port " + lpt + " behind " + device + ".";
    case EACCES:
    case EPERM:
      return "The parallel port " + lpt + " may not be used: " + device +
             " does not let this user read and write it (its group, usually lp, does).";
    case ENOTTY:
      return device + " is not a parallel port device.";
    case EBUSY:
      return "The parallel port " + lpt + " (" + device + ") is in use by another program.";
    default:
      return "The parallel port " + lpt + " (" + device + ") could not be opened: " +
             std::strerror(error) + ".";
  }
}

bool Port_Open(int32_t index, std::string& error) {
  Port_Close();
  error.clear();
  // An out-of-range index gets its own message, e.g. index 4 gives "There is no parallel port
  // LPT5.".
  if (index < 0 || index > 3) {
    error = "There is no parallel port LPT" + std::to_string(index + 1) + ".";
    return false;
  }
  IsOpen = Backend->Open(index, error);
  return IsOpen;
}

void Port_Close() {
  if (IsOpen) Backend->Close();
  IsOpen = false;
}

bool Port_IsOpen() { return IsOpen; }

// Only the low two bits select the register: address 0x379 reads register 1, the status.
uint8_t Port_In(uint16_t address) { return IsOpen ? Backend->Read(address & 3) : 0; }

void Port_Out(uint16_t address, uint8_t value) {
  if (IsOpen) Backend->Write(address & 3, value);
}

const TPortBackend* Port_SetBackend(const TPortBackend* backend) {
  Port_Close();
  const TPortBackend* old = Backend;
  Backend = backend ? backend : &kPpdev;
  // ppdev is reported as nullptr, so passing the returned value back restores whatever backend was
  // there before.
  return old == &kPpdev ? nullptr : old;
}
