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

// The title bar of a frame: its top rows (at least one, at most all).
QRect TitleBar(const QRect& frame, int titleHeight) {
  return {frame.topLeft(), QSize(frame.width(), std::clamp(titleHeight, 1, std::max(1, frame.height())))};
}

// The screens' available areas now.
std::vector<QRect> Screens() {
  std::vector<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  return screens;
}

// The title bar's height: as drawn, at least the style's.
int TitleBarHeight(const QWidget* window) {
  const int drawn = window->geometry().top() - window->frameGeometry().top();
  return std::max(drawn, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
}

// Every part of the title bar on some screen.
bool TitleBarOnScreens(const QRect& frame, int titleHeight, const std::vector<QRect>& screens) {
  QRegion outside(TitleBar(frame, titleHeight));
  for (const QRect& screen : screens) outside -= screen;
  return outside.isEmpty();
}

}  // namespace

void Fit_MoveOnScreen(QWidget* window, const QPoint& at) {
  window->move(Within(window->screen()->availableGeometry(), at, window->frameGeometry().size()));
}

QPoint Fit_PlaceOnScreens(const QRect& frame, int titleHeight, const std::vector<QRect>& screens) {
  if (TitleBarOnScreens(frame, titleHeight, screens)) return frame.topLeft();
  const QRect bar = TitleBar(frame, titleHeight);
  const QRect* nearest = nullptr;
  int64_t nearestDistance = 0, nearestShown = 0;
  for (const QRect& screen : screens) {
    const int64_t dx = Gap(bar.left(), bar.right(), screen.left(), screen.right());
    const int64_t dy = Gap(bar.top(), bar.bottom(), screen.top(), screen.bottom());
    const int64_t distance = dx * dx + dy * dy;
    const QRect shown = bar.intersected(screen);
    const int64_t shownArea = int64_t{shown.width()} * shown.height();
    if (!nearest || distance < nearestDistance || (distance == nearestDistance && shownArea > nearestShown)) {
      nearest = &screen;
      nearestDistance = distance;
      nearestShown = shownArea;
    }
  }
  return nearest ? Within(*nearest, frame.topLeft(), frame.size()) : frame.topLeft();
}

void Fit_KeepOnAScreen(QWidget* window) {
  // The frame's place is pos(): while a window is being shown the frame
  // can already be known but not yet put around the stored place, and
  // frameGeometry() then still places it around the client area there.
  const QRect frame(window->pos(), window->frameGeometry().size());
  const QPoint at = Fit_PlaceOnScreens(frame, TitleBarHeight(window), Screens());
  if (at != frame.topLeft()) window->move(at);
}
