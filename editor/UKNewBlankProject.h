#pragma once

#include <QDialog>

class Tnewblankproject : public QDialog {
  Q_OBJECT
public:
  explicit Tnewblankproject(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern Tnewblankproject* newblankproject;
