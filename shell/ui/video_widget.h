// The main window's picture: paints the last finished frame (VideoBackBitmap,
// wrapped by a QImage without copying) scaled into the output rectangle, on
// black. Its size is the main window's client area.
#pragma once

#include <QImage>
#include <QWidget>

class TVideoWidget : public QWidget {
  Q_OBJECT
 public:
  explicit TVideoWidget(QWidget* parent = nullptr);
  ~TVideoWidget() override;

  // Re-wraps the back bitmap after a frame-size change (no pixel copy).
  void WrapFrame();
  // Number of frames painted so far (for tests and measurements).
  uint64_t FramesPainted() const { return framesPainted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage frame_;
  uint64_t framesPainted_ = 0;
};

// Creates the video output for the widget: installs its output hooks. True
// on success; the main window reports "Unable to initialize video object"
// otherwise.
bool Video_Init(TVideoWidget* widget);
// Removes the output hooks.
void Video_Done();
