#pragma once

#include <QWidget>

class TrecordEffect : public QWidget {
  Q_OBJECT
public:
  explicit TrecordEffect(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TrecordEffect* recordEffect;
