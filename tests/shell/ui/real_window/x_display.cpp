#include "tests/shell/ui/real_window/x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/testroms.h"

namespace real_window {

namespace {

pid_t xvfbPid = 0, managerPid = 0;
QMargins managerFrame;
std::string managerHome;

// Starts "Xvfb -displayfd" once; true when the server is up and serving the
// display number it reported.
bool TryStartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // The server writes its display number and a newline once it is ready.
  std::string reply;
  char c;
  while (reply.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') reply += c;
  close(fds[0]);
  bool numeric = !reply.empty() && reply.find_first_not_of("0123456789") == std::string::npos;
  std::string socket = "/tmp/.X11-unix/X" + reply;
  bool up = numeric && waitpid(pid, nullptr, WNOHANG) == 0 && access(socket.c_str(), F_OK) == 0;
  if (!up) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  xvfbPid = pid;
  setenv("DISPLAY", (":" + reply).c_str(), 1);
  return true;
}

// Several servers starting at once (parallel test runs) can race for a
// display number; try a few times before giving up.
bool StartXvfb() {
  for (int attempt = 0; attempt < 5; attempt++) {
    if (TryStartXvfb()) return true;
    usleep(200000);
  }
  return false;
}

// openbox without session management, reading no configuration of the
// user's: its home and configuration folder are an empty folder of its own,
// so it runs on the system's defaults.
void StartWindowManager() {
  char folder[] = "/tmp/morvane-wm-XXXXXX";
  if (!mkdtemp(folder)) return;
  managerHome = folder;
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    setenv("HOME", managerHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", managerHome.c_str(), 1);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  managerPid = pid;
}

}  // namespace

bool StartDisplay() {
  if (StartXvfb()) {
    StartWindowManager();
    return true;
  }
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

void WaitForWindowManager() {
  // A window manager frames a window it manages: its frame is larger than
  // the window. A window shown before it was up may stay unframed, so a
  // new one is shown each time. One this process started and that ended
  // (not installed, or it failed) frames nothing.
  const bool started = managerPid > 0;
  QElapsedTimer waited;
  waited.start();
  while (!HaveWindowManager() && waited.elapsed() < 15000) {
    if (started && waitpid(managerPid, nullptr, WNOHANG) == managerPid) {
      managerPid = 0;
      break;
    }
    QWidget probe;
    probe.resize(200, 100);
    probe.show();
    for (int i = 0; i < 10 && probe.frameGeometry() == probe.geometry(); i++) QTest::qWait(50);
    const QRect frame = probe.frameGeometry(), client = probe.geometry();
    managerFrame = QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                            frame.bottom() - client.bottom());
  }
}

bool HaveWindowManager() { return !managerFrame.isNull(); }

QMargins WindowManagerFrame() { return managerFrame; }

bool WindowManagerRequired() { return testing_support::RequiredByEnvironment("MORVANE_REQUIRE_WINDOW_MANAGER"); }

void StopDisplay() {
  for (pid_t* pid : {&managerPid, &xvfbPid}) {
    if (*pid <= 0) continue;
    kill(*pid, SIGTERM);
    waitpid(*pid, nullptr, 0);
    *pid = 0;
  }
  if (!managerHome.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(managerHome, ec);
  }
}

}  // namespace real_window
