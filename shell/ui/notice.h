// A notice: a message the program gives and goes on (no sound device). It
// asks nothing, holds up nothing and leaves the keyboard to the window it
// belongs to, and it stands beside that window, so that it covers none of
// the picture. Morvane and Super Brovel show theirs this way.
#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Where the top-left corner of a notice of the given size goes beside the
// window's frame on the screen's free area: right of the window, else left,
// below or above it, on the first side with room, level with the window's
// top (or left) edge as far as the screen allows. Where no side has room,
// the side with the most, moved onto the screen.
QPoint Notice_Place(const QRect& window, const QSize& notice, const QRect& screen);

// Shows the notice beside window (once the window is up, so call it from the
// event loop); it closes with its button and deletes itself.
QMessageBox* Notice_Show(QWidget* window, const char* objectName, QMessageBox::Icon icon, const QString& caption,
                         const QString& text);
