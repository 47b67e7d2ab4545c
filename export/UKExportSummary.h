#pragma once

#include <QDialog>

class TKExportSummary : public QDialog {
  Q_OBJECT
public:
  explicit TKExportSummary(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKExportSummary* KExportSummary;
