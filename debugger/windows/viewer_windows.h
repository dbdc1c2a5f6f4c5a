// The viewer and tool windows: one window class drawn by a row of the viewer
// table (caption, client size, settings slot, the machine it belongs to, and
// the routine that draws its picture or gives its lines). A graphics viewer
// draws into its own 32-bit image only while it is visible; the list tools
// fill their lists when shown. The program creates them all at start-up,
// hidden, each at the place in its settings slot; shown, a window whose
// place no screen shows comes onto the nearest screen. Only a window shown
// in the run stores its place back when destroyed; the others leave their
// slots as they were read.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/image.h"

class QListWidget;
class QPushButton;
class QScrollBar;

struct TViewerRow {
  const char* Name;     // object name ("frmNES_CHR")
  const char* Caption;  // window title
  int32_t Width, Height;
  int32_t Slot;          // settings slot of its place
  TSystemCode System;    // the machine it shows; sysNone: a tool of every machine
  void (*Draw)(uint32_t* pixels);        // nullptr: nothing to draw
  std::vector<std::string> (*Lines)();   // a list tool's lines, filled on show
  bool (*Line)(std::string& line);       // a one-line tool's line at a refresh (false: unchanged)
  bool OnTop;                            // stays on top
};

class TfrmViewer : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmViewer(const TViewerRow& row, QWidget* parent = nullptr);
  ~TfrmViewer() override;

  const TViewerRow& Row() const { return row_; }
  // Redraws the picture while the window is visible; nothing while hidden.
  void Refresh();
  const QImage& Image() const { return image_; }
  QListWidget* List() const { return list_; }
  // How often the picture was drawn.
  uint32_t Draws() const { return draws_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  const TViewerRow& row_;
  QImage image_;
  QListWidget* list_ = nullptr;
  uint32_t draws_ = 0;
  bool shown_ = false;  // shown in this run: it stores its place
};

// The logic analyzer: the viewer window of its row with "Start" and the
// scroll bar below the picture and the readout following the pointer.
class TfrmLOGIC : public TfrmViewer {
  Q_OBJECT

 public:
  explicit TfrmLOGIC(const TViewerRow& row, QWidget* parent = nullptr);

  QPushButton* btnStart;
  QScrollBar* sbrSamples;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
};

// The window of a row: the logic analyzer's own class for its row, the
// viewer window for the others.
std::unique_ptr<TfrmViewer> Viewer_Create(const TViewerRow& row);

// The table of viewer and tool windows, in creation order.
std::span<const TViewerRow> Viewer_Table();
// The created windows, in creation order (their constructor lists them).
std::span<TfrmViewer* const> Viewer_Windows();
// Whether a window belongs in the loaded machine's Viewers menu.
bool Viewer_ShownFor(const TViewerRow& row, TSystemCode system);
// Refreshes the visible windows once (the frame loop calls it per frame).
void Viewer_RefreshVisible();
