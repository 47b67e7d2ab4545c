#include "objects/UKAudio.h"

TKAudio::TKAudio(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Audio ") + QString::number(FObjectId);
  FHasPlacement = false;
  FCanAddAnimation = false;
}
