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

// Placement sees a screen as the part of it windows may take (its
// available area: without panels), and a window's title bar as the strip
// along the top of its frame, from the top edge down to the client area
// and never less than the style's title bar height (before the window
// manager has framed the window, or on a platform that draws no title bar,
// that strip is thin or none, yet the window must still be left something
// to take hold of). A title bar is on the screens when every part of it is
// on some screen, so one that spans two screens side by side counts.
// Where a window with this frame goes among the screens: where it is when
// its title bar (its top titleHeight rows) is on them; else as near as keeps
// the window whole on the nearest screen (the one nearest its title bar;
// of those the title bar reaches, the one showing most of it).
QPoint Fit_PlaceOnScreens(const QRect& frame, int titleHeight, const std::vector<QRect>& screens);
// A window put at a stored place: kept there when its title bar is on the
// current screens, else moved onto the nearest one (Fit_PlaceOnScreens).
// Every window that restores a stored place calls it once its frame is
// known, when it is shown.
void Fit_KeepOnAScreen(QWidget* window);
