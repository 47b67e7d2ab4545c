#include "objects/UKVideo.h"

TKVideo::TKVideo(TKProject* AProject, TKObjectType AObjectType) : TKImage(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video ") + QString::number(FObjectId);
}
