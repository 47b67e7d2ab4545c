#pragma once

#include <QDialog>

class TKVideoRecorderSettings : public QDialog {
  Q_OBJECT
public:
  explicit TKVideoRecorderSettings(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKVideoRecorderSettings* KVideoRecorderSettings;
