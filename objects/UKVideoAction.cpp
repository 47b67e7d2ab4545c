#include "objects/UKVideoAction.h"

TKVideoAction::TKVideoAction(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video Action ") + QString::number(FObjectId);
  FHasPlacement = false;
  FCanResizeTimeline = false;
  FCanAddAnimation = false;
  FCanSplit = false;
}
