#pragma once
// The small modal dialog after an export: where the file was written, how large it is (with the
// video beside an HTML5 page), and buttons to open the file or show it in its folder.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>

class QPushButton;
class TKCharImage;
class TKLabel;
class TKPanel;

class TKExportSummary : public QDialog {
  Q_OBJECT
public:
  explicit TKExportSummary(QWidget* AParent = nullptr);
  ~TKExportSummary() override;

  // Shows the summary of AFileName modally, with the files ABeside it that the user got as well
  // (a recording's separate voice and sound); the form's Tag (0).
  int Execute(const QString& AFileName, const QStringList& ABeside = {});
  // Fills the text and the buttons for AFileName, as Execute shows them.
  void ShowFile(const QString& AFileName, const QStringList& ABeside = {});

  void btnViewClick();
  void btnOpenClick();
  void btnCloseClick();
  void FormCreate();

  int Tag = 0;
  TKLabel* lbtext;
  QPushButton* btnView;
  QPushButton* btnOpen;
  QPushButton* btnClose;
  TKPanel* pButtons;
  TKCharImage* icon;
  QString FFileName;
};

// The size of a file as the summary shows it: bytes below 1 KB, then whole KB, MB or GB.
QString FileSizeText(int64_t ASize);

// Created once at start, kept for the whole run.
extern TKExportSummary* KExportSummary;
