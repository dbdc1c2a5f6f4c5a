// Sizing controls to the texts they show, so that no text is cut: grid
// columns as wide as their widest text with the grid as wide as its
// columns, every row of a grid in view, and a field as wide as its text.
// The window's layout then grows the window where a control needs more
// room. Used by the debugger's windows and by Super Brovel's.
#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

class QLineEdit;
class QTableWidget;
class QWidget;

// Widens each column to its widest cell text (a column never narrows, so
// a grid whose texts change does not jump) and keeps the grid at least as
// wide as its columns, its frame, its row heads and the vertical scroll bar
// where it may show one.
void Fit_GridColumns(QTableWidget* grid);
// Keeps the grid at least as tall as all its rows, its frame and its
// column heads.
void Fit_GridRows(QTableWidget* grid);
// Keeps the field at least as wide as its text.
void Fit_Field(QLineEdit* field);
// Moves a window to at, or as near it as keeps the whole window on the
// screen it is on.
void Fit_MoveOnScreen(QWidget* window, const QPoint& at);

// A screen as placement sees it: its whole area and the part windows may
// take (without panels).
struct TFitScreen {
  QRect Area, Available;
};
// Where a window with this frame goes among the screens: where it is when
// any screen shows some of it; else as near as keeps it whole on the
// available part of the nearest screen.
QPoint Fit_PlaceOnScreens(const QRect& frame, const std::vector<TFitScreen>& screens);
// A window put at a stored place: kept there when a current screen shows
// it, else moved onto the nearest screen (Fit_PlaceOnScreens).
void Fit_KeepOnAScreen(QWidget* window);
