/*
 * Routes the host layer's message boxes to the toolkit. QtMessageBox_Install registers the one
 * function here with Host_SetMessageBoxProc. Each call maps the host icon and button set to the
 * toolkit's, runs a modal box and maps the pressed button back to a host answer.
 */
#include "shell/ui/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "shell/frameloop.h"

namespace {

THostAnswer QtMessageBox(const std::string& text, const std::string& caption, THostIcon icon,
                         THostButtons buttons) {
  // The sound stops while the box waits, and picks up in step afterwards.
  Main_ClearSoundAndResync();
  QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
  switch (icon) {
    case HOST_ICON_INFORMATION: qtIcon = QMessageBox::Information; break;
    case HOST_ICON_WARNING: qtIcon = QMessageBox::Warning; break;
    case HOST_ICON_ERROR: qtIcon = QMessageBox::Critical; break;
    case HOST_ICON_QUESTION: qtIcon = QMessageBox::Question; break;
    // Any other host icon keeps NoIcon.
    default: break;
  }
  QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
  if (buttons == HOST_BUTTONS_YESNO) qtButtons = QMessageBox::Yes | QMessageBox::No;
  if (buttons == HOST_BUTTONS_OKCANCEL) qtButtons = QMessageBox::Ok | QMessageBox::Cancel;
  // The parent is whatever window is active, so the box has no parent when none is.
  QMessageBox box(qtIcon, QString::fromStdString(caption), QString::fromStdString(text), qtButtons,
                  QApplication::activeWindow());
  switch (box.exec()) {
    case QMessageBox::Yes: return HOST_ANSWER_YES;
    case QMessageBox::No: return HOST_ANSWER_NO;
    case QMessageBox::Cancel: return HOST_ANSWER_CANCEL;
    // Any other result, Ok included, reads as No for a Yes/No box and as OK for every other box.
    default: return buttons == HOST_BUTTONS_YESNO ? HOST_ANSWER_NO : HOST_ANSWER_OK;
  }
}

}  // namespace

void QtMessageBox_Install() { Host_SetMessageBoxProc(QtMessageBox); }
