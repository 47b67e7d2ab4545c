/*
 * Serves a picture for a time in milliseconds in one of three ways: copying the held picture,
 * decoding on, or seeking first. OpenFile has to succeed before GetFrame does anything. The span
 * in LastFrameTime and LastFrameDuration carries over between requests and picks the way.
 */
#include "media/UVideoReaderKP.h"

#include <algorithm>

#include "foundation/UKMath.h"

void TVideoReaderKP::OpenFile(const QString& AFileName, int64_t, uint32_t AIndex) {
  FIsValid = false;
  FWidth = FHeight = FDurationMs = FNrFrames = 0;
  FFramePS = 0;
  preader.reset();
  ForgetPicture();
  LastFrameTime = 0;
  // Makes the first request seek, whatever the time.
  LastFrameDuration = -1;
  TMFVideoSource source;
  if (!OpenMFVideoSource(AFileName, AIndex, source)) return;
  FDurationMs = source.DurationMs;
  isHEVC = source.Subtype == MFVideoFormat_HEVC;
  FFramePS =
      source.RateDenominator != 0
          ? uint32_t(std::clamp<int64_t>(Round(double(source.RateNumerator) / source.RateDenominator), 0, INT32_MAX))
          : 30;
  // On refusal the width and height stay 0, and the local source releases its reader on return.
  if (!VideoSizeUsable(source.Width, source.Height)) {
    FDurationMs = 0;
    return;
  }
  FWidth = source.Width;
  FHeight = source.Height;
  preader = std::move(source.Reader);
  FIsValid = true;
}

void TVideoReaderKP::GetFrame(uint32_t AIndex, int ATimeMs, uint8_t* PDst) {
  if (!FIsValid || !preader || !PDst) return;
  const int a = std::clamp(ATimeMs, 0, FDurationMs);
  if (LastFrameDuration != -1 && LastFrameTime <= a && a < LastFrameTime + LastFrameDuration) {
    CopyOut(PDst);
    return;
  }
  // Between the end of the last picture and a second after it the decoder goes forward.
  const bool seek =
      LastFrameDuration == -1 || a < LastFrameTime + LastFrameDuration || a > LastFrameTime + LastFrameDuration + 1000;
  // Positions are in 100 ns units: a = 500 seeks to 5010000, which is 501 ms.
  if (seek) preader->SetCurrentPosition((int64_t(a) + 1) * 10000);
  // The last picture ends at the duration: a request there is served 1 ms before it.
  const int64_t target = int64_t(std::min(a + 1, std::max(0, FDurationMs - 1))) * 10000;
  for (;;) {
    const TMFSourceSample* sample = nullptr;
    // On failure or at the end of the stream, PDst and the remembered span stay unchanged.
    if (FAILED(preader->ReadSample(AIndex, 0, nullptr, nullptr, nullptr, &sample)) || !sample) return;
    const int64_t t0 = sample->GetSampleTime(), d = sample->GetSampleDuration();
    // The second test stops at the first later picture when the target falls into a gap between
    // pictures.
    if ((t0 <= target && target < t0 + d) || target < t0) {
      LastFrameTime = t0 / 10000;
      LastFrameDuration = d / 10000;
      ConvertOut(*sample, PDst);
      return;
    }
  }
}
