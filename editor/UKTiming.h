#pragma once

#include <QDialog>

class TKTiming : public QDialog {
  Q_OBJECT
public:
  explicit TKTiming(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKTiming* KTiming;
