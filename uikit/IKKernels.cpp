/*
 * Picks the kernel table for an instruction-set level and supplies scalar helpers for kernels to
 * build on. Texels are fetched singly or by row, the view's address mode settling what lies
 * outside, and IKSample weighs up to four of them into floats that IKPackFloat can turn back into
 * a pixel. The spline helpers size a strip's work space, which its caller needs before the strip
 * runs.
 */
#include "uikit/IKKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const TIKKernelTable& IKKernelsFor(TD2DSimdLevel ALevel) {
  // A level above D2DBestSimdLevel() is lowered to it, so asking for too much still gives a usable
  // table.
  switch (std::min(ALevel, D2DBestSimdLevel())) {
    case TD2DSimdLevel::AVX2:
      return IKHasAvx512() ? IKKernelTableAvx512() : IKKernelTableAvx2();
    case TD2DSimdLevel::SSE41:
      return IKKernelTableSse41();
    default:
      return IKKernelTableScalar();
  }
}

const TIKKernelTable& IKKernels() { return IKKernelsFor(D2DSimdLevel()); }

namespace {

// The index a wrapping or clamping sampler reads for AI on an axis of AN texels.
inline int Wrap(int AI, int AN) {
  // The remainder takes the sign of AI: for −1 on 4 texels m is −1, and adding 4 gives texel 3.
  const int m = AI % AN;
  return m < 0 ? m + AN : m;
}

}  // namespace

uint32_t IKTexel(const TIKTexelView& AView, int AX, int AY) {
  // Must come first: an empty view would make the clamp's upper bound −1 and the wrap divide by
  // zero.
  if (AView.Width <= 0 || AView.Height <= 0) return 0;
  switch (AView.Address) {
    case TIKAddress::Border:
      if (AX < 0 || AY < 0 || AX >= AView.Width || AY >= AView.Height) return 0;
      break;
    case TIKAddress::Clamp:
      AX = std::clamp(AX, 0, AView.Width - 1);
      AY = std::clamp(AY, 0, AView.Height - 1);
      break;
    case TIKAddress::Wrap:
      AX = Wrap(AX, AView.Width);
      AY = Wrap(AY, AView.Height);
      break;
  }
  return AView.Row(AY)[AX];
}

const uint32_t* IKRowOrNull(const TIKTexelView& AView, int AY) {
  if (AView.Width <= 0 || AView.Height <= 0) return nullptr;
  switch (AView.Address) {
    case TIKAddress::Border:
      return AY < 0 || AY >= AView.Height ? nullptr : AView.Row(AY);
    case TIKAddress::Clamp:
      return AView.Row(std::clamp(AY, 0, AView.Height - 1));
    case TIKAddress::Wrap:
      return AView.Row(Wrap(AY, AView.Height));
  }
  return nullptr;
}

void IKFetchRow(const TIKTexelView& AView, int AX, int AY, int N, uint32_t* AOut) {
  if (N <= 0) return;
  const uint32_t* row = IKRowOrNull(AView, AY);
  if (!row) {
    std::memset(AOut, 0, size_t(N) * 4);
    return;
  }
  if (AView.Address == TIKAddress::Border) {
    // the part inside in one copy, transparent on either side
    const int b = std::clamp(AX, 0, AView.Width), e = std::clamp(AX + N, 0, AView.Width);
    // With Width 4, AX −2 and N 8: b is 0, e is 4, lead is 2, four texels are copied to AOut + 2,
    // and done is 6, leaving two zeros.
    const int lead = std::min(N, std::max(0, b - AX));
    std::memset(AOut, 0, size_t(lead) * 4);
    if (e > b) std::memcpy(AOut + (b - AX), row + b, size_t(e - b) * 4);
    const int done = std::max(lead, e - AX);
    if (done < N) std::memset(AOut + done, 0, size_t(N - done) * 4);
    return;
  }
  for (int i = 0; i < N; ++i) {
    const int x = AX + i;
    AOut[i] = row[AView.Address == TIKAddress::Clamp ? std::clamp(x, 0, AView.Width - 1) : Wrap(x, AView.Width)];
  }
}

namespace {
inline uint32_t Byte(float v) {
  // A NaN fails the comparison and becomes 0, so the conversion to an integer is always defined.
  v = v > 0.f ? v : 0.f;
  v = v < 255.f ? v : 255.f;
  return uint32_t(std::nearbyint(v));
}
}  // namespace

uint32_t IKPackFloat(const float* AValue) {
  return Byte(AValue[0]) | Byte(AValue[1]) << 8 | Byte(AValue[2]) << 16 | Byte(AValue[3]) << 24;
}

uint32_t IKPackColor(float R, float G, float B, float A) {
  return Byte(B * 255.f) | Byte(G * 255.f) << 8 | Byte(R * 255.f) << 16 | Byte(A * 255.f) << 24;
}

void IKSample(const TIKTexelView& AView, float AX, float AY, float* AOut) {
  constexpr float far = 16777216.f;
  // Written as a negation so that NaN is caught too; positions beyond 2^24 would not convert
  // reliably to int.
  if (!(AX > -far && AX < far && AY > -far && AY < far)) {
    if (AView.Address == TIKAddress::Border || AX != AX || AY != AY) {
      std::fill(AOut, AOut + 4, 0.f);
      return;
    }
    AX = std::clamp(AX, -far, far);
    AY = std::clamp(AY, -far, far);
  }
  auto put = [&](uint32_t p, float w, bool first) {
    for (int c = 0; c < 4; ++c) {
      const float v = float((p >> (8 * c)) & 0xff) * w;
      AOut[c] = first ? v : AOut[c] + v;
    }
  };
  if (!AView.Linear) {
    put(IKTexel(AView, int(std::floor(AX + 0.5f)), int(std::floor(AY + 0.5f))), 1.f, true);
    return;
  }
  // At AX 2.25 texels 2 and 3 weigh 0.75 and 0.25; the four weights sum to 1.
  const float x0 = std::floor(AX), y0 = std::floor(AY), fx = AX - x0, fy = AY - y0;
  const int ix = int(x0), iy = int(y0);
  put(IKTexel(AView, ix, iy), (1 - fx) * (1 - fy), true);
  put(IKTexel(AView, ix + 1, iy), fx * (1 - fy), false);
  put(IKTexel(AView, ix, iy + 1), (1 - fx) * fy, false);
  put(IKTexel(AView, ix + 1, iy + 1), fx * fy, false);
}

TIKSplineRings IKSplineRings(const TIKSplineStrip& S) {
  // the strip runs one phase of Step rows at a time, so the rings count rows of one phase
  const int h = S.Box, jmax = S.Terms - 1;
  const int lead = IKSplineLead(h, jmax, S.Reach);
  TIKSplineRings r;
  r.T = h;
  // Box 5, Terms 3, Reach 10: lead is 18, so B is 18 − 8 + 10 + 1 = 21.
  r.B = std::max(lead - (2 * h - 2) + jmax * h, 1) + 1;
  return r;
}

size_t IKSplineWorkWords(const TIKSplineStrip& S) {
  const TIKSplineRings r = IKSplineRings(S);
  // a zero byte a lane, then rows of 16-bit lanes as wide as the widest group: the rings of S1, S2
  // and S3, and of B' twice over
  return (size_t(S.Lanes) + size_t(3 * r.T + 2 * r.B) * size_t(kIKSplineGroupLanes) * 2 + 3) / 4;
}

int IKHueTurn(float AAngle) {
  if (!std::isfinite(AAngle)) return 0;
  // Reduced to the shorter way round: 270 becomes −90, which gives −6144.
  double a = std::fmod(double(AAngle), 360.0);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return int(std::lrint(a / 60.0 * 4096.0));
}
