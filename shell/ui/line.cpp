/*
 * Paints a one-pixel-high line in pen_, black until SetColour changes it; paintEvent also forces
 * the widget's height back to one pixel.
 */
#include "shell/ui/line.h"

#include <QPainter>

TLine::TLine(QWidget* owner) : QWidget(owner), pen_(Qt::black) {}

void TLine::SetColour(const QColor& colour) {
  if (colour == pen_) return;
  pen_ = colour;
  update();
}

void TLine::paintEvent(QPaintEvent*) {
  if (height() != 1) resize(width(), 1);
  if (width() < 2) return;  // the end point itself is not drawn
  QPainter painter(this);
  painter.setPen(pen_);
  painter.drawLine(0, 0, width() - 2, 0);
}
