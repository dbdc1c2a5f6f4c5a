// TfrmInfo, the ROM information dialog: a Summary page about the loaded
// image and a Database page with what the game database knows about it.
// The Info_* routines build the Summary's texts, each from its own default.
#pragma once

#include <QDialog>

#include "frame/common.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TLine;

void Info_FormatText(TShortStr& out);
void Info_SizeText(TShortStr& out);
// The loaded machine's serial text (its row's VersionText: the Super
// Famicom's from its header, the NES's from the game database), else "Not
// Available".
void Info_VersionText(TShortStr& out);
void Info_VideoSystemText(TShortStr& out);
void Info_DateModifiedText(TShortStr& out);
void Info_RatingText(TShortStr& out);
void Info_LastPlayedText(TShortStr& out);
void Info_ProfileText(TShortStr& out);
void Info_BoardProfileText(TShortStr& out);
// "512 KB", "1.5 MB", "100 B".
void Info_ByteSizeText(uint32_t bytes, TShortStr& out);
// "dd/mm/yyyy h:mm AM" from a DOS date-time.
void Info_DateTimeText(uint32_t dosDateTime, TShortStr& out);

class TfrmInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInfo(QWidget* parent = nullptr);
  ~TfrmInfo() override;

  QTabWidget* PageControl1;
  QWidget *tabSummary, *tabInfo;
  // Database page
  QLineEdit *txtName, *txtPublisher, *txtDate, *txtDeveloper, *txtGenre, *txtPrice, *txtPlayers;
  QPlainTextEdit* mmoComments;
  QLabel* lblComments;
  QPushButton *btnCancel, *btnOk, *btnApply;
  // Summary page: caption labels and their values
  QLabel *lblFilename, *lblFormat, *lblSize, *lblSerial, *lblVideoSystem, *lblDateModified, *lblLanguage,
      *lblLastPlayed, *lblProfile;
  QLabel *lblROMFilename, *lblFormatB, *lblSizeB, *lblSerialB, *lblVideoSystemB, *lblDateModifiedB,
      *lblLanguageB, *lblLastPlayedB, *lblProfileB;
  TLine *Line1, *Line2;
  QFrame* Shape1;
  QLabel *lblName, *lblDeveloper, *lblPublisher;

 public slots:
  // The large labels beside the frame from the Database page's fields.
  void Update();
  void PageControl1Change();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void PageControl1Enter();
};
