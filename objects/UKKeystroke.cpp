#include "objects/UKKeystroke.h"

TKKeystroke::TKKeystroke(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Keystroke ") + QString::number(FObjectId);
}
