#pragma once
// The audio-only encoders: AAC in ".m4a" and MP3 in ".mp3".

#include "media/UMFencoder.h"

class TMFEncoderAAC : public TMFEncoder {
public:
  TMFEncoderAAC();
};

class TMFEncoderMP3 : public TMFEncoder {
public:
  TMFEncoderMP3();

protected:
  HRESULT CreateAudioOutputType(TMFMediaType& AType) override;
  HRESULT CreateAudioInputType(TMFMediaType& AType) override;
};
