// The texts a window shows only in part, measured with the font metrics of
// each widget against the room it gives its text: labels, fields, buttons,
// drop-down lists, list lines and grid cells that are visible in the
// window, and grids whose columns are wider than their view. Each finding
// is one "object name: text" line; a window that shows every text whole
// gives an empty text. Shared by Morvane's and Super Brovel's widget tests.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTextLayout>
#include <string>
#include <vector>

namespace ui_test {

inline int TextWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

inline QString Named(const QWidget* w, const QString& text) {
  return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()) + ": " + text;
}

// The width the view's delegate needs for an item: its text in its font,
// the margins, and a check box where the item has one.
inline int ItemWidth(const QAbstractItemView* view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view->viewport());
  option.font = view->font();
  option.fontMetrics = QFontMetrics(option.font);
  return view->itemDelegate()->sizeHint(option, index).width();
}

// Whether the cell lays its text out on one line, as the view's style does:
// the column less its grid line and the text margins on either side, word
// wrap as the grid sets it.
inline bool FitsOnOneLine(const QTableWidget* grid, const QString& text, int column) {
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  QTextLayout layout(text, grid->font());
  QTextOption option;
  option.setWrapMode(grid->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  const int gridLine = grid->showGrid() ? 1 : 0;
  line.setLineWidth(grid->columnWidth(column) - gridLine - 2 * margin);
  const bool whole = line.textLength() >= text.size() && line.naturalTextWidth() <= line.width();
  layout.endLayout();
  return whole;
}

inline void CheckGrid(const QTableWidget* grid, QStringList& out) {
  int total = 0;
  for (int c = 0; c < grid->columnCount(); c++) {
    if (grid->isColumnHidden(c)) continue;
    total += grid->columnWidth(c);
    for (int r = 0; r < grid->rowCount(); r++) {
      const QTableWidgetItem* item = grid->item(r, c);
      if (!item || item->text().isEmpty()) continue;
      if (ItemWidth(grid, grid->model()->index(r, c)) > grid->columnWidth(c) || !FitsOnOneLine(grid, item->text(), c))
        out << Named(grid, item->text());
    }
  }
  if (total > grid->viewport()->width())
    out << Named(grid, QString("columns %1 wide in a view of %2").arg(total).arg(grid->viewport()->width()));
}

inline void CheckList(const QListWidget* list, QStringList& out) {
  for (int r = 0; r < list->count(); r++)
    if (ItemWidth(list, list->model()->index(r, 0)) > list->viewport()->width()) out << Named(list, list->item(r)->text());
}

// A field's size hint is the room for 17 "x" plus what the field keeps
// around its text (frame, margins); the rest of its width is the text's.
inline void CheckLineEdit(const QLineEdit* edit, QStringList& out) {
  if (edit->text().isEmpty()) return;
  const int around = edit->sizeHint().width() - 17 * TextWidth(edit->font(), "x");
  if (TextWidth(edit->font(), edit->text()) > edit->width() - around) out << Named(edit, edit->text());
}

inline void CheckComboBox(const QComboBox* box, QStringList& out) {
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.rect = box->rect();
  option.editable = box->isEditable();
  option.frame = box->hasFrame();
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  for (int i = 0; i < box->count(); i++)
    if (TextWidth(box->font(), box->itemText(i)) > field.width()) out << Named(box, box->itemText(i));
}

inline void CheckButton(const QAbstractButton* button, QStringList& out) {
  if (button->text().isEmpty()) return;
  QString text = button->text();
  text.remove('&');
  if (qobject_cast<const QPushButton*>(button)) {
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    if (TextWidth(button->font(), text) + 2 * margin > button->width()) out << Named(button, text);
  } else if (button->sizeHint().width() > button->width()) {
    // A check box or radio button: its box, the spacing and the text.
    out << Named(button, text);
  }
}

inline void CheckLabel(const QLabel* label, QStringList& out) {
  if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText) return;
  QString text = label->text();
  if (label->buddy()) text.remove('&');
  int room = label->contentsRect().width() - 2 * label->margin();
  if (label->indent() > 0) room -= label->indent();
  if (TextWidth(label->font(), text) > room) out << Named(label, text);
}

// Every text of root and its children that are visible in it, cut short,
// one finding a line; empty when every text shows whole.
inline std::string ClippedTexts(const QWidget* root) {
  QStringList out;
  std::vector<const QWidget*> widgets{root};
  for (const QWidget* w : root->findChildren<QWidget*>()) widgets.push_back(w);
  for (const QWidget* w : widgets) {
    if (w != root && !w->isVisibleTo(root)) continue;
    if (const auto* grid = qobject_cast<const QTableWidget*>(w)) CheckGrid(grid, out);
    else if (const auto* list = qobject_cast<const QListWidget*>(w)) CheckList(list, out);
    else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) CheckLineEdit(edit, out);
    else if (const auto* box = qobject_cast<const QComboBox*>(w)) CheckComboBox(box, out);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) CheckButton(button, out);
    else if (const auto* label = qobject_cast<const QLabel*>(w)) CheckLabel(label, out);
  }
  return out.join('\n').toStdString();
}

}  // namespace ui_test
