#pragma once

#include <QDialog>

class TKCloud : public QDialog {
  Q_OBJECT
public:
  explicit TKCloud(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKCloud* KCloud;
