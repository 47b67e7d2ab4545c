#include "recorder/UKPreviewCamera.h"

TpreviewCamera* previewCamera = nullptr;

TpreviewCamera::TpreviewCamera(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("previewCamera"));
}
