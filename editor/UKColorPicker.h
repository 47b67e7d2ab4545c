#pragma once

#include <QDialog>

class TKColorPicker : public QDialog {
  Q_OBJECT
public:
  explicit TKColorPicker(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKColorPicker* KColorPicker;
