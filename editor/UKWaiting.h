#pragma once

#include <QDialog>

class TKWaiting : public QDialog {
  Q_OBJECT
public:
  explicit TKWaiting(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKWaiting* KWaiting;
