/*
 * Shows one 24-bit address's watchpoint attributes in a modal tool window with three disabled
 * check boxes. When the window closes, it stores them through Watchpoint_Store. Watchpoint_Find's
 * result sets the boxes from bits 1, 2 and 4 for Write, Read and Trace, and a negative result
 * leaves all three clear.
 */
#include "brovel/shell/ui/watchpoint_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "brovel/core/watchpoints.h"
#include "brovel/shell/breakpoint_rules.h"

namespace brovel {

namespace {

QCheckBox* Box(const char* name, const char* caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  box->setEnabled(false);  // shown, never changed by the user
  return box;
}

}  // namespace

TfrmWatchpoint::TfrmWatchpoint(QWidget* parent) : QDialog(parent) {
  setObjectName("frmWatchpoint");
  // A tool window with only a title and a close button, so it has no minimise or maximise buttons.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  CheckBox2 = Box("CheckBox2", "Read");
  CheckBox1 = Box("CheckBox1", "Write");
  CheckBox3 = Box("CheckBox3", "Trace");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Attributes:"));
  layout->addWidget(CheckBox2);
  layout->addWidget(CheckBox1);
  layout->addWidget(CheckBox3);
  resize(180, 110);
}

void ShowWatchpoint(QWidget* parent, uint32_t address) {
  // Only the low 24 bits are kept, so 0x1234567 becomes 0x234567.
  address &= 0xFFFFFF;
  TfrmWatchpoint window(parent);
  const int32_t t = Watchpoint_Find(address);
  const uint32_t bits = t < 0 ? 0 : static_cast<uint32_t>(t);
  window.CheckBox1->setChecked(bits & 1);
  window.CheckBox2->setChecked(bits & 2);
  window.CheckBox3->setChecked(bits & 4);
  window.setWindowTitle(QString::fromStdString(Watchpoint_Caption(address)));
  window.exec();
  // However it closed, the boxes become the address's entry.
  Watchpoint_Store(address | (window.CheckBox1->isChecked() ? kWatchWrite : 0) |
                   (window.CheckBox2->isChecked() ? kWatchRead : 0) |
                   (window.CheckBox3->isChecked() ? kWatchTrace : 0));
}

}  // namespace brovel
