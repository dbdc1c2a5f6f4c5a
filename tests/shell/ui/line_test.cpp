/*
 * Checks TLine, a widget that collapses to one pixel high and draws its colour along its top row,
 * and checks that setting an unchanged colour schedules no repaint. CountingLine counts the paint
 * events that reach the widget, so the second test can see whether SetColour caused one.
 */
#include "shell/ui/line.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace {

class CountingLine : public TLine {
 public:
  int Paints = 0;

 protected:
  // The count goes up before the base class paints, so every paint event that reaches the widget
  // is counted.
  void paintEvent(QPaintEvent* event) override {
    Paints++;
    TLine::paintEvent(event);
  }
};

}  // namespace

TEST(LineTest, ShrinksToOnePixelAndDrawsAlongTheTopRow) {
  QWidget form;
  form.resize(200, 100);
  auto* line = new CountingLine;
  line->setParent(&form);
  line->setGeometry(10, 10, 100, 20);
  EXPECT_EQ(line->Colour(), QColor(Qt::black));
  line->SetColour(QColor(0x80, 0x10, 0x20));
  form.show();
  QImage shot = form.grab().toImage();  // paints the line
  EXPECT_EQ(line->height(), 1);
  EXPECT_EQ(line->width(), 100);
  // The line starts at x 10 and is 100 wide, so columns 10 to 108 carry the colour and column 109,
  // the end point, does not.
  EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0x801020u);
  EXPECT_EQ(shot.pixel(108, 10) & 0xFFFFFF, 0x801020u);
  EXPECT_NE(shot.pixel(109, 10) & 0xFFFFFF, 0x801020u) << "the end point is not drawn";
  EXPECT_NE(shot.pixel(50, 11) & 0xFFFFFF, 0x801020u);
}

TEST(LineTest, SettingTheSameColourDoesNotRepaint) {
  CountingLine line;
  line.resize(50, 1);
  line.show();
  QApplication::processEvents();
  const int before = line.Paints;
  line.SetColour(Qt::black);
  QApplication::processEvents();
  EXPECT_EQ(line.Paints, before);
  line.SetColour(Qt::red);
  QApplication::processEvents();
  EXPECT_GT(line.Paints, before);
  EXPECT_EQ(line.Colour(), QColor(Qt::red));
}
