#include "objects/UKText.h"

TKText::TKText(TKProject* AProject, TKObjectType AObjectType) : TKShape(AProject, AObjectType) {
  FObjectName = QStringLiteral("Text ") + QString::number(FObjectId);
}
