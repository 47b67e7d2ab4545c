#pragma once

#include <QWidget>

class TpreviewCamera : public QWidget {
  Q_OBJECT
public:
  explicit TpreviewCamera(QWidget* AParent = nullptr);
};

// Created once at start, kept for the whole run.
extern TpreviewCamera* previewCamera;
