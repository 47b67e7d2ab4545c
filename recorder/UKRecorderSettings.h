#pragma once

#include <QDialog>

class TKRecorderSettings : public QDialog {
  Q_OBJECT
public:
  explicit TKRecorderSettings(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKRecorderSettings* KRecorderSettings;
