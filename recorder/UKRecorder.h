#pragma once

#include <QDialog>

class TKRecorder : public QDialog {
  Q_OBJECT
public:
  explicit TKRecorder(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKRecorder* KRecorder;
