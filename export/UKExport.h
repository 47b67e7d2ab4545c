#pragma once

#include <QDialog>

class Tkexport : public QDialog {
  Q_OBJECT
public:
  explicit Tkexport(QWidget* AParent = nullptr);
  // The export options of the active project; ASelection offers the range AStart to AEnd (ms).
  // True when the user chose to export.
  bool Execute(bool ASelection, int AStart, int AEnd);
};

// Created once at start, kept for the whole run.
extern Tkexport* kexport;
