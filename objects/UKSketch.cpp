#include "objects/UKSketch.h"

TKSketch::TKSketch(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Sketch ") + QString::number(FObjectId);
}
