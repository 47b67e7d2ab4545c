#include "objects/UKAudioTTS.h"

TKAudioTTS::TKAudioTTS(TKProject* AProject, TKObjectType AObjectType) : TKAudio(AProject, AObjectType) {
  FObjectName = QStringLiteral("Text-to-Speech ") + QString::number(FObjectId);
  FCanResizeTimeline = false;
  FCanSplit = false;
}
