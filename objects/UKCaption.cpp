#include "objects/UKCaption.h"

TKCaption::TKCaption(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Caption ") + QString::number(FObjectId);
  FHasPlacement = false;
  FCanAddAnimation = false;
  FCanSplit = false;
}
