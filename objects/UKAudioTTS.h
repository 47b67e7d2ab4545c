#pragma once
// Spoken text made by text-to-speech.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "objects/UKAudio.h"

class TKAudioTTS : public TKAudio {
public:
  TKAudioTTS(TKProject* AProject, TKObjectType AObjectType);
};
