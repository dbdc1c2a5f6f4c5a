// Sizing controls to the texts they show, so that no text is cut: grid
// columns as wide as their widest text with the grid as wide as its
// columns, every row of a grid in view, and a field as wide as its text.
// The window's layout then grows the window where a control needs more
// room. Used by the debugger's windows and by Super Brovel's.
#pragma once

class QLineEdit;
class QPoint;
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
