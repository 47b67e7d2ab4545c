#pragma once

#include <QDialog>

class TkProgressForm : public QDialog {
  Q_OBJECT
public:
  explicit TkProgressForm(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TkProgressForm* kProgressForm;
