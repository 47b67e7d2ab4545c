#include "objects/UKTransition.h"

TKTransition::TKTransition(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video Transition ") + QString::number(FObjectId);
  FHasPlacement = false;
  FCanAddAnimation = false;
  FCanSplit = false;
}
