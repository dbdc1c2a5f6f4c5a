#include "shell/ui/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

#include "platform/host.h"

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[3];
int wakeFds[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;
QPointer<QWidget> target;
int requests = 0;

// Only async-signal-safe work here: one byte into the pipe.
void OnSignal(int) {
  int saved = errno;
  char byte = 1;
  ssize_t ignored = write(wakeFds[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void CloseEverything() {
  char buffer[64];
  while (read(wakeFds[0], buffer, sizeof(buffer)) > 0) {
  }
  requests++;
  // Menus and modal boxes run their own event loops; end them so the
  // window's shut-down is not held up behind them.
  for (int guard = 0; guard < 32; guard++) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
  for (int guard = 0; guard < 32; guard++) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    if (QApplication::activeModalWidget() == modal) modal->hide();
  }
  // Nobody is there to answer a message box any more: what the shut-down
  // reports (a battery file that could not be written) goes to standard
  // error, beside the log line it already has.
  Host_SetMessageBoxProc(nullptr);
  if (target) target->close();
}
}  // namespace

bool QuitSignals_Install(QWidget* mainWindow) {
  QuitSignals_Remove();
  if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakeFds[0] = wakeFds[1] = -1;
    return false;
  }
  target = mainWindow;
  notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, [] { CloseEverything(); });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool ok = true;
  for (int i = 0; i < 3; i++)
    if (sigaction(kSignals[i], &action, &previous[i]) != 0) ok = false;
  return ok;
}

void QuitSignals_SetTarget(QWidget* mainWindow) { target = mainWindow; }

void QuitSignals_Remove() {
  if (!notifier) return;
  for (int i = 0; i < 3; i++) sigaction(kSignals[i], &previous[i], nullptr);
  delete notifier;
  notifier = nullptr;
  close(wakeFds[0]);
  close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
  target = nullptr;
}

int QuitSignals_Count() { return requests; }
