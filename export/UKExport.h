#pragma once

#include <QDialog>

class Tkexport : public QDialog {
  Q_OBJECT
public:
  explicit Tkexport(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern Tkexport* kexport;
