#pragma once

#include <QDialog>

class Tpreferences : public QDialog {
  Q_OBJECT
public:
  explicit Tpreferences(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern Tpreferences* preferences;
