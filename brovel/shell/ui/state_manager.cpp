/*
 * Builds the state manager and its two small dialogs with Qt widgets. Each time the manager is
 * shown, it raises FrameLoop.PauseCount once and reads every slot's info block into slotInfo_ and
 * slotPresent_. The slot list, the info grid, the Load button and the preview are all drawn from
 * those two arrays. Hiding or destroying the window lowers the count again, and paused_ keeps each
 * raise paired with one drop. Save fills the shared StateInfo from TfrmSaveState and writes the
 * slot. Load reads the slot and accepts the dialog so that ShowStateManager can act on it.
 */
#include "brovel/shell/ui/state_manager.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>
#include <vector>

#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/shell/frame_step.h"
#include "brovel/shell/settings.h"
#include "debugger/windows/fit_text.h"
#include "frame/common.h"
#include "platform/host.h"

namespace brovel {

namespace {

constexpr const char* kCaption = "State Manager";
constexpr const char* kLoadFailed =
    "The specified file could not be loaded.\rMake sure the path and filename are correct.  ";
constexpr const char* kSaveFailed =
    "The specified file could not be written to disk.  \rMake sure the specified path exists.";
constexpr const char* kInfoLabels[4] = {"Author", "Date", "Product", "Version"};
// The description field's capacity in bytes. It serves as the edit's maximum length because
// PutField stores one Latin-1 byte for each character.
constexpr uint32_t kDescriptionLength = sizeof(TStateFileInfo::Description);

// File texts are single bytes a character.
QString FieldText(const char* field, size_t size) {
  // StateSlots_FieldText turns the raw field into text, and its bytes are then read as Latin-1,
  // one character per byte.
  const std::string text = StateSlots_FieldText(field, size);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
// Puts text into a zeroed field, at most its size.
void PutField(char* field, size_t size, const QString& text) {
  // The field must already be zeroed, because the copy adds no terminator. A 10-character text in
  // a larger field leaves the bytes after the tenth at zero, while a text as long as the field
  // fills it with no zero after it.
  const QByteArray bytes = text.toLatin1();
  std::memcpy(field, bytes.constData(), std::min(static_cast<size_t>(bytes.size()), size));
}

QString DateText(uint32_t dosDateTime) {
  TDosDateTime when;
  // The packed file date and time are split into parts. An impossible part, such as month 0, gives
  // an invalid QDateTime, so the Date cell stays empty instead of showing a wrong date.
  Common_UnpackFileDateTime(when, dosDateTime);
  const QDateTime date(QDate(when.Year, when.Month, when.Day), QTime(when.Hour, when.Minute, when.Second));
  if (!date.isValid()) return QString();
  return QLocale().toString(date, QLocale::ShortFormat);
}

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Enabled and selectable but not editable, so clicking a cell selects it without opening an
  // editor.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// Every cell gets an empty item here, so later code can call item(r, c)->setText without checking
// for null.
QTableWidget* Grid(const char* name, int rows, int columns, QWidget* parent) {
  auto* grid = new QTableWidget(rows, columns, parent);
  grid->setObjectName(name);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) grid->setItem(r, c, Cell(QString()));
  return grid;
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Not auto-default, so a focused button does not become the default button that Enter presses.
  button->setAutoDefault(false);
  return button;
}

// The dialogs' "OK" and "Cancel" row at the foot of layout; Cancel rejects,
// OK is returned for the dialog to connect.
QPushButton* AddOkCancel(QDialog* dialog, QVBoxLayout* layout) {
  auto* ok = Button("btnOK", "OK", dialog);
  auto* cancel = Button("btnCancel", "Cancel", dialog);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Only Cancel is wired here, because OK does different things: TfrmSaveState accepts directly,
  // while TfrmStateOptions first runs Store.
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// TfrmSaveState

TfrmSaveState::TfrmSaveState(const QString& description, const QString& author, QWidget* parent)
    : QDialog(parent) {
  setObjectName("frmSaveState");
  setWindowTitle("State Properties");
  auto* group = new QGroupBox("Version Information", this);
  txtAuthor_ = new QLineEdit(group);
  txtAuthor_->setObjectName("txtAuthor");
  // Both maximum lengths match the file fields, so PutField keeps every typed character.
  txtAuthor_->setMaxLength(static_cast<int>(kAuthorLength));
  txtDescription_ = new QLineEdit(group);
  txtDescription_->setObjectName("txtDescription");
  txtDescription_->setMaxLength(static_cast<int>(kDescriptionLength));
  auto* form = new QFormLayout(group);
  form->addRow("Author:", txtAuthor_);
  form->addRow("Description:", txtDescription_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  btnOK_ = AddOkCancel(this, layout);
  connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(txtAuthor_, &QLineEdit::textChanged, this, &TfrmSaveState::TextChanged);
  connect(txtDescription_, &QLineEdit::textChanged, this, &TfrmSaveState::TextChanged);
  txtAuthor_->setText(author);
  txtDescription_->setText(description);
  // Called once by hand because setting an empty text on an empty edit emits no textChanged; with
  // an empty author or description, OK starts disabled.
  TextChanged();
}

QString TfrmSaveState::Description() const { return txtDescription_->text(); }
QString TfrmSaveState::Author() const { return txtAuthor_->text(); }

void TfrmSaveState::TextChanged() {
  // Only emptiness is tested, so a text made only of spaces still enables OK.
  btnOK_->setEnabled(!txtAuthor_->text().isEmpty() && !txtDescription_->text().isEmpty());
}

void TfrmSaveState::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the dialog is shown, focus moves to OK so the offered texts can be confirmed from the
  // keyboard.
  btnOK_->setFocus();
}

// ---------------------------------------------------------------------------
// TfrmStateOptions

TfrmStateOptions::TfrmStateOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("frmStateOptions");
  setWindowTitle("State Options");
  chkSRAM_ = new QCheckBox("Enable SRAM Transfer", this);
  chkSRAM_->setObjectName("chkSRAM");
  chkBitmap_ = new QCheckBox("Enable Screen Capture Transfer", this);
  chkBitmap_->setObjectName("chkBitmap");
  chkPreview_ = new QCheckBox("Display Thumbnail Preview", this);
  chkPreview_->setObjectName("chkPreview");
  // The preview box reflects a shell setting, and the two transfer boxes reflect core Settings.
  // Nothing is written back until Store runs.
  chkPreview_->setChecked(ShellSettings.ThumbPreview);
  chkBitmap_->setChecked(Settings.BitmapTransfer);
  chkSRAM_->setChecked(Settings.SRAMTransfer);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkSRAM_);
  layout->addWidget(chkBitmap_);
  layout->addWidget(chkPreview_);
  btnOK_ = AddOkCancel(this, layout);
  connect(btnOK_, &QPushButton::clicked, this, &TfrmStateOptions::Store);
}

void TfrmStateOptions::Store() {
  ShellSettings.ThumbPreview = chkPreview_->isChecked();
  Settings.BitmapTransfer = chkBitmap_->isChecked();
  Settings.SRAMTransfer = chkSRAM_->isChecked();
  // Accepting after storing makes exec return Accepted, although OptionsClicked does not look at
  // the result.
  accept();
}

void TfrmStateOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  btnOK_->setFocus();
}

// ---------------------------------------------------------------------------
// TfrmStateManager

TfrmStateManager::TfrmStateManager(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      preview_(static_cast<int>(kThumbWidth), static_cast<int>(kThumbHeight), QImage::Format_BGR888) {
  setObjectName("frmStateManager");
  setWindowTitle(kCaption);
  // The image has the thumbnail's size and a 24-bit format because SlotClicked copies the stored
  // rows into its scan lines byte for byte. It starts black.
  preview_.fill(Qt::black);

  tabStateSelect_ = new QTabBar(this);
  tabStateSelect_->setObjectName("tabStateSelect");
  // FormShow replaces this text with the title from the image's database record when one exists;
  // otherwise it stays "Directory".
  tabStateSelect_->addTab("Directory");

  // One row per slot: column 0 holds StateSlots_SlotText's label, and column 1 holds the
  // description that SetSlot writes.
  strStateList_ = Grid("strStateList", static_cast<int>(kStateSlotCount), 2, this);
  strStateList_->setColumnWidth(0, 30);
  strStateList_->setColumnWidth(1, 220);
  strStateList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  strStateList_->setSelectionMode(QAbstractItemView::SingleSelection);
  strStateList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  for (uint32_t slot = 0; slot < kStateSlotCount; slot++)
    strStateList_->item(static_cast<int>(slot), 0)->setText(QString::fromStdString(StateSlots_SlotText(slot)));

  strInfo_ = Grid("strInfo", 4, 2, this);
  strInfo_->setColumnWidth(0, 50);
  strInfo_->setColumnWidth(1, 200);
  for (int row = 0; row < 4; row++) strInfo_->item(row, 0)->setText(kInfoLabels[row]);
  // The four rows and both columns in view, each column as wide as its
  // widest text (the values widen it when a slot is selected).
  strInfo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Fitted once here with the labels only; SlotClicked fits the columns again as the values
  // change.
  Fit_GridColumns(strInfo_);
  Fit_GridRows(strInfo_);

  imgPreview_ = new QLabel(this);
  imgPreview_->setObjectName("imgPreview");
  imgPreview_->setFixedSize(static_cast<int>(kThumbWidth), static_cast<int>(kThumbHeight));
  imgPreview_->setPixmap(QPixmap::fromImage(preview_));

  auto* btnSave = Button("btnSave", "Save", this);
  btnLoad_ = Button("btnLoad", "Load", this);
  auto* btnOptions = Button("btnOptions", "Options", this);
  auto* btnClose = Button("btnClose", "Close", this);
  auto* btnExport = Button("btnExport", "Export", this);
  btnExport->setEnabled(false);

  auto* side = new QVBoxLayout;
  side->addWidget(imgPreview_);
  side->addWidget(strInfo_);
  side->addWidget(btnSave);
  side->addWidget(btnLoad_);
  side->addWidget(btnExport);
  side->addWidget(btnOptions);
  side->addWidget(btnClose);
  side->addStretch();
  auto* list = new QVBoxLayout;
  list->addWidget(tabStateSelect_);
  list->addWidget(strStateList_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(list);
  layout->addLayout(side);

  // currentCellChanged passes the new row first, and the lambda takes only that. A cleared
  // selection arrives as row -1, which SelectSlot ignores.
  connect(strStateList_, &QTableWidget::currentCellChanged, this, [this](int row) { SelectSlot(row); });
  connect(btnSave, &QPushButton::clicked, this, &TfrmStateManager::SaveClicked);
  connect(btnLoad_, &QPushButton::clicked, this, &TfrmStateManager::LoadClicked);
  connect(btnOptions, &QPushButton::clicked, this, &TfrmStateManager::OptionsClicked);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmStateManager::~TfrmStateManager() {
  // If the window is destroyed while its pause is still held, the pause is given back here, so the
  // count is not left raised.
  if (paused_) FrameLoop.PauseCount -= 1;
}

std::string TfrmStateManager::SlotFile(uint32_t slot) const { return StateSlots_FileName(base_, slot); }

void TfrmStateManager::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows, such as restoring from minimised, come from the window system and skip
  // FormShow. Restoring therefore neither rereads the slots nor resets the selection.
  if (!event->spontaneous()) FormShow();
}

void TfrmStateManager::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Minimising sends a spontaneous hide, which keeps the pause. paused_ is cleared before the
  // count is lowered, so the destructor cannot lower it a second time.
  if (!event->spontaneous() && paused_) {
    paused_ = false;
    FrameLoop.PauseCount -= 1;
  }
}

void TfrmStateManager::FormShow() {
  // The guard stops a second show without a hide in between from raising the count twice.
  if (!paused_) {
    paused_ = true;
    FrameLoop.PauseCount += 1;
  }
  // The database record starts with a length byte followed by that many Latin-1 characters: a
  // first byte of 12 takes the next 12 bytes as the tab text.
  if (Cart.CartDbValue != -1)
    tabStateSelect_->setTabText(0, QString::fromLatin1(reinterpret_cast<const char*>(Cart.CartDbRecord + 1),
                                                       std::min<int>(Cart.CartDbRecord[0], 255)));
  // Recomputed on every show from the current image's file name and BreakPointPath; SlotFile
  // combines it with each slot number.
  base_ = StateSlots_BaseName(Cart.CartFileName, ShellSettings.BreakPointPath);
  for (uint32_t slot = 0; slot < kStateSlotCount; slot++) {
    TStateFileInfo info;
    // A slot whose info cannot be read counts as absent.
    const bool present = StateSlots_ReadInfo(SlotFile(slot), info);
    SetSlot(slot, present, info);
  }
  // setCurrentCell emits currentCellChanged only when the current cell actually changes. The
  // explicit SelectSlot(0) fills the info grid and the preview even when row 0 was already
  // current.
  strStateList_->setCurrentCell(0, 0);
  SelectSlot(0);
  strStateList_->setFocus();
}

void TfrmStateManager::SetSlot(uint32_t slot, bool present, const TStateFileInfo& info) {
  slotPresent_[slot] = present;
  // An absent slot keeps zeroed info, so nothing left from an earlier image or file can show for
  // it.
  slotInfo_[slot] = present ? info : TStateFileInfo{};
  strStateList_->item(static_cast<int>(slot), 1)
      ->setText(present ? FieldText(info.Description, sizeof(info.Description)) : QString());
}

void TfrmStateManager::SelectSlot(int row) {
  // Rejects the -1 of a cleared current cell and any row past the last slot before the row is used
  // as an array index.
  if (row < 0 || row >= static_cast<int>(kStateSlotCount)) return;
  selectedSlot_ = static_cast<uint32_t>(row);
  SlotClicked();
}

void TfrmStateManager::SlotClicked() {
  const uint32_t slot = selectedSlot_;
  const TStateFileInfo& info = slotInfo_[slot];
  const bool present = slotPresent_[slot];
  const QString values[4] = {
      present ? FieldText(info.Author, sizeof(info.Author)) : QString(),
      present ? DateText(info.FileDate) : QString(),
      present ? FieldText(info.Product, sizeof(info.Product)) : QString(),
      present ? QString::fromStdString(StateSlots_VersionText(info)) : QString(),
  };
  for (int row = 0; row < 4; row++) strInfo_->item(row, 1)->setText(values[row]);
  // Both grids are refitted because the new values can be wider or narrower than the ones before.
  Fit_GridColumns(strInfo_);
  Fit_GridColumns(strStateList_);
  btnLoad_->setEnabled(present);

  preview_.fill(Qt::black);
  // The image is cleared to black first, so a slot without a readable thumbnail, or a switched-off
  // preview, never shows the previous slot's picture. Rows are copied one at a time because QImage
  // aligns each scan line to four bytes, so its stride may differ from kThumbRowBytes.
  if (ShellSettings.ThumbPreview) {
    std::vector<uint8_t> rows(kThumbBytes);
    if (StateSlots_ReadThumbnail(SlotFile(slot), rows.data()))
      for (uint32_t y = 0; y < kThumbHeight; y++)
        std::memcpy(preview_.scanLine(static_cast<int>(y)), rows.data() + y * kThumbRowBytes, kThumbRowBytes);
  }
  imgPreview_->setPixmap(QPixmap::fromImage(preview_));
}

void TfrmStateManager::LoadClicked() {
  // On success the dialog is accepted and closes, and ShowStateManager receives Accepted. On
  // failure an error box appears and the window stays open.
  if (StateFile_Read(SlotFile(selectedSlot_))) {
    accept();
    return;
  }
  Host_MessageBox(kLoadFailed, kCaption, HOST_ICON_ERROR);
}

void TfrmStateManager::SaveClicked() {
  const uint32_t slot = selectedSlot_;
  // Offers the slot's current description when overwriting a save, and "Quick Save" for an empty
  // slot.
  const QString offered = slotPresent_[slot]
                              ? FieldText(slotInfo_[slot].Description, sizeof(slotInfo_[slot].Description))
                              : QString("Quick Save");
  TfrmSaveState dialog(offered, QString::fromStdString(ShellSettings.Author), this);
  if (dialog.exec() == QDialog::Accepted) {
    // Zeroed first because PutField writes no terminator. Only the description and author are set
    // here.
    StateInfo = TStateFileInfo{};
    PutField(StateInfo.Description, sizeof(StateInfo.Description), dialog.Description());
    PutField(StateInfo.Author, sizeof(StateInfo.Author), dialog.Author());
    // A failed write names the file and the reason.
    std::string reason;
    if (StateFile_Write(SlotFile(slot), &reason))
      SetSlot(slot, true, StateInfo);
    else
      Host_MessageBox(reason.empty() ? std::string(kSaveFailed)
                                     : kSaveFailed + std::string("\r\r") + SlotFile(slot) + ": " + reason,
                      kCaption, HOST_ICON_ERROR);
    // The author is remembered even when the write fails, cut to kAuthorLength characters, and
    // offered in the next save dialog.
    ShellSettings.Author = dialog.Author().left(static_cast<int>(kAuthorLength)).toStdString();
  }
  // Runs whether the dialog was accepted or not, so the info grid, the Load button and the preview
  // (including a newly written thumbnail) all match the slot.
  SlotClicked();
}

void TfrmStateManager::OptionsClicked() {
  TfrmStateOptions dialog(this);
  // The result is ignored. A changed ThumbPreview shows at the next SlotClicked, when another slot
  // is selected or after a save.
  dialog.exec();
}

void ShowStateManager(QWidget* parent) {
  // The manager lives on the stack for one exec, so its destructor returns any pause it still
  // holds when the function ends.
  TfrmStateManager manager(parent);
  // A state loaded while something else holds the machine (the inspector)
  // shows its picture at once; otherwise the next frame draws it.
  if (manager.exec() == QDialog::Accepted && FrameLoop.PauseCount != 0)
    FrameStep_ShowLoadedState(manager.SlotFile(manager.SelectedSlot()));
}

}  // namespace brovel
