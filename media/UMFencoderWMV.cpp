/*
 * Adapts TMFEncoder to WMV video and WMA audio. The bit rate follows picture size, frame rate and
 * quality, pictures go in top row first, and the audio output type is picked from the list the
 * platform offers.
 */
#include "media/UMFencoderWMV.h"

#include "media/UMFApi.h"
#include "platform/media/MediaLibraries.h"

#include <cmath>
#include <cstring>

TMFEncoderWMV::TMFEncoderWMV() {
  FOutputGuid = MFVideoFormat_WMV3;
  FFileNameExt = QStringLiteral(".wmv");
}

uint32_t WMVBitrate(int AWidth, int AHeight, int AVideoFramePS, int AQuality) {
  // In 64 bits: a large picture at a high rate would overflow 32.
  const int64_t p = int64_t(AWidth) * AHeight * 4 * AVideoFramePS;
  // For 1920 x 1080 at 30 frames per second and quality 80: 248832000 x 0.07 x 0.8 = 13934592.
  const double rate = std::nearbyint(double(p) * 0.07 * AQuality / 100.0);
  // Clamped before the cast, because converting an out-of-range double to uint32_t is undefined.
  return rate <= 0 ? 0 : rate >= 4294967295.0 ? 4294967295u : uint32_t(rate);
}

HRESULT TMFEncoderWMV::CreateVideoOutputType(TMFMediaType& AType) {
  AType.Clear();
  AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  AType.SetGUID(MF_MT_SUBTYPE, FOutputGuid);
  AType.SetUINT32(MF_MT_AVG_BITRATE, WMVBitrate(FWidth, FHeight, FVideoFramePS, FQuality));
  AType.SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
  SetAttributeSize(AType, MF_MT_FRAME_SIZE, FWidth, FHeight);
  SetAttributeRatio(AType, MF_MT_FRAME_RATE, FVideoFramePS, 1);
  return SetAttributeRatio(AType, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
}

HRESULT TMFEncoderWMV::CreateVideoInputType(TMFMediaType& AType) {
  const HRESULT hr = TMFEncoder::CreateVideoInputType(AType);
  if (FAILED(hr)) return hr;
  // The rows go in top row first, as the caller gives them.
  return AType.SetUINT32(MF_MT_DEFAULT_STRIDE, uint32_t(FWidth * 4));
}

// No flip here: the positive stride set in CreateVideoInputType declares this row order, so the
// two must change together.
void TMFEncoderWMV::CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) {
  std::memcpy(ADestination, ASource, size_t(FWidth) * size_t(FHeight) * 4);
}

// Returns the index of the first 44100 Hz stereo type, otherwise 0 for the first entry, or -1 for
// an empty list.
int SelectWMAType(const std::vector<TMFMediaType>& ATypes) {
  for (size_t i = 0; i < ATypes.size(); ++i)
    if (ATypes[i].GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND) == 44100 &&
        ATypes[i].GetUINT32(MF_MT_AUDIO_NUM_CHANNELS) == 2)
      return int(i);
  return ATypes.empty() ? -1 : 0;
}

HRESULT TMFEncoderWMV::CreateAudioOutputType(TMFMediaType& AType) {
  std::vector<TMFMediaType> types;
  const HRESULT hr = MFTranscodeGetAudioOutputAvailableTypes(MFAudioFormat_WMAudioV8, types);
  if (FAILED(hr)) return hr;
  const int chosen = SelectWMAType(types);
  if (chosen < 0) return MF_E_INVALIDMEDIATYPE;
  AType.Clear();
  // Takes over the offered type whole; FAudioFramePS and FAudioBytesPS play no part in the choice.
  return types[size_t(chosen)].CopyAllItems(AType);
}
