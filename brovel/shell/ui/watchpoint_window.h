// The watchpoint window (TfrmWatchpoint): titled with a byte's address, it
// shows the attributes of that byte's watchpoint in three check boxes the
// user cannot change. ShowWatchpoint is the inspector's double click on a
// memory cell: it shows the window and stores the entry when it closes.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;

namespace brovel {

class TfrmWatchpoint : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmWatchpoint(QWidget* parent = nullptr);

  QCheckBox* CheckBox1;  // "Write", bit 24
  QCheckBox* CheckBox2;  // "Read", bit 25
  QCheckBox* CheckBox3;  // "Trace", bit 26
};

// The double click on the memory cell of the 24-bit address (the
// inspector passes ((MemoryBaseRow + row - 1) x 16 + column - 1); bits
// above 23 are dropped): shows the address's entry (or clear boxes),
// modally over parent, then stores the boxes as the address's entry,
// rewriting an existing one in place. A full table takes no new entry and
// says nothing.
void ShowWatchpoint(QWidget* parent, uint32_t address);

}  // namespace brovel
