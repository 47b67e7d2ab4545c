#include "objects/UKImage.h"

TKImage::TKImage(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Image ") + QString::number(FObjectId);
}
