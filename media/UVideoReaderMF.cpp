#include "media/UVideoReaderMF.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/UCodecThreads.h"
#include "codec/UDecoderKernels.h"
#include "foundation/UKMath.h"
#include "media/UMFApi.h"
#include "media/UMFColorConverter.h"

namespace {

void Rgb24Rows(const TMFSourceSample& S, int AWidth, int ARowBegin, int ARowEnd, uint8_t* APixels, int AStride) {
  for (int y = ARowBegin; y < ARowEnd; ++y) {
    const uint8_t* src = S.Plane(0) + ptrdiff_t(y) * S.Stride(0);
    uint8_t* dst = APixels + ptrdiff_t(y) * AStride;
    for (int x = 0; x < AWidth; ++x) {
      dst[4 * x] = src[3 * x];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x + 2];
      dst[4 * x + 3] = 255;
    }
  }
}

// YUY2 rows through the kernel pair of the screen codec, 16 pixels at a time; the last group of a
// row is taken from a padded copy.
void Yuy2Rows(const TMFSourceSample& S, int AWidth, int ARowBegin, int ARowEnd, uint8_t* APixels, int AStride) {
  const TDecoderKernels& k = BestDecoderKernels();
  alignas(16) uint8_t packed[32];
  alignas(16) uint8_t planar[48];
  alignas(16) uint8_t pixels[64];
  const int rowBytes = (AWidth + 1) / 2 * 4;
  for (int y = ARowBegin; y < ARowEnd; ++y) {
    const uint8_t* src = S.Plane(0) + ptrdiff_t(y) * S.Stride(0);
    uint8_t* dst = APixels + ptrdiff_t(y) * AStride;
    for (int x = 0; x < AWidth; x += 16) {
      const int n = std::min(16, AWidth - x);
      const int bytes = std::min(32, rowBytes - 2 * x);
      std::memset(packed, 0, sizeof(packed));
      std::memcpy(packed, src + 2 * x, size_t(bytes));
      k.Yuy2ToPlanar16(packed, planar, 16);
      if (n == 16) {
        k.YuvToArgb16(planar, dst + 4 * x, 16);
      } else {
        k.YuvToArgb16(planar, pixels, 16);
        std::memcpy(dst + 4 * x, pixels, size_t(n) * 4);
      }
    }
  }
}

}  // namespace

bool SampleRowsByKernels(const TMFSourceSample& ASample) {
  switch (ASample.Format()) {
    case MFVideoFormat_I420:
    case MFVideoFormat_I422:
    case MFVideoFormat_NV12:
    case MFVideoFormat_YUY2:
    case MFVideoFormat_RGB24:
      return true;
    default:
      return false;
  }
}

bool SampleToArgbRows(const TMFSourceSample& ASample, int AWidth, int AHeight, uint8_t* APixels, int AStride,
                      int ARowBegin, int ARowEnd) {
  if (!ASample.IsVideo() || ASample.Width() != AWidth || ASample.Height() != AHeight || !APixels) return false;
  ARowBegin = std::max(0, ARowBegin);
  ARowEnd = std::min(AHeight, ARowEnd);
  const TMFFormat format = ASample.Format();
  if (format == MFVideoFormat_RGB24) {
    // The decoder already turned bottom-up rows upright.
    Rgb24Rows(ASample, AWidth, ARowBegin, ARowEnd, APixels, AStride);
    return true;
  }
  if (!SampleRowsByKernels(ASample)) return false;
  auto y = [&](int ARow) { return ASample.Plane(0) + ptrdiff_t(ARow) * ASample.Stride(0); };
  auto dst = [&](int ARow) { return APixels + ptrdiff_t(ARow) * AStride; };
  const int chromaRows = format == MFVideoFormat_I422 ? 1 : 2;  // luma rows a chroma row serves
  if (ASample.Matrix() != mxBT709 || ASample.FullRange()) {
    // The codec's kernels know BT.709 at video levels only: any other picture by its own factors.
    const TYuvToRgb rows(ASample.Matrix(), ASample.FullRange());
    for (int r = ARowBegin; r < ARowEnd; ++r) {
      const int cr = r / chromaRows;
      switch (format) {
        case MFVideoFormat_NV12:
          rows.Nv12Row(y(r), ASample.Plane(1) + ptrdiff_t(cr) * ASample.Stride(1), dst(r), AWidth);
          break;
        case MFVideoFormat_YUY2:
          rows.Yuy2Row(y(r), dst(r), AWidth);
          break;
        default:
          rows.PlanarRow(y(r), ASample.Plane(1) + ptrdiff_t(cr) * ASample.Stride(1),
                         ASample.Plane(2) + ptrdiff_t(cr) * ASample.Stride(2), dst(r), AWidth);
          break;
      }
    }
    return true;
  }
  const TDecoderKernels& k = BestDecoderKernels();
  switch (format) {
    case MFVideoFormat_I420:
    case MFVideoFormat_I422:
      for (int r = ARowBegin; r < ARowEnd; ++r) {
        const int cr = r / chromaRows;
        k.YuvRowToArgb(y(r), ASample.Plane(1) + ptrdiff_t(cr) * ASample.Stride(1),
                       ASample.Plane(2) + ptrdiff_t(cr) * ASample.Stride(2), dst(r), AWidth);
      }
      return true;
    case MFVideoFormat_NV12:
      for (int r = ARowBegin; r < ARowEnd; ++r)
        k.Nv12RowToArgb(y(r), ASample.Plane(1) + ptrdiff_t(r / 2) * ASample.Stride(1), dst(r), AWidth);
      return true;
    default:
      Yuy2Rows(ASample, AWidth, ARowBegin, ARowEnd, APixels, AStride);
      return true;
  }
}

bool SampleToArgb(const TMFSourceSample& ASample, int AWidth, int AHeight, uint8_t* APixels, int AStride) {
  if (!ASample.IsVideo() || ASample.Width() != AWidth || ASample.Height() != AHeight || !APixels) return false;
  if (SampleRowsByKernels(ASample)) return SampleToArgbRows(ASample, AWidth, AHeight, APixels, AStride, 0, AHeight);
  return SUCCEEDED(ASample.CopyToArgb(APixels, AStride));
}

bool OpenMFVideoSource(const QString& AFileName, uint32_t AIndex, TMFVideoSource& ASource) {
  ASource = TMFVideoSource();
  if (FAILED(MFCreateSourceReaderFromURL(AFileName, nullptr, ASource.Reader)) || !ASource.Reader) return false;
  uint64_t duration = 0;
  if (FAILED(ASource.Reader->GetPresentationAttribute(AIndex, MF_PD_DURATION, duration)) &&
      FAILED(ASource.Reader->GetPresentationAttribute(MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, duration)))
    duration = 0;
  // Durations past the range of the program's millisecond times are not readable.
  ASource.DurationMs = duration / 10000 < uint64_t(INT32_MAX) ? int(duration / 10000) : 0;
  TMFMediaType type;
  if (ASource.DurationMs <= 0 || FAILED(ASource.Reader->GetCurrentMediaType(AIndex, type)) ||
      type.GetGUID(MF_MT_MAJOR_TYPE) != MFMediaType_Video) {
    ASource.Reader.reset();
    return false;
  }
  ASource.Subtype = type.GetGUID(MF_MT_SUBTYPE);
  uint32_t w = 0, h = 0;
  UnpackUInt64(type.GetUINT64(MF_MT_FRAME_SIZE), w, h);
  ASource.Width = int(std::min<uint32_t>(w, INT32_MAX));
  ASource.Height = int(std::min<uint32_t>(h, INT32_MAX));
  UnpackUInt64(type.GetUINT64(MF_MT_FRAME_RATE), ASource.RateNumerator, ASource.RateDenominator);
  ASource.Reader->SetStreamSelection(AIndex, true);
  return true;
}

// ---------------------------------------------------------------------------------------------

void TVideoReaderMFBase::Write(const TMFSourceSample& ASample, uint8_t* PDst) const {
  if (!SampleRowsByKernels(ASample)) {
    ASample.CopyToArgb(PDst, FWidth * 4);
    return;
  }
  // Bands of rows; with decoder threads they run on the codec's pool.
  constexpr int kBandRows = 16;
  const int bands = (FHeight + kBandRows - 1) / kBandRows;
  const int jobs = MFDecoderThreadCount() == 1 ? 1 : std::min(bands, CodecProcessorCount());
  RunCodecJobs(jobs, jobs > 1, [&](int AJob) {
    for (int b = AJob; b < bands; b += jobs)
      SampleToArgbRows(ASample, FWidth, FHeight, PDst, FWidth * 4, b * kBandRows,
                       std::min(FHeight, (b + 1) * kBandRows));
  });
}

bool TVideoReaderMFBase::ConvertOut(const TMFSourceSample& ASample, uint8_t* PDst) {
  if (!ASample.IsVideo() || ASample.Width() != FWidth || ASample.Height() != FHeight) return false;
  if (PDst) Write(ASample, PDst);
  FHeld = ASample.Clone();
  return true;
}

void TVideoReaderMFBase::CopyOut(uint8_t* PDst) const {
  if (FHeld && PDst) Write(*FHeld, PDst);
}

// ---------------------------------------------------------------------------------------------

void TVideoReaderMF::Reset() {
  FIsValid = false;
  FWidth = FHeight = FDurationMs = FNrFrames = 0;
  FFramePS = 0;
  FFrames.clear();
  preader.reset();
  ForgetPicture();
  LastFrameId = 0;
  FDecodableEnd = -1;
  FForwardRun = 0;
  FThreaded = FFirstChosen = false;
}

bool TVideoReaderMF::MakeConstantRateTable(int64_t AFileSize) {
  const double frames = double(int64_t(FDurationMs) * int64_t(FFramePS)) / 1000.0;
  // Every frame of a file takes at least the 8 bytes of a chunk or packet header.
  if (!(frames >= 1) || frames > double(AFileSize / 8)) return false;
  FNrFrames = int(Trunc(frames));
  FFrames.assign(size_t(FNrFrames) + 1, TFrameMF());
  FFrameDt = Trunc(10000000.0 / FFramePS);
  for (int i = 1; i <= FNrFrames; ++i) FFrames[size_t(i)].Time = int64_t(i - 1) * FFrameDt;
  return true;
}

void TVideoReaderMF::FinishConstantRateTable() {
  int key = 1;
  for (int j = 1; j <= FNrFrames; ++j) {
    TFrameMF& f = FFrames[size_t(j)];
    f.BeginTimeMs = int(f.Time / 10000);
    if (f.Keyframe) key = j;
    f.KeyFrameId = key;
    if (j > 1) FFrames[size_t(j - 1)].EndTimeMs = f.BeginTimeMs - 1;
  }
  FFrames[size_t(FNrFrames)].BeginTimeMs = FFrames[size_t(FNrFrames)].EndTimeMs = FDurationMs;
  FFrames[0] = TFrameMF();
  FFrames[0].BeginTimeMs = FFrames[0].EndTimeMs = -1;
  LastFrameId = 0;
}

void TVideoReaderConstantRate::OpenConstantRate(const QString& AFileName, uint32_t AIndex,
                                                void (*AReadKeyFrames)(TByteSource&, uint32_t,
                                                                       std::vector<TFrameMF>&)) {
  Reset();
  TMFVideoSource source;
  if (!OpenMFVideoSource(AFileName, AIndex, source)) return;
  FDurationMs = source.DurationMs;
  FWidth = source.Width;
  FHeight = source.Height;
  // The table needs a frame rate; there is no default.
  if (source.RateDenominator != 0)
    FFramePS = uint32_t(std::clamp<int64_t>(Round(double(source.RateNumerator) / source.RateDenominator), 0, 1000000));
  if (FFramePS == 0 || !VideoSizeUsable(FWidth, FHeight)) {
    FWidth = FHeight = 0;
    return;
  }
  try {
    TFileBytes bytes(AFileName);
    if (!bytes.IsOpen() || !MakeConstantRateTable(bytes.Size())) {
      Reset();
      return;
    }
    AReadKeyFrames(bytes, FFramePS, FFrames);
  } catch (const std::bad_alloc&) {
    Reset();
    return;
  }
  FinishConstantRateTable();
  preader = std::move(source.Reader);
  FIsValid = true;
}

int TVideoReaderMF::GetBeginTime(int AIndex) {
  return AIndex >= 0 && AIndex < FNrFrames && size_t(AIndex) < FFrames.size() ? FFrames[size_t(AIndex)].BeginTimeMs : 0;
}

void TVideoReaderMF::GetFrame(uint32_t AIndex, int ATimeMs, uint8_t* PDst) {
  if (PDst) Show(AIndex, ATimeMs, PDst);
}

const TMFSourceSample* TVideoReaderMF::GetPicture(uint32_t AIndex, int ATimeMs) {
  Show(AIndex, ATimeMs, nullptr);
  return FIsValid && LastFrameId > 0 ? FHeld.get() : nullptr;
}

void TVideoReaderMF::Show(uint32_t AIndex, int ATimeMs, uint8_t* PDst) {
  if (!FIsValid || !preader || FNrFrames <= 0 || FDecodableEnd == 0) return;
  const TFrameMF& first = FFrames[1];
  const TFrameMF& last = FFrames[size_t(FNrFrames)];
  int a = std::clamp(ATimeMs, first.BeginTimeMs, std::max(first.BeginTimeMs, last.EndTimeMs));
  // Past the last picture a file cut short holds, that picture stays.
  if (FDecodableEnd > 0 && a > FFrames[size_t(FDecodableEnd)].EndTimeMs) a = FFrames[size_t(FDecodableEnd)].BeginTimeMs;
  const TFrameMF& held = FFrames[size_t(LastFrameId)];
  if (LastFrameId > 0 && a >= held.BeginTimeMs && a <= held.EndTimeMs) {
    CopyOut(PDst);
    return;
  }
  int c = FindFrame(FFrames, FNrFrames, a);
  if (c < 1) c = 1;
  if (c == LastFrameId) {
    CopyOut(PDst);
    return;
  }
  // Seeking is the expensive step: only backwards, or more than about a second ahead into another
  // group of pictures; everything else decodes forward from where the decoder stands.
  const bool seek = c < LastFrameId + 1 || (FFrames[size_t(c)].KeyFrameId != held.KeyFrameId &&
                                            int64_t(c) > int64_t(LastFrameId) + int64_t(FFramePS));
  const bool again = TakeThreads(c, seek);
  const int64_t target = TargetOf(a, c);
  if (seek || again) preader->SetCurrentPosition(SeekOf(a, c));
  int shown = c;
  std::unique_ptr<TMFSourceSample> latest;  // the last picture passed over, should the stream end
  for (;;) {
    const TMFSourceSample* sample = nullptr;
    if (FAILED(preader->ReadSample(AIndex, 0, nullptr, nullptr, nullptr, &sample))) {
      // Not the end of the file: what was decoded on the way is the best there is for now.
      if (latest && ConvertOut(*latest, PDst)) shown = EntryOf(latest->GetSampleTime(), c);
      break;
    }
    if (!sample) {
      shown = ShowLastDecodable(AIndex, c, seek, std::move(latest), PDst);
      break;
    }
    const int64_t t0 = sample->GetSampleTime(), d = sample->GetSampleDuration();
    if (!Accept(t0, d, target)) {
      latest = sample->Clone();
      continue;
    }
    shown = EntryOf(t0, c);
    ConvertOut(*sample, PDst);
    break;
  }
  LastFrameId = std::clamp(shown, 1, FNrFrames);
}

bool TVideoReaderMF::TakeThreads(int c, bool ASeek) {
  // Frames decoded from the key frame before the picture asked for; up to this many come soon
  // enough from one thread.
  constexpr int kOneThreadFrames = 8;
  // Pictures decoded one after another (playback, export) before the decoder takes its threads.
  constexpr int kRun = 3;
  FForwardRun = ASeek ? 0 : FForwardRun + 1;
  if (FThreaded) return false;
  const int fromKey = c - FFrames[size_t(c)].KeyFrameId;
  if (MFDecoderThreadCount() == 1) {
    FThreaded = true;
    return false;
  }
  if (!FFirstChosen) {
    // The first picture, mostly a still one in the preview: frame threads would decode as many
    // frames as they are, each into pictures of its own, before it comes out.
    FFirstChosen = true;
    if (fromKey <= kOneThreadFrames) {
      if (FAILED(preader->SetVideoDecoderThreads(1))) FThreaded = true;
      return false;
    }
  }
  const bool deep = ASeek && fromKey > kOneThreadFrames;
  const bool running = !ASeek && FForwardRun >= kRun && fromKey <= kOneThreadFrames;
  if (!deep && !running) return false;
  FThreaded = true;
  preader->SetVideoDecoderThreads(0);
  // The threaded decoder is made at the seek; decoding forward, from the key frame again.
  return !ASeek;
}

int TVideoReaderMF::ShowLastDecodable(uint32_t AIndex, int c, bool ASought, std::unique_ptr<TMFSourceSample> ALatest,
                                      uint8_t* PDst) {
  if (!ALatest && !ASought && LastFrameId > 0 && FHeld) {
    // Decoding on from the picture held found nothing after it.
    FDecodableEnd = LastFrameId;
    CopyOut(PDst);
    return LastFrameId;
  }
  // Nothing decoded from the key frame sought: back one group at a time, each decoded to the end.
  int key = FFrames[size_t(c)].KeyFrameId;
  while (!ALatest && key > 1) {
    key = FFrames[size_t(key - 1)].KeyFrameId;
    if (FAILED(preader->SetCurrentPosition(SeekOf(FFrames[size_t(key)].BeginTimeMs, key)))) return c;
    for (;;) {
      const TMFSourceSample* sample = nullptr;
      if (FAILED(preader->ReadSample(AIndex, 0, nullptr, nullptr, nullptr, &sample)) || !sample) break;
      ALatest = sample->Clone();
    }
  }
  if (!ALatest) {
    FDecodableEnd = 0;  // not even the first group decodes
    return c;
  }
  const int entry = std::clamp(EntryOf(ALatest->GetSampleTime(), c), 1, FNrFrames);
  if (!ConvertOut(*ALatest, PDst)) return c;
  FDecodableEnd = entry;
  return entry;
}
