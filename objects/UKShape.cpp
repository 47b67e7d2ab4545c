#include "objects/UKShape.h"

TKShape::TKShape(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Shape ") + QString::number(FObjectId);
}
