#pragma once

#include <QDialog>

class TKPasteProperties : public QDialog {
  Q_OBJECT
public:
  explicit TKPasteProperties(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKPasteProperties* KPasteProperties;
