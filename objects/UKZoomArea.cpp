#include "objects/UKZoomArea.h"

TKZoomArea::TKZoomArea(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Zoom Area ") + QString::number(FObjectId);
}
