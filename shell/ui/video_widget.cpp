/*
 * Connects TVideoWidget to the Qt-free video layer. Video_Init records the widget in outputWidget
 * and installs kWidgetOutput, whose three hooks repaint it, schedule a paint or re-wrap the frame
 * through that pointer. A resize passes the client size to the video layer and refits the output
 * rectangle, and paintEvent draws the SourceRect part of frame_ scaled into that rectangle, with
 * black bars around it. Video_Done detaches the hooks only while they are the installed output.
 */
#include "shell/ui/video_widget.h"

#include <QPainter>
#include <QResizeEvent>

#include "shell/video.h"

namespace {
// Null before Video_Init and after Video_Done; every hook checks it, so hook calls outside that
// span do nothing.
TVideoWidget* outputWidget = nullptr;

void WidgetPresent() {
  // Painted at once, so the picture follows the frame loop's pacing.
  if (outputWidget && outputWidget->isVisible()) outputWidget->repaint();
}
void WidgetClear() {
  if (outputWidget) outputWidget->update();
}
void WidgetFrameResized() {
  // frame_ holds the back bitmap's pointer, width and height, so after a size change the old wrap
  // would read with stale dimensions.
  if (outputWidget) outputWidget->WrapFrame();
}
const TVideoOutput kWidgetOutput = {WidgetPresent, WidgetClear, WidgetFrameResized};
}  // namespace

TVideoWidget::TVideoWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("VideoWidget");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setMouseTracking(true);
  // Wrapped at once so paintEvent has a valid image before the first frame-size change.
  WrapFrame();
}

TVideoWidget::~TVideoWidget() {
  // Only the registered widget detaches the output; destroying any other widget leaves it in
  // place.
  if (outputWidget == this) Video_Done();
}

void TVideoWidget::WrapFrame() {
  frame_ = QImage(reinterpret_cast<const uchar*>(VideoBackBitmap), FrameWidth, FrameHeight,
                  FrameWidth * 4, QImage::Format_RGB32);
}

void TVideoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect target(OutputLeft, OutputTop, OutputWidth, OutputHeight);
  // An empty rectangle (minimised or zero-size window) paints the whole widget black and still
  // counts as a painted frame.
  if (OutputWidth <= 0 || OutputHeight <= 0) {
    painter.fillRect(rect(), Qt::black);
    framesPainted_++;
    return;
  }
  // Black bars around the picture (no region arithmetic: nothing is
  // allocated per frame); the picture covers the rest.
  const int w = width(), h = height();
  // Example: an 800x480 window and a 480x320 frame at aspect 1 fit to 720x480 at left 40, so only
  // the left bar (0-40) and the right bar (760-800) are filled.
  const int right = OutputLeft + OutputWidth, bottom = OutputTop + OutputHeight;
  if (OutputTop > 0) painter.fillRect(0, 0, w, OutputTop, Qt::black);
  if (bottom < h) painter.fillRect(0, bottom, w, h - bottom, Qt::black);
  if (OutputLeft > 0) painter.fillRect(0, OutputTop, OutputLeft, OutputHeight, Qt::black);
  if (right < w) painter.fillRect(right, OutputTop, w - right, OutputHeight, Qt::black);

  painter.drawImage(target, frame_,
                    QRect(SourceRect.Left, SourceRect.Top, SourceRect.Right - SourceRect.Left,
                          SourceRect.Bottom - SourceRect.Top));
  framesPainted_++;
}

void TVideoWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The window size is stored first because Video_FitRectangle reads it.
  Video_SetWindowSize(width(), height());
  Video_FitRectangle();
}

bool Video_Init(TVideoWidget* widget) {
  if (!widget) return false;
  outputWidget = widget;
  Video_AttachOutput(&kWidgetOutput);
  return true;
}

void Video_Done() {
  if (Video_Output() == &kWidgetOutput) Video_AttachOutput(nullptr);
  outputWidget = nullptr;
}
