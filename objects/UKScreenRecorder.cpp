#include "objects/UKScreenRecorder.h"

TKScreenRecorder::TKScreenRecorder(TKProject* AProject, TKObjectType AObjectType) : TKVideo(AProject, AObjectType) {
  FObjectName = QStringLiteral("Screen Recording ") + QString::number(FObjectId);
}
