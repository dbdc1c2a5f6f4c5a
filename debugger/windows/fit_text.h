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
// screen it is on (for a window being shown, measured again once it is
// exposed in the frame a window manager put around it).
void Fit_MoveOnScreen(QWidget* window, const QPoint& at);

// Placement sees a screen as the part of it windows may take (its
// available area: without panels), and a window's title bar as the window
// manager draws it: the strip of the frame above the client area, between
// the frame's borders. The borders are taken to be as wide all round as
// the frame is left of the client area. Where no title bar is drawn (no
// window manager, or a platform that draws frames without one) the window
// must still be left something to take hold of: the style's title bar
// height along the top of the client area. A title bar is on the screens
// when every part of it is on some screen, so one that spans two screens
// side by side counts.
QRect Fit_TitleBar(const QRect& frame, const QRect& client, int styleHeight);
// Where a window with this frame and title bar goes among the screens
// (its frame's top left corner): where it is when its title bar is on
// them; else as near as keeps the whole frame on the nearest screen (the
// one nearest its title bar; of those the title bar reaches, the one
// showing most of it).
QPoint Fit_PlaceOnScreens(const QRect& frame, const QRect& titleBar, const std::vector<QRect>& screens);
// A window put at a stored place: kept there when its title bar is on the
// current screens, else moved onto the nearest one (Fit_PlaceOnScreens).
// Every window that restores a stored place calls it when it is shown; the
// check itself waits until the window is first exposed, when a window
// manager has put its frame around it, so that the frame measured is the
// one drawn.
void Fit_KeepOnAScreen(QWidget* window);
