#pragma once
// A modeless busy note with one changing info line, shown around short blocking work.

#include <QDialog>

class TKCharImage;
class TKLabel;

class TKWaiting : public QDialog {
  Q_OBJECT
public:
  explicit TKWaiting(QWidget* AParent = nullptr);

  // Shows the note on top of the other windows with an empty info line.
  void Execute();
  void UpdateInfo(const QString& AInfo);
  void FormCreate();

  int Tag = 0;
  TKCharImage* icon;
  TKLabel* lbtext;
  TKLabel* lbinfo;
};

// Created once at start, kept for the whole run.
extern TKWaiting* KWaiting;
