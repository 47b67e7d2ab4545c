#pragma once

#include <QDialog>

class TKRecordingTime : public QDialog {
  Q_OBJECT
public:
  explicit TKRecordingTime(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKRecordingTime* KRecordingTime;
