/*
 * Wraps one libswresample context that turns decoded audio into interleaved 16-bit samples. Open
 * builds the context and remembers its settings. Convert and Drain both run through Append, which
 * grows the caller's vector, converts into it and cuts it back to what came out. Reset builds the
 * context anew from the remembered settings, so Open must have succeeded once before any of these
 * can work.
 */
#include "platform/audio/AudioConverter.h"

#include "platform/media/MediaLibraries.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// A format outside the list gives AV_SAMPLE_FMT_NONE, which Open turns into E_INVALIDARG.
AVSampleFormat AVFormat(TMFSampleFormat AFormat, bool APlanar) {
  AVSampleFormat f;
  switch (AFormat) {
    case sfU8: f = AV_SAMPLE_FMT_U8; break;
    case sfS16: f = AV_SAMPLE_FMT_S16; break;
    case sfS32: f = AV_SAMPLE_FMT_S32; break;
    case sfFloat: f = AV_SAMPLE_FMT_FLT; break;
    case sfDouble: f = AV_SAMPLE_FMT_DBL; break;
    case sfS64: f = AV_SAMPLE_FMT_S64; break;
    default: return AV_SAMPLE_FMT_NONE;
  }
  return APlanar ? av_get_planar_sample_fmt(f) : f;
}

}  // namespace

TAudioConverter::~TAudioConverter() { Close(); }

void TAudioConverter::Close() { swr_free(&FSwr); }

// With one channel, planar and interleaved data are the same single plane, so the planar flag
// counts only from two channels up. A converter opened for planar mono float therefore accepts
// interleaved mono float at the same rate.
bool TAudioConverter::Accepts(TMFSampleFormat AFormat, bool APlanar, int AChannels, int ARate) const {
  return FSwr && AFormat == FInFormat && (APlanar || AChannels == 1) == (FInPlanar || FInChannels == 1) &&
         AChannels == FInChannels && ARate == FInRate;
}

HRESULT TAudioConverter::Open(TMFSampleFormat AInFormat, bool AInPlanar, int AInChannels, int AInRate, int AOutChannels,
                              int AOutRate, int AHalfFilterLength) {
  // Closing comes before the checks, so a failed Open leaves the converter closed, not on its
  // former settings.
  Close();
  const AVSampleFormat in = AVFormat(AInFormat, AInPlanar);
  // Beyond the highest rate audio is made at, a file's rate is a lie: the resampler's filter grows with
  // the ratio of the rates and would take minutes to build.
  if (in == AV_SAMPLE_FMT_NONE || AInChannels <= 0 || AInChannels > 64 || AInRate <= 0 || AInRate > kMaxAudioRate ||
      AOutChannels <= 0 || AOutChannels > 64 || AOutRate <= 0 || AOutRate > kMaxAudioRate || AHalfFilterLength <= 0)
    return E_INVALIDARG;
  MediaSetUp();
  AVChannelLayout inLayout, outLayout;
  av_channel_layout_default(&inLayout, AInChannels);
  av_channel_layout_default(&outLayout, AOutChannels);
  int r = swr_alloc_set_opts2(&FSwr, &outLayout, AV_SAMPLE_FMT_S16, AOutRate, &inLayout, in, AInRate, 0, nullptr);
  // The option takes the whole filter length: 16 taps a side become 32. It must be set before
  // swr_init, which builds the filter, and so must the matrix below.
  if (r >= 0) r = av_opt_set_int(FSwr, "filter_size", 2 * AHalfFilterLength, 0);
  if (r >= 0 && AInChannels == 1) {
    // One channel is heard at the same level on every speaker (the standard matrix lowers it by 3 dB).
    std::vector<double> matrix(size_t(AOutChannels), 1.0);
    r = swr_set_matrix(FSwr, matrix.data(), 1);
  }
  if (r >= 0) r = swr_init(FSwr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (r < 0) {
    swr_free(&FSwr);
    return MF_E_INVALIDMEDIATYPE;
  }
  FInFormat = AInFormat;
  FInPlanar = AInPlanar;
  FInChannels = AInChannels;
  FInRate = AInRate;
  FOutChannels = AOutChannels;
  FOutRate = AOutRate;
  FHalfFilterLength = AHalfFilterLength;
  return S_OK;
}

HRESULT TAudioConverter::Append(const uint8_t* const* APlanes, int AFrames, std::vector<int16_t>& AOut) {
  if (!FSwr) return MF_E_NOT_INITIALIZED;
  for (;;) {
    // An upper bound that includes what the filter still holds. With 1000 frames and two output
    // channels the vector grows by 2000 values; if 980 frames come out, it is cut back to 1960 new
    // ones.
    const int capacity = swr_get_out_samples(FSwr, AFrames);
    if (capacity < 0) return HResultFromAVError(capacity);
    if (capacity == 0) return S_OK;
    const size_t old = AOut.size();
    AOut.resize(old + size_t(capacity) * size_t(FOutChannels));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(AOut.data() + old)};
    const int n = swr_convert(FSwr, out, capacity, const_cast<const uint8_t**>(APlanes), AFrames);
    if (n < 0) {
      AOut.resize(old);
      return HResultFromAVError(n);
    }
    AOut.resize(old + size_t(n) * size_t(FOutChannels));
    // Input goes in whole; when draining, go on until the filter is empty.
    if (APlanes || n == 0) return S_OK;
  }
}

HRESULT TAudioConverter::Convert(const uint8_t* const* APlanes, int AFrames, std::vector<int16_t>& AOut) {
  // Null planes would make Append drain the filter, so they stop here.
  if (!APlanes || AFrames <= 0) return FSwr ? S_OK : MF_E_NOT_INITIALIZED;
  return Append(APlanes, AFrames, AOut);
}

HRESULT TAudioConverter::Drain(std::vector<int16_t>& AOut) {
  // Draining tells the context that its input has ended, so Reset follows even after an error. The
  // error of the draining is reported first.
  const HRESULT hr = Append(nullptr, 0, AOut);
  const HRESULT r = Reset();
  return FAILED(hr) ? hr : r;
}

HRESULT TAudioConverter::Reset() {
  if (!FSwr) return MF_E_NOT_INITIALIZED;
  // Open takes its arguments by value and Close leaves the fields alone, so the settings survive
  // the rebuild.
  return Open(FInFormat, FInPlanar, FInChannels, FInRate, FOutChannels, FOutRate, FHalfFilterLength);
}
