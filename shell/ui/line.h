// TLine: a one-pixel separator line drawn in its pen colour.
#pragma once

#include <QColor>
#include <QWidget>

class TLine : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor Colour READ Colour WRITE SetColour)

 public:
  explicit TLine(QWidget* owner = nullptr);

  QColor Colour() const { return pen_; }
  // Repaints only when the colour changes.
  void SetColour(const QColor& colour);

 protected:
  // Shrinks the control to one pixel high, then draws along its top row
  // from x = 0 up to, not including, the right edge's last pixel.
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor pen_;
};
