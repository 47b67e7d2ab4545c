#include "objects/UKBlur.h"

TKBlur::TKBlur(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video Effect ") + QString::number(FObjectId);
}
