// The state manager and its two small dialogs.
//
// TfrmStateManager lists the hundred state slots of the loaded image
// (brovel/shell/state_slots.h) with the description each file holds, shows
// the author, date, product and version of the selected slot and, when
// ThumbPreview is set, its thumbnail; Save writes the running machine into
// the selected slot after asking for a description and author
// (TfrmSaveState), Load restores it and closes the window, Options edits
// the three state-file settings (TfrmStateOptions). The machine is paused
// (FrameLoop.PauseCount raised) while the window is shown.
//
// The main window's "State Manager..." item (Tools menu) calls
// ShowStateManager, which shows the window modally, centred on the parent,
// and returns when it closes.
#pragma once

#include <QDialog>
#include <QImage>
#include <string>

#include "brovel/core/state_file.h"
#include "brovel/shell/state_slots.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

namespace brovel {

// "State Properties": the description and author of a save. OK is enabled
// only while both are non-empty.
class TfrmSaveState : public QDialog {
 public:
  TfrmSaveState(const QString& description, const QString& author, QWidget* parent);
  QString Description() const;
  QString Author() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void TextChanged();

  QLineEdit* txtAuthor_ = nullptr;
  QLineEdit* txtDescription_ = nullptr;
  QPushButton* btnOK_ = nullptr;
};

// "State Options": thumbnail preview, thumbnails written, battery RAM
// written and read. OK stores the three settings, Cancel keeps them.
class TfrmStateOptions : public QDialog {
 public:
  explicit TfrmStateOptions(QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Store();

  QCheckBox* chkSRAM_ = nullptr;
  QCheckBox* chkBitmap_ = nullptr;
  QCheckBox* chkPreview_ = nullptr;
  QPushButton* btnOK_ = nullptr;
};

class TfrmStateManager : public QDialog {
 public:
  explicit TfrmStateManager(QWidget* parent);
  ~TfrmStateManager() override;

  uint32_t SelectedSlot() const { return selectedSlot_; }
  // The slot's file (empty without an image name).
  std::string SlotFile(uint32_t slot) const;
  // The preview picture (128 x 120, black when there is no thumbnail).
  const QImage& Preview() const { return preview_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FormShow();
  void SelectSlot(int row);
  void SlotClicked();
  void LoadClicked();
  void SaveClicked();
  void OptionsClicked();
  void SetSlot(uint32_t slot, bool present, const TStateFileInfo& info);

  QTabBar* tabStateSelect_ = nullptr;
  QTableWidget* strStateList_ = nullptr;
  QTableWidget* strInfo_ = nullptr;
  QLabel* imgPreview_ = nullptr;
  QPushButton* btnLoad_ = nullptr;
  QImage preview_;
  std::string base_;
  TStateFileInfo slotInfo_[kStateSlotCount] = {};
  bool slotPresent_[kStateSlotCount] = {};
  uint32_t selectedSlot_ = 0;
  bool paused_ = false;
};

// Shows the state manager modally over parent; returns when it closes. A
// state loaded while something else holds the machine (the inspector)
// shows its picture at once (FrameStep_ShowLoadedState).
void ShowStateManager(QWidget* parent);

}  // namespace brovel
