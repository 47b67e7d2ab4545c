/*
 * Configures TMFEncoder for sound alone: the constructors switch video off and pick the extension,
 * and the MP3 variant also replaces the output type.
 */
#include "media/UMFencoderAAC.h"

TMFEncoderAAC::TMFEncoderAAC() {
  FFileNameExt = QStringLiteral(".m4a");
  FVideo = false;
}

TMFEncoderMP3::TMFEncoderMP3() {
  FFileNameExt = QStringLiteral(".mp3");
  // SetParams sets FVideo anew, so the caller must still pass a width or height of 0.
  FVideo = false;
}

HRESULT TMFEncoderMP3::CreateAudioOutputType(TMFMediaType& AType) {
  AType.Clear();
  AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  AType.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_MP3);
  AType.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32_t(FAudioFramePS));
  AType.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
  return AType.SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, uint32_t(FAudioBytesPS));
}

HRESULT TMFEncoderMP3::CreateAudioInputType(TMFMediaType& AType) { return TMFEncoder::CreateAudioInputType(AType); }
