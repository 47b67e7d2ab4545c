#pragma once
// The object timing dialog: the start and end of the selected object typed to the millisecond or
// pushed against its neighbours on its track, never overlapping them and never shorter than its
// keyframes and transitions allow.

#include <QDialog>

class QPushButton;
class QTimeEdit;
class TKGlyphButton;
class TKLabel;
class TKObject;
class TKPanel;

class TKTiming : public QDialog {
  Q_OBJECT
public:
  explicit TKTiming(QWidget* AParent = nullptr);

  int Tag = 0;
  TKLabel* lbTimeStartEnd;
  QTimeEdit* edTimeStart;
  QTimeEdit* edTimeEnd;
  TKGlyphButton* btnFixedDuration;
  QPushButton* btnExtendLeft;
  QPushButton* btnExtendRight;
  QPushButton* btnMoveLeft;
  QPushButton* btnMoveRight;
  TKPanel* pButtons;
  QPushButton* btnSave;
  QPushButton* btnCancel;

  // True when the user saved; the times are then TimeStart and TimeEnd.
  bool Execute(TKObject* AObject);
  // What the edits hold, in whole milliseconds.
  int TimeStart() const;
  int TimeEnd() const;

  void btnSaveClick();
  void btnCancelClick();
  void btnFixedDurationClick();
  void btnExtendLeftClick();
  void btnExtendRightClick();
  void btnMoveLeftClick();
  void btnMoveRightClick();
  void edTimeStartChange();
  void edTimeEndChange();

private:
  // Both edits, as changes of the dialog's own.
  void SetTimes(int AStart, int AEnd);
  bool Fixed() const;

  // In milliseconds.
  int CrtDuration = 0;
  int MinDuration = 0;
  int MinStart = 0;
  int MaxEnd = 0;
};

// Created once at start, kept for the whole run.
extern TKTiming* KTiming;
