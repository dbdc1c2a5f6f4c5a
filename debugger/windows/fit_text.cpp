#include "debugger/windows/fit_text.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>

void Fit_GridColumns(QTableWidget* grid) {
  // Each cell as wide as the grid's delegate draws it: the text in its
  // font with the margins around it, and the grid line.
  QStyleOptionViewItem option;
  option.initFrom(grid->viewport());
  option.font = grid->font();
  option.fontMetrics = QFontMetrics(option.font);
  const QAbstractItemModel* model = grid->model();
  // A cell draws inside the grid line that closes it on the right.
  const int gridLine = grid->showGrid() ? 1 : 0;
  int total = 2 * grid->frameWidth();
  for (int c = 0; c < grid->columnCount(); c++) {
    if (grid->isColumnHidden(c)) continue;
    int width = grid->columnWidth(c);
    for (int r = 0; r < grid->rowCount(); r++) {
      const QTableWidgetItem* item = grid->item(r, c);
      if (item && !item->text().isEmpty())
        width = std::max(width, grid->itemDelegate()->sizeHint(option, model->index(r, c)).width() + gridLine);
    }
    if (width != grid->columnWidth(c)) grid->setColumnWidth(c, width);
    total += width;
  }
  if (!grid->verticalHeader()->isHidden()) total += grid->verticalHeader()->sizeHint().width();
  if (grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) total += grid->verticalScrollBar()->sizeHint().width();
  grid->setMinimumWidth(total);
}

void Fit_GridRows(QTableWidget* grid) {
  int total = 2 * grid->frameWidth();
  for (int r = 0; r < grid->rowCount(); r++)
    if (!grid->isRowHidden(r)) total += grid->rowHeight(r);
  if (!grid->horizontalHeader()->isHidden()) total += grid->horizontalHeader()->sizeHint().height();
  grid->setMinimumHeight(total);
}

void Fit_Field(QLineEdit* field) {
  QStyleOptionFrame option;
  option.initFrom(field);
  option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QMargins margins = field->textMargins();
  // The field keeps two pixels free on each side of its text.
  const int text = QFontMetrics(field->font()).horizontalAdvance(field->text()) + 4 + margins.left() + margins.right();
  const QSize size = field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, field->height()), field);
  field->setMinimumWidth(size.width());
}

namespace {

// The point nearest at where a frame of this size lies whole in the area
// (its top left corner when the area is smaller).
QPoint Within(const QRect& area, const QPoint& at, const QSize& size) {
  return {std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
          std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()))};
}

// The gap between two rectangles along one axis (0 where they overlap).
int64_t Gap(int firstLow, int firstHigh, int secondLow, int secondHigh) {
  return std::max<int64_t>({0, int64_t{secondLow} - firstHigh, int64_t{firstLow} - secondHigh});
}

// The screens' available areas now.
std::vector<QRect> Screens() {
  std::vector<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  return screens;
}

// Every part of the title bar on some screen.
bool TitleBarOnScreens(const QRect& titleBar, const std::vector<QRect>& screens) {
  QRegion outside(titleBar);
  for (const QRect& screen : screens) outside -= screen;
  return outside.isEmpty();
}

// Where a window with this frame and client area goes: kept on a screen
// by its title bar, or whole on the screen it is on.
using TPlacement = QPoint (*)(QWidget* window, const QRect& frame, const QRect& client);

QPoint ByTitleBar(QWidget* window, const QRect& frame, const QRect& client) {
  const int styleHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  return Fit_PlaceOnScreens(frame, Fit_TitleBar(frame, client, styleHeight), Screens());
}

QPoint WholeOnItsScreen(QWidget* window, const QRect& frame, const QRect&) {
  return Within(window->screen()->availableGeometry(), frame.topLeft(), frame.size());
}

// Moves the window's frame to where placement puts a frame of the size
// drawn now at the place asked for.
void Place(QWidget* window, const QPoint& asked, TPlacement placement) {
  const QRect drawn = window->frameGeometry();
  const QRect frame(asked, drawn.size());
  const QPoint at = placement(window, frame, window->geometry().translated(asked - drawn.topLeft()));
  if (at != drawn.topLeft()) window->move(at);
}

// A window being shown has no frame yet: a window manager puts one around
// it, title bar and all, before the window is first exposed. Placed before
// then, by a frame that is not there, the window would go by its client
// area, the title bar above it. So placement waits for that exposure, and
// then puts the frame where it was asked to be when the window was shown:
// the window manager may have taken that place for the client area's (Qt
// does for a window whose layout sizes it as it is shown).
class TPlaceWhenExposed : public QObject {
 public:
  TPlaceWhenExposed(QWidget* window, TPlacement placement)
      : QObject(window), window_(window), placement_(placement), asked_(window->pos()) {
    window->windowHandle()->installEventFilter(this);
  }
  bool Places(TPlacement placement) const { return placement_ == placement; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      Place(window_, asked_, placement_);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* window_;
  TPlacement placement_;
  QPoint asked_;
};

// Places the window at its first exposure (at once when it has no native
// window), once however often it is asked before then.
void PlaceWhenExposed(QWidget* window, TPlacement placement) {
  if (!window->windowHandle()) {
    Place(window, window->pos(), placement);
    return;
  }
  for (const QObject* child : window->children()) {
    const auto* waiting = dynamic_cast<const TPlaceWhenExposed*>(child);
    if (waiting && waiting->Places(placement)) return;
  }
  new TPlaceWhenExposed(window, placement);
}

}  // namespace

void Fit_MoveOnScreen(QWidget* window, const QPoint& at) {
  window->move(Within(window->screen()->availableGeometry(), at, window->frameGeometry().size()));
  // Moved while being shown: the frame is known only once it is exposed.
  if (window->windowHandle() && !window->windowHandle()->isExposed()) PlaceWhenExposed(window, WholeOnItsScreen);
}

QRect Fit_TitleBar(const QRect& frame, const QRect& client, int styleHeight) {
  const int border = std::max(0, client.left() - frame.left());
  const int top = std::min(frame.top() + border, client.top());
  if (top < client.top()) return QRect(QPoint(client.left(), top), QPoint(client.right(), client.top() - 1));
  return QRect(client.topLeft(), QSize(client.width(), std::max(1, styleHeight)));
}

QPoint Fit_PlaceOnScreens(const QRect& frame, const QRect& titleBar, const std::vector<QRect>& screens) {
  if (TitleBarOnScreens(titleBar, screens)) return frame.topLeft();
  const QRect* nearest = nullptr;
  int64_t nearestDistance = 0, nearestShown = 0;
  for (const QRect& screen : screens) {
    const int64_t dx = Gap(titleBar.left(), titleBar.right(), screen.left(), screen.right());
    const int64_t dy = Gap(titleBar.top(), titleBar.bottom(), screen.top(), screen.bottom());
    const int64_t distance = dx * dx + dy * dy;
    const QRect shown = titleBar.intersected(screen);
    const int64_t shownArea = int64_t{shown.width()} * shown.height();
    if (!nearest || distance < nearestDistance || (distance == nearestDistance && shownArea > nearestShown)) {
      nearest = &screen;
      nearestDistance = distance;
      nearestShown = shownArea;
    }
  }
  return nearest ? Within(*nearest, frame.topLeft(), frame.size()) : frame.topLeft();
}

void Fit_KeepOnAScreen(QWidget* window) { PlaceWhenExposed(window, ByTitleBar); }
