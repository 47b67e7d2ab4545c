#pragma once
// The new blank project dialog: the name and the canvas size of a new empty project, typed or
// taken from the size presets.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TKLabel;
class TKPanel;
class TKSpinEdit;

class Tnewblankproject : public QDialog {
  Q_OBJECT
public:
  explicit Tnewblankproject(QWidget* AParent = nullptr);

  int Tag = 0;
  TKLabel* lbName;
  QLineEdit* edName;
  TKLabel* lbPresets;
  QComboBox* cbpresets;
  TKLabel* lbWidth;
  TKSpinEdit* edWidth;
  TKLabel* lbHeight;
  TKSpinEdit* edHeight;
  TKPanel* pButtons;
  QPushButton* btnCreate;
  QPushButton* btnCancel;

  // True when the user pressed Create. The edits' values come back in both cases; after a cancel
  // the caller ignores them.
  bool Execute(QString& AName, int& AWidth, int& AHeight);

  void FormCreate();
  void cbpresetsChange();
  void btnCreateClick();
  void btnCancelClick();
};

// Created once at start, kept for the whole run.
extern Tnewblankproject* newblankproject;
