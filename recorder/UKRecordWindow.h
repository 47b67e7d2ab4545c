#pragma once

#include <QWidget>

class TrecordWindow : public QWidget {
  Q_OBJECT
public:
  explicit TrecordWindow(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TrecordWindow* recordWindow;
