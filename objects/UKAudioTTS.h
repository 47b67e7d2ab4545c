#pragma once
// Spoken text made by text-to-speech: a sound whose text and voice settings are kept, so that the
// speech can be edited and made again. The dialog hands its speech over as "tts.wav" in the working
// folder.

#include "foundation/UKTypes.h"
#include "objects/UKAudio.h"

class TKAudioTTS : public TKAudio {
public:
  TKAudioTTS(TKProject* AProject, TKObjectType AObjectType);

  QString GetText() override;
  // Stores the text (without surrounding blanks) and the voice settings.
  void SetTextData(const QString& AText, const TKTTSRecord& ATTSRecord);
  // Replaces the speech by the wave file AFileName, which is moved into the working folder. The
  // old file is deleted unless another object still names it.
  void UpdateMedia(const QString& AFileName);
};
