/*
 * Builds the game-pak properties dialog, a tabbed window kept above others. It has a general page
 * of cartridge facts, a save-options page bound directly to the settings, and a header page that
 * shows the copier header as a grid of bytes. frmProperties holds the most recently constructed
 * window, and the constructor installs ShowLoadedDescription in CartShell so core code can refresh
 * that window; the destructor restores the previous routine. The general and header tabs stay
 * hidden until ShowDescription first runs. The free functions at the end toggle, hide or query the
 * window and do nothing while none exists.
 */
#include "brovel/shell/ui/properties_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "brovel/core/cart_info.h"
#include "brovel/core/settings.h"
#include "brovel/shell/properties_text.h"
#include "brovel/shell/settings.h"
#include "debugger/windows/fit_text.h"

namespace brovel {

TfrmProperties* frmProperties = nullptr;

namespace {

// The routine handed to CartShell; it does nothing while no properties window exists.
void ShowLoadedDescription() {
  if (frmProperties) frmProperties->ShowDescription();
}

// Read-only, so the user can select and copy the text but not change it.
QLineEdit* InfoText(const char* name, QWidget* parent) {
  auto* text = new QLineEdit(parent);
  text->setObjectName(name);
  text->setReadOnly(true);
  return text;
}

// The normal colour comes from the application palette, not the edit's own, so an earlier red or
// blue is undone.
void SetColour(QLineEdit* text, TInfoColour colour) {
  QPalette palette = text->palette();
  const QColor shown = colour == TInfoColour::Blue  ? QColor(Qt::blue)
                       : colour == TInfoColour::Red ? QColor(Qt::red)
                                                    : QApplication::palette().color(QPalette::Text);
  palette.setColor(QPalette::Text, shown);
  text->setPalette(palette);
}

}  // namespace

TfrmProperties::TfrmProperties(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("frmProperties");
  setWindowTitle("Gamepak Properties");
  pages_ = new QTabWidget(this);
  pages_->setObjectName("pgcProperties");

  // The general page.
  tabGeneral_ = new QWidget(pages_);
  tabGeneral_->setObjectName("tabGeneral");
  txtTitle_ = InfoText("txtTitle", tabGeneral_);
  txtType_ = InfoText("txtType", tabGeneral_);
  txtSize_ = InfoText("txtSize", tabGeneral_);
  txtCountry_ = InfoText("txtCountry", tabGeneral_);
  txtLicense_ = InfoText("txtLicense", tabGeneral_);
  txtVersion_ = InfoText("txtVersion", tabGeneral_);
  txtChecksum_ = InfoText("txtChecksum", tabGeneral_);
  txtCRC32_ = InfoText("txtCRC32", tabGeneral_);
  auto* general = new QFormLayout(tabGeneral_);
  general->addRow("Title:", txtTitle_);
  general->addRow("Type:", txtType_);
  general->addRow("Size:", txtSize_);
  general->addRow("Country:", txtCountry_);
  general->addRow("License:", txtLicense_);
  general->addRow("Version:", txtVersion_);
  general->addRow("Checksum:", txtChecksum_);
  general->addRow("CRC32:", txtCRC32_);

  // The save options page.
  tabBackup_ = new QWidget(pages_);
  tabBackup_->setObjectName("tabBackup");
  // The item order must match the backup format codes from kBackupSrm up to kBackupB01.
  cbxHeaderFormat_ = new QComboBox(tabBackup_);
  cbxHeaderFormat_->setObjectName("cbxHeaderFormat");
  cbxHeaderFormat_->addItems({"Standard (*.srm)", "Super Wildcard (*.bbd)", "Game Doctor (*.b01)"});
  cbxCaptureSize_ = new QComboBox(tabBackup_);
  cbxCaptureSize_->setObjectName("cbxCaptureSize");
  // The item order must match the capture format codes up to kCapture512x478.
  cbxCaptureSize_->addItems({"ACM 256 x 224", "ACM 256 x 239", "ACM 512 x 448", "ACM 512 x 478"});
  chkHeader_ = new QCheckBox("AutoCreate Backup Header", tabBackup_);
  chkHeader_->setObjectName("chkHeader");
  auto* backup = new QVBoxLayout(tabBackup_);
  backup->addWidget(new QLabel("BackupRAM File Format:", tabBackup_));
  backup->addWidget(cbxHeaderFormat_);
  backup->addWidget(new QLabel("Screen Capture Format:", tabBackup_));
  backup->addWidget(cbxCaptureSize_);
  backup->addWidget(chkHeader_);
  backup->addStretch();

  // The copier header page.
  tabHeader_ = new QWidget(pages_);
  tabHeader_->setObjectName("tabHeader");
  // Each cell shows one header byte: row r, column c shows CopierHeader[r * kHeaderGridColumns +
  // c].
  strHeader_ = new QTableWidget(static_cast<int>(kHeaderGridRows), static_cast<int>(kHeaderGridColumns), tabHeader_);
  strHeader_->setObjectName("strHeader");
  QFont terminal("Terminal");
  // The TypeWriter hint lets Qt fall back to a fixed-pitch font when "Terminal" is not available,
  // so the cells stay aligned.
  terminal.setStyleHint(QFont::TypeWriter);
  strHeader_->setFont(terminal);
  strHeader_->setToolTip("Press the Spacebar to toggle hex/character mode");
  strHeader_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  strHeader_->verticalHeader()->setFixedWidth(32);
  QStringList columnHeads, rowHeads;
  for (uint32_t c = 0; c < kHeaderGridColumns; c++) {
    columnHeads << QString::fromStdString(HeaderGrid_ColumnHead(c));
    strHeader_->setColumnWidth(static_cast<int>(c), 18);
  }
  for (uint32_t r = 0; r < kHeaderGridRows; r++) rowHeads << QString::fromStdString(HeaderGrid_RowHead(r));
  strHeader_->setHorizontalHeaderLabels(columnHeads);
  strHeader_->setVerticalHeaderLabels(rowHeads);
  // All items are created up front, so ShowCopierHeader can call item(r, c)->setText without
  // checking for null.
  for (uint32_t r = 0; r < kHeaderGridRows; r++)
    for (uint32_t c = 0; c < kHeaderGridColumns; c++)
      strHeader_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem());
  // The filter sees the Space key before the table does.
  strHeader_->installEventFilter(this);
  auto* header = new QVBoxLayout(tabHeader_);
  header->addWidget(strHeader_);

  pages_->addTab(tabGeneral_, "General");
  pages_->addTab(tabBackup_, " Save Options ");
  pages_->addTab(tabHeader_, " Header ");
  // Only the save-options page is visible until a description is shown.
  pages_->setTabVisible(pages_->indexOf(tabGeneral_), false);
  pages_->setTabVisible(pages_->indexOf(tabHeader_), false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);

  // The settings as the main window read them.
  cbxHeaderFormat_->setCurrentIndex(Settings.BackupFormat <= kBackupB01 ? Settings.BackupFormat : uint8_t{kBackupSrm});
  cbxCaptureSize_->setCurrentIndex(ShellSettings.CaptureFormat <= kCapture512x478 ? ShellSettings.CaptureFormat
                                                                                  : uint8_t{kCapture256x224});
  chkHeader_->setChecked(Settings.AutoCreateHeader);
  // Set before currentChanged is connected, so PageShown does not run for the initial page.
  pages_->setCurrentWidget(tabBackup_);

  // Choices take effect at once, since the dialog has no OK or Cancel. An index of -1 is ignored.
  connect(cbxHeaderFormat_, &QComboBox::currentIndexChanged, this, [](int index) {
    if (index >= 0) Settings.BackupFormat = static_cast<uint8_t>(index);
  });
  connect(cbxCaptureSize_, &QComboBox::currentIndexChanged, this, [](int index) {
    if (index >= 0) ShellSettings.CaptureFormat = static_cast<uint8_t>(index);
  });
  connect(chkHeader_, &QCheckBox::toggled, this, [](bool on) { Settings.AutoCreateHeader = on; });
  connect(pages_, &QTabWidget::currentChanged, this, &TfrmProperties::PageShown);

  // The whole CartShell is saved, but only ShowDescription is replaced and later restored.
  savedShell_ = CartShell;
  CartShell.ShowDescription = ShowLoadedDescription;
  // The most recently constructed window is the one that frmProperties and the free functions
  // reach.
  frmProperties = this;
}

TfrmProperties::~TfrmProperties() {
  // Restores only if this window is still the registered one, so destroying an older window leaves
  // a newer window's registration in place.
  if (frmProperties == this) {
    frmProperties = nullptr;
    CartShell.ShowDescription = savedShell_.ShowDescription;
  }
}

// Moves focus to the page's main control, so keys such as Space on the grid work at once.
void TfrmProperties::PageShown(int index) {
  QWidget* page = pages_->widget(index);
  if (page == tabBackup_) cbxCaptureSize_->setFocus();
  if (page == tabHeader_) strHeader_->setFocus();
}

bool TfrmProperties::eventFilter(QObject* watched, QEvent* event) {
  if (watched == strHeader_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // Space toggles between hex and character display and redraws the whole grid; returning true
    // keeps the table from handling the key.
    hexMode_ = !hexMode_;
    ShowCopierHeader();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmProperties::ShowCopierHeader() {
  for (uint32_t r = 0; r < kHeaderGridRows; r++)
    for (uint32_t c = 0; c < kHeaderGridColumns; c++) {
      const std::string text = HeaderGrid_CellText(CopierHeader[r * kHeaderGridColumns + c], hexMode_);
      // fromLatin1 maps each byte to one character, so any byte value shows without UTF-8
      // decoding.
      strHeader_->item(static_cast<int>(r), static_cast<int>(c))
          ->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
  // Column widths are refitted after every change of text.
  Fit_GridColumns(strHeader_);
}

void TfrmProperties::ShowDescription() {
  const TCartInfo& info = CartInfo;
  // Uses the same one-byte-per-character mapping as the header grid.
  auto text = [](const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); };
  txtTitle_->setText(text(info.Title));
  txtType_->setText(text(info.Type));
  txtSize_->setText(text(info.Size));
  txtCountry_->setText(text(info.Country));
  txtLicense_->setText(text(info.License));
  txtVersion_->setText(text(info.Version));
  txtChecksum_->setText(text(info.Checksum));
  txtCRC32_->setText(text(info.Crc32));
  for (QLineEdit* field : {txtTitle_, txtType_, txtSize_, txtCountry_, txtLicense_, txtVersion_, txtChecksum_, txtCRC32_})
    Fit_Field(field);
  SetColour(txtChecksum_, info.ChecksumColour);
  SetColour(txtCRC32_, info.Crc32Colour);
  // The header tab's caption and visibility come from CartInfo, and the grid is filled only when
  // the tab is shown.
  const int header = pages_->indexOf(tabHeader_);
  pages_->setTabText(header, text(info.HeaderCaption));
  pages_->setTabVisible(header, info.HeaderShown);
  if (info.HeaderShown) ShowCopierHeader();
  // Each new description reveals the general page and brings it to the front.
  pages_->setTabVisible(pages_->indexOf(tabGeneral_), true);
  pages_->setCurrentWidget(tabGeneral_);
}

// Parented to the main window, so under Qt ownership it is deleted with that window.
TfrmProperties* CreatePropertiesWindow(QWidget* mainWindow) { return new TfrmProperties(mainWindow); }

void ShowOrHideProperties() {
  if (!frmProperties) return;
  // Shows the window when it is hidden and hides it when it is shown.
  frmProperties->setVisible(!frmProperties->isVisible());
}

void HideProperties() {
  if (frmProperties) frmProperties->hide();
}

bool PropertiesVisible() { return frmProperties && frmProperties->isVisible(); }

}  // namespace brovel
