// The interrupt-vector window (TfrmInterrupts): the twelve 65816 vectors
// of bank 0, each item showing where its vector points, with a check box
// that sets or removes an execution breakpoint on that handler at once.
// Vectors that share a handler always show the same state.
#pragma once

#include <QDialog>
#include <cstdint>

class QListWidget;
class QListWidgetItem;

namespace brovel {

class TfrmInterrupts : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInterrupts(QWidget* parent = nullptr);

  // Two columns of six items: the emulation-mode vectors, then the
  // native-mode ones (order in brovel/shell/breakpoint_rules.h).
  QListWidget* chkInterrupt;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // With a cartridge loaded: reads the vectors now and lists them;
  // without one the list stays empty and disabled.
  void FormShow();
  // Appends the item of one vector and records its handler.
  void AddVector(uint16_t vectorAddress);
  void chkInterruptClickCheck(QListWidgetItem* item);
  bool filling_ = false;
};

// The inspector's "Interrupts" button: shows the window modally over
// parent. The caller then reads the breakpoint states of its own listing
// again.
void ShowInterrupts(QWidget* parent);

}  // namespace brovel
