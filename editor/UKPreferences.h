#pragma once
// The preferences: the update check, the quick-setup wizards, the confirmation messages, the
// default durations of new objects, animations and transitions, and the temporary storage folder.
// Nothing reaches the settings record unless the user saves.

#include <QDialog>

class QPushButton;
class TKCheckBox;
class TKGlyphButton;
class TKGPEditEx;
class TKLabel;
class TKLinkLabel;
class TKPanel;

class Tpreferences : public QDialog {
  Q_OBJECT
public:
  explicit Tpreferences(QWidget* AParent = nullptr);

  int Tag = 0;
  TKCheckBox* EdCfu;
  TKCheckBox* edShowSRconfigurator;
  TKCheckBox* edShowVRconfigurator;
  TKLabel* lbConfirmation;
  TKCheckBox* edCMDelete;
  TKCheckBox* edCMTrim;
  TKCheckBox* edCMSplit;
  TKLabel* lbDurations;
  TKGPEditEx* edObject;
  TKGPEditEx* edAnimation;
  TKGPEditEx* edTransition;
  TKLabel* lbFolder;
  TKLinkLabel* edFilePath;
  TKGlyphButton* btnFolder;
  TKGlyphButton* btnReset;
  TKPanel* pButtons;
  QPushButton* btnSave;
  QPushButton* btnCancel;

  // True when the user saved.
  bool Execute();
  // The folder the dialog shows (the label may show it shortened).
  QString Folder() const { return FFolder; }

  void FormCreate();
  void btnSaveClick();
  void btnCancelClick();
  void btnFolderClick();
  void btnResetClick();
  void edFilePathClick();
  void edFilePathMouseEnter();
  void edFilePathMouseLeave();

private:
  void SetFolder(const QString& AFolder);

  QString FFolder;
};

// Created once at start, kept for the whole run.
extern Tpreferences* preferences;
