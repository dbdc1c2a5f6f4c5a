#include "shell/ui/console_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "frame/console.h"
#include "shell/settings.h"

namespace {

// Paints the terminal bitmap 1:1. A paint request brings the bitmap up to
// date first when the text changed since the last redraw.
class ConsoleScreen : public QWidget {
 public:
  explicit ConsoleScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("Screen");
    setFixedSize(kConsoleWidth, kConsoleHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    Console_Redraw();
    QImage image(reinterpret_cast<const uchar*>(ConsoleBitmap), kConsoleWidth, kConsoleHeight,
                 kConsoleWidth * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(0, 0, image);
  }
};

}  // namespace

TfrmConsole::TfrmConsole(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmConsole");
  setWindowTitle("Terminal");
  Screen = new ConsoleScreen(this);
  setCentralWidget(Screen);
  // Black behind the text only: the menu bar keeps the usual colours.
  QPalette pal = Screen->palette();
  pal.setColor(QPalette::Window, Qt::black);
  Screen->setPalette(pal);
  Screen->setAutoFillBackground(true);

  mnuFile = menuBar()->addMenu("File");
  mnuFile->setObjectName("mnuFile");
  Exit1 = mnuFile->addAction("Exit");
  Exit1->setObjectName("Exit1");
  connect(Exit1, &QAction::triggered, this, &TfrmConsole::Exit1Click);

  layout()->setSizeConstraint(QLayout::SetFixedSize);  // a single, fixed border
  FormCreate();
}

TfrmConsole::~TfrmConsole() { FormDestroy(); }

void TfrmConsole::FormCreate() {
  TWindowSlot& slot = SettingsRecord.Slot[SLOT_CONSOLE];
  slot.Width = kConsoleWidth;
  slot.Height = kConsoleHeight;
  move(slot.Left, slot.Top);
  placed_ = slot.Left != 0 || slot.Top != 0;
}

void TfrmConsole::FormDestroy() {
  TWindowSlot& slot = SettingsRecord.Slot[SLOT_CONSOLE];
  slot.Left = x();
  slot.Top = y();
}

void TfrmConsole::Update() {
  if (Console_Redraw()) Screen->update();
}

void TfrmConsole::Exit1Click() { close(); }

void TfrmConsole::PlaceBeside(const QWidget* mainWindow, const QWidget* mainMenuBar) {
  ensurePolished();
  adjustSize();
  // Until this window has been shown its frame is unknown: the main
  // window's frame stands in for it.
  QSize frame = frameGeometry().size();
  if (frame == size()) frame += mainWindow->frameGeometry().size() - mainWindow->size();
  QRect bar;
  if (mainMenuBar && mainMenuBar->isVisible())
    bar = QRect(mainMenuBar->mapToGlobal(QPoint(0, 0)), mainMenuBar->size());
  auto onAScreen = [](const QRect& r) {
    QScreen* screen = QGuiApplication::screenAt(r.topLeft());
    return screen && screen->availableGeometry().contains(r);
  };

  if (placed_ && onAScreen(QRect(pos(), frame)) && !QRect(pos(), frame).intersects(bar)) return;
  placed_ = true;

  QScreen* screen = mainWindow->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect main = mainWindow->frameGeometry();
  const QPoint beside[3] = {{main.right() + 1, main.top()},
                            {main.left(), main.bottom() + 1},
                            {main.left() - frame.width(), main.top()}};
  for (const QPoint& p : beside) {
    QRect r(p, frame);
    if (area.contains(r) && !r.intersects(bar)) {
      move(p);
      return;
    }
  }
  // No room beside it: over the main window's picture, inside the screen as
  // far as its size allows, but never over the menu bar.
  int x = std::max(area.left(), std::min(main.left(), area.right() + 1 - frame.width()));
  int y = bar.isNull() ? area.top() : std::max(area.top(), bar.bottom() + 1);
  move(x, y);
}
