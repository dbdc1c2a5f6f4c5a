#include "shell/ui/notice.h"

#include <QApplication>
#include <QScreen>
#include <algorithm>

namespace {

constexpr int kGap = 8;  // between the window's frame and the notice's

}  // namespace

QPoint Notice_Place(const QRect& window, const QSize& notice, const QRect& screen) {
  // A corner that keeps the notice on the screen along one axis.
  auto onScreenX = [&](int x) { return std::max(screen.left(), std::min(x, screen.right() + 1 - notice.width())); };
  auto onScreenY = [&](int y) { return std::max(screen.top(), std::min(y, screen.bottom() + 1 - notice.height())); };
  struct TSide {
    int Room, Need;  // free pixels beyond the gap, and the notice's extent there
    QPoint At;
  };
  const TSide sides[] = {
      {screen.right() - window.right() - kGap, notice.width(), {window.right() + 1 + kGap, onScreenY(window.top())}},
      {window.left() - kGap - screen.left(), notice.width(), {window.left() - kGap - notice.width(), onScreenY(window.top())}},
      {screen.bottom() - window.bottom() - kGap, notice.height(), {onScreenX(window.left()), window.bottom() + 1 + kGap}},
      {window.top() - kGap - screen.top(), notice.height(), {onScreenX(window.left()), window.top() - kGap - notice.height()}},
  };
  const TSide* best = &sides[0];
  for (const TSide& side : sides) {
    if (side.Room >= side.Need) return side.At;
    // The larger share of the notice that the side has room for.
    if (int64_t{side.Room} * best->Need > int64_t{best->Room} * side.Need) best = &side;
  }
  return {onScreenX(best->At.x()), onScreenY(best->At.y())};
}

QMessageBox* Notice_Show(QWidget* window, const char* objectName, QMessageBox::Icon icon, const QString& caption,
                         const QString& text) {
  QWidget* top = window->window();
  auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, top);
  box->setObjectName(objectName);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  // The keys keep reaching the window while the notice is open. Where the
  // platform activates a new window all the same, the window takes the
  // activation back (it is active, or about to become so at start-up).
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  const QRect screen = top->screen()->availableGeometry();
  // Placed before it shows, so that it never appears over the picture (a
  // dialog that was not moved is centred on its parent); placed again once
  // its own size is settled.
  box->move(Notice_Place(top->frameGeometry(), box->sizeHint(), screen));
  QWidget* active = QApplication::activeWindow();
  box->show();
  box->move(Notice_Place(top->frameGeometry(), box->frameGeometry().size(), screen));
  if (top->isVisible() && (active == top || active == nullptr)) top->activateWindow();
  return box;
}
