// Where a notice stands: beside its window on the first side of the screen
// with room, never over the window while any side has room.
#include "shell/ui/notice.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellNotice, PlacedBesideTheWindowWhereTheScreenHasRoom) {
  const QRect screen(0, 0, 1024, 768);
  const QSize notice(300, 100);
  struct {
    const char* Case;
    QRect Screen, Window;
    QPoint At;
  } rows[] = {
      {"right of it", screen, {0, 0, 640, 500}, {648, 0}},
      {"right, just room", {1024, 0, 1024, 768}, {1100, 50, 640, 480}, {1748, 50}},
      {"left of it", screen, {700, 100, 316, 240}, {392, 100}},
      {"below it", screen, {0, 0, 1000, 500}, {0, 508}},
      {"above it", screen, {10, 300, 1000, 468}, {10, 192}},
      {"right, kept on the screen at the bottom", screen, {0, 700, 600, 60}, {608, 668}},
      {"no room: the side with the most, on the screen", screen, {0, 0, 1024, 768}, {724, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    const QPoint at = Notice_Place(row.Window, notice, row.Screen);
    EXPECT_EQ(at, row.At);
    EXPECT_TRUE(row.Screen.contains(QRect(at, notice)));
  }
}

}  // namespace
