#pragma once

#include <QDialog>

class TKCopyProperties : public QDialog {
  Q_OBJECT
public:
  explicit TKCopyProperties(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TKCopyProperties* KCopyProperties;
