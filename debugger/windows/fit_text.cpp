#include "debugger/windows/fit_text.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <algorithm>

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

void Fit_MoveOnScreen(QWidget* window, const QPoint& at) {
  const QRect screen = window->screen()->availableGeometry();
  const QSize size = window->frameGeometry().size();
  window->move(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())),
               std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
}
