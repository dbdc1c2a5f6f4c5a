/*
 * Builds the game information dialog: a Summary tab of labels filled by the Info_ text formatters,
 * and a Database tab of disabled edits filled from the game database record. The constructor lays
 * the widgets out at fixed pixel positions and calls FormCreate, which restores the position from
 * the settings slot and fills both tabs. showEvent keeps the dialog on a screen, sets the file
 * name and calls Update. Update copies the name, developer and year-prefixed publisher from the
 * edits into the large heading labels. Page changes and focus entering the tab widget rerun
 * Update, and the destructor stores the position back.
 */
#include "shell/ui/info_dialog.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include "debugger/windows/fit_text.h"
#include "frame/gamedb.h"
#include "loader/gamepak.h"
#include "frame/header.h"
#include "frame/sram.h"
#include "sfc/pcb.h"
#include "shell/settings.h"
#include "shell/ui/line.h"

namespace {

const char kNotAvailable[] = "Not Available";

void SetText(TShortStr& out, const char* text) { out = TShortStr(text); }

// Writes only the last two decimal digits, zero-padded: 7 gives "07" and 123 gives "23".
void AppendTwoDigits(TShortStr& out, uint32_t value) {
  Common_PStrAppendChar(out, static_cast<char>('0' + (value / 10) % 10));
  Common_PStrAppendChar(out, static_cast<char>('0' + value % 10));
}

// Takes exactly Len bytes as UTF-8, so the text needs no terminator.
QString ToQString(const TShortStr& text) { return QString::fromUtf8(text.Chars, text.Len); }

QString PoolText(int32_t offset) {
  TShortStr text;
  GameDB_PoolString(offset, text);
  return ToQString(text);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(x, y, w, h);
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(x, y, w, 21);
  // Disabled, so the database fields can only be viewed.
  edit->setEnabled(false);
  return edit;
}

}  // namespace

// ---------------------------------------------------------------------------
// Summary texts
// ---------------------------------------------------------------------------

void Info_FormatText(TShortStr& out) {
  // A machine without a Format name shows an empty text. Copier image kinds override the machine's
  // name.
  const char* text = CurrentMachine->Format ? CurrentMachine->Format : "";
  if (ImageKind == KIND_SWC) text = "SWC";
  if (ImageKind == KIND_GD3) text = "GD3";
  SetText(out, text);
}

// Sizes below 1024 bytes print as bytes, for example "512 B". From 1024 bytes they print whole
// kilobytes with no fraction, so 1536 gives "1 KB". Past 1023 KB the value becomes megabytes with
// a truncated tenth: 3670016 bytes is 3584 KB, whose remainder 512 gives tenth (512*10)/1024 = 5,
// so "3.5 MB".
void Info_ByteSizeText(uint32_t bytes, TShortStr& out) {
  uint32_t v = bytes;
  uint32_t tenth = 0;
  const char* unit = "";
  if (v >= 1024) {
    v /= 1024;
    unit = "K";
    if (v > 1023) {
      tenth = ((v & 1023) * 10) / 1024;
      v /= 1024;
      unit = "M";
    }
  }
  out = TShortStr();
  Common_PStrAppendDecimal(out, v);
  // A zero tenth prints no fraction, so exactly 1024 KB shows as "1 MB".
  if (tenth != 0) {
    Common_PStrAppendChar(out, '.');
    Common_PStrAppendDecimal(out, tenth);
  }
  Common_PStrAppendChar(out, ' ');
  Common_PStrAppend(out, std::string_view(unit));
  Common_PStrAppendChar(out, 'B');
}

// A negative size is shown as "0 B".
void Info_SizeText(TShortStr& out) { Info_ByteSizeText(static_cast<uint32_t>(ImageSize < 0 ? 0 : ImageSize), out); }

// The date is day/month/full year, followed by a 12-hour time whose hour is not padded. Hour 0
// shows as "12 AM", hour 12 as "12 PM" and hour 13 as "1 PM".
void Info_DateTimeText(uint32_t dosDateTime, TShortStr& out) {
  TDosDateTime t;
  Common_UnpackFileDateTime(t, dosDateTime);
  out = TShortStr();
  AppendTwoDigits(out, t.Day);
  Common_PStrAppendChar(out, '/');
  AppendTwoDigits(out, t.Month);
  Common_PStrAppendChar(out, '/');
  Common_PStrAppendDecimal(out, t.Year);
  Common_PStrAppendChar(out, ' ');
  uint32_t hour = t.Hour;
  const bool pm = hour > 11;
  if (pm) hour -= 12;
  if (hour == 0) hour = 12;
  Common_PStrAppendDecimal(out, hour);
  Common_PStrAppendChar(out, ':');
  AppendTwoDigits(out, t.Minute);
  Common_PStrAppend(out, std::string_view(pm ? " PM" : " AM"));
}

void Info_VersionText(TShortStr& out) {
  SetText(out, kNotAvailable);
  // Stays "Not Available" unless the machine supplies its own version formatter.
  if (CurrentMachine->VersionText) CurrentMachine->VersionText(out);
}

void Info_VideoSystemText(TShortStr& out) {
  // Only the values 0 and 1 name a system. Anything else shows "Not Available".
  switch (static_cast<int>(PALMode)) {
    case 0: SetText(out, "NTSC"); break;
    case 1: SetText(out, "PAL"); break;
    default: SetText(out, kNotAvailable); break;
  }
}

void Info_DateModifiedText(TShortStr& out) { Info_DateTimeText(ImageDate, out); }

void Info_RatingText(TShortStr& out) { SetText(out, kNotAvailable); }

void Info_LastPlayedText(TShortStr& out) {
  // A zero time stands for never played.
  if (RAMFile.Time != 0) {
    Info_DateTimeText(RAMFile.Time, out);
  } else {
    SetText(out, kNotAvailable);
  }
}

void Info_BoardProfileText(TShortStr& out) {
  const char* prefix = PCB_PrefixText(GameDBRecord.BoardPrefix);
  // When the prefix is missing or empty there is no leading dash, and the text starts with the
  // board name.
  out = TShortStr(prefix ? prefix : "");
  if (out.Len) Common_PStrAppendChar(out, '-');
  TShortStr board;
  GameDB_NormalizeCode(board, sizeof(GameDBRecord.BoardName), GameDBRecord.BoardName);
  Common_PStrAppend(out, board);
  Common_PStrAppendChar(out, '-');
  Common_PStrAppendHexByteL(out, GameDBRecord.BoardOption);
}

void Info_ProfileText(TShortStr& out) {
  SetText(out, kNotAvailable);
  // Only the cartridge kinds listed first, and only with a database entry, get a board profile.
  // The two copier kinds show a fixed profile.
  switch (ImageKind) {
    case KIND_INES:
    case KIND_NINA:
    case KIND_PLAIN:
      if (GameDBFound) Info_BoardProfileText(out);
      break;
    case KIND_SWC: SetText(out, "SWC-64"); break;
    case KIND_GD3: SetText(out, "GD3-96"); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent) {
  setObjectName("frmInfo");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(522, 448);
  QFont font("Tahoma");
  font.setPixelSize(11);
  setFont(font);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setGeometry(8, 8, 506, 398);
  tabSummary = new QWidget;
  tabSummary->setObjectName("tabSummary");
  tabInfo = new QWidget;
  tabInfo->setObjectName("tabInfo");
  PageControl1->addTab(tabSummary, "Summary");
  PageControl1->addTab(tabInfo, "Database");

  // ---- Summary page ----
  Shape1 = new QFrame(tabSummary);
  Shape1->setObjectName("Shape1");
  Shape1->setFrameShape(QFrame::Box);
  Shape1->setGeometry(12, 12, 114, 114);
  QFont large = font;
  large.setPixelSize(16);
  large.setBold(true);
  lblName = MakeLabel(tabSummary, "lblName", QString(), 140, 16, 350, 24);
  lblName->setFont(large);
  large.setPixelSize(13);
  lblDeveloper = MakeLabel(tabSummary, "lblDeveloper", QString(), 140, 48, 350, 20);
  lblDeveloper->setFont(large);
  lblPublisher = MakeLabel(tabSummary, "lblPublisher", QString(), 140, 72, 350, 20);
  lblPublisher->setFont(large);

  Line1 = new TLine(tabSummary);
  Line1->setObjectName("Line1");
  Line1->setGeometry(12, 140, 479, 1);
  Line2 = new TLine(tabSummary);
  Line2->setObjectName("Line2");
  Line2->setGeometry(12, 284, 479, 1);
  // Both separator lines take the palette's Dark colour.
  const QColor shadow = palette().color(QPalette::Dark);
  Line1->SetColour(shadow);
  Line2->SetColour(shadow);

  QFont caption = font;
  caption.setPixelSize(9);
  caption.setBold(true);
  // Each row pairs a bold caption with a value label placed 92 pixels to its right. Values in the
  // left column are 150 wide, and those in the right column are 140.
  struct Row {
    QLabel** Caption;
    const char* CaptionName;
    const char* CaptionText;
    QLabel** Value;
    const char* ValueName;
    int Left, Top;
  } rows[] = {
      {&lblFormat, "lblFormat", "Format:", &lblFormatB, "lblFormatB", 12, 152},
      {&lblSize, "lblSize", "Size:", &lblSizeB, "lblSizeB", 12, 170},
      {&lblSerial, "lblSerial", "Version:", &lblSerialB, "lblSerialB", 12, 188},
      {&lblVideoSystem, "lblVideoSystem", "Video Sytem:", &lblVideoSystemB, "lblVideoSystemB", 12, 206},
      {&lblDateModified, "lblDateModified", "Date Modified:", &lblDateModifiedB, "lblDateModifiedB", 12, 224},
      {&lblLanguage, "lblLanguage", "Rating:", &lblLanguageB, "lblLanguageB", 12, 242},
      {&lblLastPlayed, "lblLastPlayed", "Last Played:", &lblLastPlayedB, "lblLastPlayedB", 12, 260},
      {&lblProfile, "lblProfile", "Profile:", &lblProfileB, "lblProfileB", 260, 152},
      {&lblFilename, "lblFilename", "Filename:", &lblROMFilename, "lblROMFilename", 12, 296},
  };
  for (const Row& r : rows) {
    *r.Caption = MakeLabel(tabSummary, r.CaptionName, r.CaptionText, r.Left, r.Top, 90, 16);
    (*r.Caption)->setFont(caption);
    *r.Value = MakeLabel(tabSummary, r.ValueName, QString(), r.Left + 92, r.Top, r.Left == 12 ? 150 : 140, 16);
  }
  // The file name overrides its row geometry: it is wider and two lines tall, so long paths wrap.
  lblROMFilename->setGeometry(104, 296, 390, 32);
  lblROMFilename->setWordWrap(true);

  // ---- Database page ----
  struct Field {
    QLineEdit** Edit;
    const char* Name;
    const char* Caption;
    int Left, Top, Width;
  } fields[] = {
      {&txtName, "txtName", "Name", 12, 12, 470},
      {&txtPublisher, "txtPublisher", "Publisher", 12, 56, 230},
      {&txtDeveloper, "txtDeveloper", "Developer", 252, 56, 230},
      {&txtDate, "txtDate", "Date", 12, 100, 110},
      {&txtGenre, "txtGenre", "Genre", 132, 100, 190},
      {&txtPrice, "txtPrice", "Price", 332, 100, 70},
      {&txtPlayers, "txtPlayers", "Players", 412, 100, 70},
  };
  // The caption labels get the names Label1 to Label7, in table order.
  int labelNumber = 1;
  for (const Field& f : fields) {
    QLabel* label = MakeLabel(tabInfo, "", f.Caption, f.Left, f.Top, f.Width, 16);
    label->setObjectName(QString("Label%1").arg(labelNumber++));
    *f.Edit = MakeEdit(tabInfo, f.Name, f.Left, f.Top + 18, f.Width);
  }
  lblComments = MakeLabel(tabInfo, "lblComments", "Comments", 12, 144, 200, 16);
  lblComments->setEnabled(false);
  mmoComments = new QPlainTextEdit(tabInfo);
  mmoComments->setObjectName("mmoComments");
  mmoComments->setGeometry(12, 162, 470, 190);
  mmoComments->setEnabled(false);

  btnOk = new QPushButton("OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(275, 414, 75, 25);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(357, 414, 75, 25);
  btnApply = new QPushButton("Apply", this);
  btnApply->setObjectName("btnApply");
  btnApply->setGeometry(439, 414, 75, 25);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmInfo::PageControl1Change);
  // Catches FocusIn on the tab widget, which runs PageControl1Enter.
  PageControl1->installEventFilter(this);
  FormCreate();
}

TfrmInfo::~TfrmInfo() { FormDestroy(); }

void TfrmInfo::FormCreate() {
  setWindowTitle("morvane");
  const TWindowSlot& slot = SettingsRecord.Slot[SLOT_INFO];
  move(slot.Left, slot.Top);

  // Without a database entry the edits stay empty, so Update later leaves the heading labels
  // blank.
  if (GameDBFound) {
    TShortStr text;
    GameDB_DateText(GameDBRecord.ReleaseDate, text);
    txtDate->setText(ToQString(text));
    GameDB_PlayersText(GameDBRecord.Players, text);
    txtPlayers->setText(ToQString(text));
    GameDB_GenreText(GameDBRecord.Genre, text);
    txtGenre->setText(ToQString(text));
    GameDB_PriceText(GameDBRecord.Price, text);
    txtPrice->setText(ToQString(text));
    txtName->setText(PoolText(GameDBRecord.NameOffset));
    txtPublisher->setText(PoolText(GameDBRecord.PublisherOffset));
    txtDeveloper->setText(PoolText(GameDBRecord.DeveloperOffset));
  }

  // One buffer is reused, since each Info_ formatter resets it before writing.
  TShortStr text;
  Info_FormatText(text);
  lblFormatB->setText(ToQString(text));
  Info_SizeText(text);
  lblSizeB->setText(ToQString(text));
  Info_VersionText(text);
  lblSerialB->setText(ToQString(text));
  Info_VideoSystemText(text);
  lblVideoSystemB->setText(ToQString(text));
  Info_DateModifiedText(text);
  lblDateModifiedB->setText(ToQString(text));
  Info_RatingText(text);
  lblLanguageB->setText(ToQString(text));
  Info_LastPlayedText(text);
  lblLastPlayedB->setText(ToQString(text));
  Info_ProfileText(text);
  lblProfileB->setText(ToQString(text));
}

void TfrmInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows that come from the window system skip the placing and refocusing. Only a show the
  // program asks for redoes them.
  if (event->spontaneous()) return;
  // At its stored place when the screens show its title bar there, else on
  // the nearest screen: modal, out of reach it would hold the program up.
  Fit_KeepOnAScreen(this);
  FormShow();
  // The page control takes the focus first when the dialog opens.
  PageControl1->setFocus();
  Update();
}

// The file name is read again on every show, not only once at creation.
void TfrmInfo::FormShow() { lblROMFilename->setText(QString::fromStdString(ImageName)); }

void TfrmInfo::FormDestroy() {
  TWindowSlot& slot = SettingsRecord.Slot[SLOT_INFO];
  slot.Left = x();
  slot.Top = y();
}

void TfrmInfo::Update() {
  // The heading labels are taken from the edits, so they show whatever FormCreate put into them.
  lblName->setText(txtName->text());
  lblDeveloper->setText(txtDeveloper->text());
  QString publisher;
  if (GameDBFound) {
    TShortStr year;
    GameDB_YearText(GameDBRecord.ReleaseDate, year);
    // A non-empty year goes before the publisher, separated by a space, as in "1991 " followed by
    // the publisher's name.
    if (year.Len) publisher = ToQString(year) + " ";
  }
  lblPublisher->setText(publisher + txtPublisher->text());
}

void TfrmInfo::PageControl1Change() { Update(); }

void TfrmInfo::PageControl1Enter() { Update(); }

bool TfrmInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PageControl1 && event->type() == QEvent::FocusIn) PageControl1Enter();
  // The event is passed on, not consumed, so the tab widget still gets its focus.
  return QDialog::eventFilter(watched, event);
}
