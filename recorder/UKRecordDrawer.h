#pragma once

#include <QWidget>

class Tdrawerbuttons : public QWidget {
  Q_OBJECT
public:
  explicit Tdrawerbuttons(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern Tdrawerbuttons* drawerbuttons;
