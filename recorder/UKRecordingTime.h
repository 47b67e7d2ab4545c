#pragma once
// The longest a recording may run, as hours, minutes and seconds (the settings' TimeLimit).

#include <QDialog>

class QLabel;
class QPushButton;
class QTimeEdit;

class TKRecordingTime : public QDialog {
  Q_OBJECT
public:
  explicit TKRecordingTime(QWidget* AParent = nullptr);

  // Shows the current limit and stores the edited one when the user saves.
  void Execute();
  void btnSaveClick();
  void btnCancelClick();

  int Tag = 0;  // 1 Save, 0 anything else
  QLabel* lbcaption;
  QTimeEdit* edTime;
  QWidget* pButtons;
  QPushButton* btnSave;
  QPushButton* btnCancel;
};

// Created once at start, kept for the whole run.
extern TKRecordingTime* KRecordingTime;
