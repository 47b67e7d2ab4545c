#pragma once

#include <QDialog>

class TKMessageBox : public QDialog {
  Q_OBJECT
public:
  explicit TKMessageBox(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKMessageBox* KMessageBox;
