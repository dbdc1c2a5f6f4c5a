#include "shell/ui/console_window.h"

#include <QAction>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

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
