#pragma once
// The export dialog: format, name and folder, time range and speed, frame rate, size, quality,
// sound and the HTML5 page of the active project's export options. The options reach the project
// only when the user presses "Export", all at once.

#include <QDialog>
#include <QString>

#include "model/UKProject.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TKCheckBox;
class TKColorButton;
class TKGPEditEx;
class TKGlyphButton;
class TKLabel;
class TKLinkLabel;
class TKPanel;
class TKSpinEdit;

class Tkexport : public QDialog {
  Q_OBJECT
public:
  explicit Tkexport(QWidget* AParent = nullptr);

  // Runs the dialog for the editor's active project (false at once without one). With ASelection
  // the range AStart to AEnd (ms) is checked and shown whatever the options say. True when the
  // user confirmed with "Export"; the options have then been written to the project.
  bool Execute(bool ASelection, int AStart, int AEnd);

  // " Video File "
  QGroupBox* gbOutputFile;
  TKLabel* lformat;
  QComboBox* cbformat;
  TKLabel* lname;
  QLineEdit* edFilename;
  TKLabel* lfolder;
  TKLinkLabel* edFilePath;
  TKGlyphButton* btnFolder;
  TKCheckBox* cbSelection;
  TKGlyphButton* btnPaste;
  QTimeEdit* edTimeStart;
  QTimeEdit* edTimeEnd;
  TKGPEditEx* edVideoSpeed;
  // " Video "
  QGroupBox* gbVideo;
  TKLabel* lframerate;
  QComboBox* cbFramerate;
  QComboBox* cbFramerateGIF;
  TKLabel* lbFrameRateMode;
  QComboBox* cbFrameRateMode;
  TKLabel* lsize;
  QComboBox* cbSize;
  TKSpinEdit* edWidth;
  TKGlyphButton* btnAspectRatio;
  TKSpinEdit* edHeight;
  QComboBox* cbScale;
  TKColorButton* btnColor;
  TKLabel* lboptimize;
  QComboBox* cbOptimizeGif;
  TKColorButton* btnGifColor;
  TKGPEditEx* edQuality;
  // " Audio "
  QGroupBox* gbAudio;
  TKCheckBox* edAudio;
  TKLabel* laudiobitrate;
  QComboBox* cbAudioBitrate;
  TKCheckBox* edAudioPitch;
  // " HTML File "
  QGroupBox* gbHtml;
  TKCheckBox* edHtml5;
  TKLabel* latstart;
  QComboBox* cbatstart;
  TKLabel* latend;
  QComboBox* cbatend;
  QLineEdit* edurl;
  TKCheckBox* edcontrols;
  // the button band
  TKPanel* pButtons;
  QPushButton* btnCreate;
  QPushButton* btnCancel;

  // The active project's size, read when the dialog opens.
  int projW = 0;
  int projH = 0;
  // The working copy of the options.
  TKProjectExportOptions tmpoptions;
  // The folder the folder label shows.
  QString FilePath() const { return FFilePath; }

  void FormCreate();
  void cbformatChange();
  void btnCreateClick();
  void btnCancelClick();
  void btnFolderClick();
  void cbSizeChange();
  void btnAspectRatioClick();
  void cbScaleChange();
  void edWidthChange();
  void edHeightChange();
  void edColorChangeColor();
  void edGifColorChangeColor();
  void cbOptimizeGifChange();
  void cbFrameRateModeChange();
  void edAudioClick();
  void edVideoSpeedChange();
  void cbSelectionClick();
  void edTimeStartChange();
  void edTimeEndChange();
  void btnPasteClick();
  void edHtml5Click();
  void cbatendChange();
  void edFilenameExit();
  void edFilePathClick();
  void edFilePathMouseEnter();
  void edFilePathMouseLeave();

  // The name as the name edit leaves it: trimmed, without / \ : * ? " < > and commas.
  static QString CleanExportName(const QString& AName);
  // AName with its extension replaced by AExtension (appended when it has none); an extension
  // that differs only in case is kept.
  static QString ChangeExportExtension(const QString& AName, const QString& AExtension);

Q_SIGNALS:
  // "Export" put AFolder first in the videos-folder list: the main window's videos list follows.
  void VideosFolderAdded(const QString& AFolder);

private:
  // The format code of the selected item; 0 when none is selected.
  int SelectedFormat() const;
  void SetFilePath(const QString& AFolder);
  void SetTimes(int AStart, int AEnd);
  int ProjectTimeEnd() const;

  // Set while Execute confirms (btnCreateClick).
  bool FConfirmed = false;
  QString FFilePath;
};

// Created once at start, kept for the whole run.
extern Tkexport* kexport;
