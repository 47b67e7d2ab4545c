#include "uikit/IKGaussianSpline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Shorter kernels are cheaper as taps.
constexpr int kMinReach = 20;
// Wider boxes would take fewer B-splines, but their rounding to 16 bits would cost more than the
// budget leaves.
constexpr int kMaxBox = kIKSplineMaxBox;
// Columns (or rows) of one piece of work: along the rows, where a strip is turned over into a
// buffer of its own first, and down the columns, where it is read in place. Along the rows, the
// strip turned over and its sums (some 3,000 rows of each at radius 100) stay within the
// second-level cache at 32 rows; at 64 they did not.
constexpr int kStrip = 32, kStripDown = 128;
// Down the columns, each row of a strip lies a page or more past the last: the processor's own
// prefetching does not follow, and every row would wait for memory. Rows of a phase asked for ahead.
constexpr int kAheadDown = 16;

// Copies a block of 4 × 4 texels turned over: row r of the result (at ADst + r · ADstStride) holds
// ASrc[0 … 3][r], each ASrc[l] + r read at ASrcOffset.
inline void Turn4(const uint32_t* const* ASrc, ptrdiff_t ASrcOffset, uint32_t* ADst, ptrdiff_t ADstStride) {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASrc[0] + ASrcOffset));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASrc[1] + ASrcOffset));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASrc[2] + ASrcOffset));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASrc[3] + ASrcOffset));
  const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
  const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst), _mm_unpacklo_epi64(ab0, cd0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst + ADstStride), _mm_unpackhi_epi64(ab0, cd0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst + 2 * ADstStride), _mm_unpacklo_epi64(ab1, cd1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst + 3 * ADstStride), _mm_unpackhi_epi64(ab1, cd1));
#else
  for (int r = 0; r < 4; ++r)
    for (int l = 0; l < 4; ++l) ADst[r * ADstStride + l] = ASrc[l][ASrcOffset + r];
#endif
}

// Copies a row of the vertical pass's strip into the target. The target is many megabytes, larger
// than the caches: its whole lines are written around them, so that they are not read in first.
inline void CopyOut(const uint32_t* ASrc, uint32_t* ADst, int N) {
  int l = 0;
#if defined(__SSE2__)
  auto four = [&](int AL) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASrc + AL)); };
  // the partial lines at either end as they lie
  for (; l + 4 <= N && (reinterpret_cast<uintptr_t>(ADst + l) & 63) != 0; l += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst + l), four(l));
  if ((reinterpret_cast<uintptr_t>(ADst + l) & 15) == 0)
    for (; l + 16 <= N; l += 16)
      for (int k = 0; k < 16; k += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(ADst + l + k), four(l + k));
  for (; l + 4 <= N; l += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst + l), four(l));
#endif
  for (; l < N; ++l) ADst[l] = ASrc[l];
}
// After the rows copied out: the stores around the caches are seen before those that follow.
inline void CopyOutDone() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// A box of width AH convolved with itself four times: 4·AH − 3 whole weights.
std::vector<double> CubicBSpline(int AH) {
  std::vector<double> b{1};
  for (int k = 0; k < 4; ++k) {
    std::vector<double> n(b.size() + size_t(AH) - 1, 0);
    for (size_t i = 0; i < b.size(); ++i)
      for (int t = 0; t < AH; ++t) n[i + size_t(t)] += b[i];
    b.swap(n);
  }
  return b;
}

// Solves the symmetric positive definite A x = b in place (x in AB); false when A is not.
bool SolveCholesky(std::vector<double>& A, std::vector<double>& AB) {
  const int n = int(AB.size());
  auto at = [&](int i, int j) -> double& { return A[size_t(i) * size_t(n) + size_t(j)]; };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      double s = at(i, j);
      for (int k = 0; k < j; ++k) s -= at(i, k) * at(j, k);
      at(i, j) = s / at(j, j);
    }
    double s = at(i, i);
    for (int k = 0; k < i; ++k) s -= at(i, k) * at(i, k);
    if (!(s > 1e-300)) return false;
    at(i, i) = std::sqrt(s);
  }
  for (int i = 0; i < n; ++i) {
    double s = AB[size_t(i)];
    for (int k = 0; k < i; ++k) s -= at(i, k) * AB[size_t(k)];
    AB[size_t(i)] = s / at(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = AB[size_t(i)];
    for (int k = i + 1; k < n; ++k) s -= at(k, i) * AB[size_t(k)];
    AB[size_t(i)] = s / at(i, i);
  }
  return true;
}

// The shifts of a B-spline's sums of boxes of AH (IKKernels.h): each the smallest that keeps the
// next box sum and its rounding in 16 bits, and B' below 2^15, so that two of them add up within 16
// bits. A rounding early in the chain is multiplied by more boxes, so the late ones take the most.
void SumShifts(int AH, int (&AShift)[3]) {
  auto rounded = [](int64_t AX, int AS) { return (AX + (AS > 0 ? int64_t(1) << (AS - 1) : 0)) >> AS; };
  int64_t top = int64_t(255) * AH;  // the largest T1
  for (int k = 0; k < 3; ++k) {
    const int64_t limit = k < 2 ? 65535 - 64 : 32767;  // the next sum, with room for its rounding
    AShift[k] = 0;
    while (AH * rounded(top, AShift[k]) > limit) ++AShift[k];
    top = AH * rounded(top, AShift[k]);
  }
}

// Least squares over taps −R … R of the basis (the box over all taps, then the B-splines at 0,
// ±h, …, ±J·h) against the kernel, taken to the kernels' whole numbers in APlan. Returns how far
// that moves an output at most, in levels: the sum of absolute differences of the weights the whole
// numbers stand for, times 255, and the rounding of the sums; negative when the fit fails or a
// weight does not fit in 16 bits.
double Fit(const std::vector<float>& AW, int AK, int AH, int AJ, TIKSplinePlan& APlan) {
  const std::vector<double> beta = CubicBSpline(AH);
  const int c = 2 * AH - 2, reach = std::max(AK, AJ * AH + c), span = 2 * reach + 1, n = AJ + 2;
  std::vector<double> basis(size_t(n) * size_t(span), 0), target(size_t(span), 0);
  auto b = [&](int AK2, int AI) -> double& { return basis[size_t(AK2) * size_t(span) + size_t(AI + reach)]; };
  for (int i = -AK; i <= AK; ++i) {
    b(0, i) = 1;
    target[size_t(i + reach)] = double(AW[size_t(std::abs(i))]);
  }
  for (int j = 0; j <= AJ; ++j)
    for (const int side : {1, -1}) {
      if (j == 0 && side < 0) continue;
      for (int t = 0; t < int(beta.size()); ++t) b(1 + j, side * j * AH + t - c) += beta[size_t(t)];
    }
  std::vector<double> a(size_t(n) * size_t(n), 0), rhs(size_t(n), 0);
  for (int p = 0; p < n; ++p) {
    for (int q = 0; q <= p; ++q) {
      double s = 0;
      for (int i = -reach; i <= reach; ++i) s += b(p, i) * b(q, i);
      a[size_t(p) * size_t(n) + size_t(q)] = a[size_t(q) * size_t(n) + size_t(p)] = s;
    }
    double s = 0;
    for (int i = -reach; i <= reach; ++i) s += b(p, i) * target[size_t(i + reach)];
    rhs[size_t(p)] = s;
  }
  if (!SolveCholesky(a, rhs)) return -1;
  // the sums: an output in 1/2^F of a level is a weight in 2^(16 + F) of a tap's; the B-splines'
  // sums are shifted down by t first
  int shift[3];
  SumShifts(AH, shift);
  const int t = shift[0] + shift[1] + shift[2];
  const double edgeScale = std::ldexp(1.0, 16 + kIKSplineFraction), scale = std::ldexp(edgeScale, t);
  auto whole = [](double AV, int32_t& AOut) {
    const double r = std::nearbyint(AV);
    if (!(std::fabs(r) <= 65535)) return false;
    AOut = int32_t(r);
    return true;
  };
  APlan.Shift1 = shift[0];
  APlan.Shift2 = shift[1];
  APlan.Shift3 = shift[2];
  APlan.Weight.assign(size_t(AJ) + 1, 0);
  APlan.Coeff.assign(size_t(AJ) + 1, 0);
  if (!whole(rhs[0] * edgeScale, APlan.EdgeWeight)) return -1;
  APlan.Edge = float(APlan.EdgeWeight / edgeScale);
  for (int j = 0; j <= AJ; ++j) {
    if (!whole(rhs[size_t(j) + 1] * scale, APlan.Weight[size_t(j)])) return -1;
    APlan.Coeff[size_t(j)] = float(APlan.Weight[size_t(j)] / scale);
  }
  double l1 = 0;
  for (int i = -reach; i <= reach; ++i) {
    double v = double(APlan.Edge) * b(0, i);
    for (int j = 0; j <= AJ; ++j) v += double(APlan.Coeff[size_t(j)]) * b(1 + j, i);
    l1 += std::fabs(v - target[size_t(i + reach)]);
  }
  if (!std::isfinite(l1)) return -1;
  // Each rounding is off by at most half of its step, and each box sum by h times what it sums is:
  // B' by off (in 2^t). A weight W turns that into off · W / 2^(16 + F) of a level. Each product's
  // high half is cut, less than 1/2^F of a level too little where it is added and too much where
  // taken away, which the bias centres.
  double off = 0;  // in the step of the latest rounding
  for (const int k : shift) off = AH * off / double(1 << k) + (k > 0 ? 0.5 : 0);
  off *= AH;
  double rounding = 0;
  int added = 0, taken = 0;
  for (int j = -1; j <= AJ; ++j) {
    const int32_t w = j < 0 ? APlan.EdgeWeight : APlan.Weight[size_t(j)];
    if (w == 0) continue;
    (w > 0 ? added : taken)++;
    if (j >= 0) rounding += (j == 0 ? 1 : 2) * off * std::fabs(double(w)) / edgeScale;
  }
  const int d = added - taken, centre = d >= 0 ? d / 2 : -((1 - d) / 2);
  rounding += double(std::max(added - centre, taken + centre)) / double(1 << kIKSplineFraction);
  APlan.Bias = uint16_t((kIKSplineLift << kIKSplineFraction) + (1 << (kIKSplineFraction - 1)) + centre);
  return 255 * l1 + rounding;
}

}  // namespace

bool IKFitSpline(const std::vector<float>& AW, int ATaps, int AStep, TIKSplinePlan& APlan) {
  const int k = ATaps - 1;
  if (k < kMinReach || k > kIKSplineMaxReach || AStep < 1 || int(AW.size()) < ATaps) return false;
  // A blur asks for the same kernel frame after frame: the last plan is kept.
  static std::mutex lock;
  static std::vector<float> lastWeights;
  static TIKSplinePlan lastPlan;
  static bool lastFits = false;
  const std::vector<float> weights(AW.begin(), AW.begin() + ATaps);
  {
    std::lock_guard<std::mutex> l(lock);
    if (weights == lastWeights) {
      if (lastFits) {
        APlan = lastPlan;
        APlan.Step = AStep;
      }
      return lastFits;
    }
  }
  // The fewest B-splines first, since each costs every output two loads and two additions; the
  // box over all taps carries the kernel's ends, so the B-splines need not reach them. Among as
  // many, the widest boxes.
  TIKSplinePlan plan;
  bool fits = false;
  for (int j = 0; j <= k && !fits; ++j)
    for (int h = kMaxBox; h >= 3 && !fits; h -= 2) {
      if (j > (k + 2 * h - 2) / h + 1) continue;  // B-splines past the taps would not help
      TIKSplinePlan p;
      const double moved = Fit(AW, k, h, j, p);
      if (moved < 0 || moved > kIKSplineBudget) continue;
      p.Taps = ATaps;
      p.Box = h;
      plan = std::move(p);
      fits = true;
    }
  {
    std::lock_guard<std::mutex> l(lock);
    lastWeights = weights;
    lastPlan = plan;
    lastFits = fits;
  }
  if (fits) {
    APlan = std::move(plan);
    APlan.Step = AStep;
  }
  return fits;
}

TIKSplineExtent IKSplineExtent(const TIKTexelView& AView, bool AVertical, const TIKSplinePlan& APlan) {
  const int r = (APlan.Taps - 1) * APlan.Step;
  if (AVertical) return {0, -r, AView.Width, AView.Height + 2 * r};
  return {-r, 0, AView.Width + 2 * r, AView.Height};
}

void IKSplinePass(const TIKTexelView& AView, bool AVertical, const TIKSplinePlan& APlan, TIKSplineResult& AOut) {
  const TIKSplineExtent e = IKSplineExtent(AView, AVertical, APlan);
  AOut.X0 = e.X0;
  AOut.Y0 = e.Y0;
  AOut.Width = e.Width;
  AOut.Height = e.Height;
  AOut.Pixels.resize(size_t(std::max(e.Width, 0)) * size_t(std::max(e.Height, 0)));
  IKSplinePass(AView, AVertical, APlan, e, AOut.Pixels.data(), e.Width);
}

void IKSplinePass(const TIKTexelView& AView, bool AVertical, const TIKSplinePlan& APlan, const TIKSplineExtent& AWindow,
                  uint32_t* ABits, ptrdiff_t AStride) {
  const int q = APlan.Step, k = APlan.Taps - 1, h = APlan.Box, jmax = int(APlan.Coeff.size()) - 1;
  // the window along the pass and across it; every output reads the same texels and sums them the
  // same way wherever the window starts, as the box sums are whole numbers
  const int n0 = AVertical ? AWindow.Y0 : AWindow.X0, count = AVertical ? AWindow.Height : AWindow.Width;
  const int c0 = AVertical ? AWindow.X0 : AWindow.Y0, across = AVertical ? AWindow.Width : AWindow.Height;
  // how far an output reads on either side: its widest B-spline (the box over all taps reaches less)
  const int lead = IKSplineLead(h, jmax, k) * q;
  const int m0 = n0 - lead, rows = count + 2 * lead;
  if (across <= 0 || count <= 0 || !AView.Bits || !ABits) return;
  uint32_t* out = ABits;
  const int strip = AVertical ? kStripDown : kStrip;
  const int strips = (across + strip - 1) / strip;
  D2DParallelFor(strips, 1, [&](int ABegin, int AEnd) {
    thread_local std::vector<uint32_t> px, line, done, zeros;
    thread_local std::vector<const uint8_t*> in;
    thread_local std::vector<uint32_t> work;
    TIKSplineStrip st;
    st.InRows = rows;
    st.Lanes = 4 * strip;
    st.Step = q;
    st.Box = h;
    st.Reach = k;
    st.Terms = jmax + 1;
    st.First = lead;
    st.OutRows = count;
    st.Ahead = AVertical ? kAheadDown : 0;
    st.Shift1 = APlan.Shift1;
    st.Shift2 = APlan.Shift2;
    st.Shift3 = APlan.Shift3;
    st.EdgeWeight = APlan.EdgeWeight;
    st.Weight = APlan.Weight.data();
    st.Bias = APlan.Bias;
    px.resize(size_t(rows) * strip);
    in.resize(size_t(rows));
    if (zeros.size() < size_t(std::max(AView.Width, strip))) zeros.assign(size_t(std::max(AView.Width, strip)), 0u);
    work.resize(IKSplineWorkWords(st));
    done.resize(size_t(count) * strip);
    st.In = in.data();
    st.Out = done.data();
    st.OutStride = strip;
    st.Work = work.data();
    for (int s = ABegin; s < AEnd; ++s) {
      // a0: the strip's first column (or row) of the texture; out a0 − c0 of the window
      const int a0 = c0 + s * strip, an = std::min(strip, c0 + across - a0);
      auto fromPx = [&] {
        for (int i = 0; i < rows; ++i) in[size_t(i)] = reinterpret_cast<const uint8_t*>(px.data() + size_t(i) * strip);
      };
      // the texels of the strip in pass order, kStrip a row; lanes past the picture read as zeros
      if (AVertical && an == strip) {
        // a whole strip down the columns is read where it lies, rows outside from a zero row
        for (int i = 0; i < rows; ++i) {
          const uint32_t* r = IKRowOrNull(AView, m0 + i);
          in[size_t(i)] = reinterpret_cast<const uint8_t*>(r ? r + a0 : zeros.data());
        }
      } else if (AVertical) {
        fromPx();
        // the narrower strip at the right: lanes past the picture read as zeros
        for (int i = 0; i < rows; ++i) {
          uint32_t* dst = px.data() + size_t(i) * strip;
          const uint32_t* r = IKRowOrNull(AView, m0 + i);
          std::memset(dst, 0, sizeof(uint32_t) * strip);
          if (r) std::memcpy(dst, r + a0, sizeof(uint32_t) * size_t(an));
        }
      } else if (AView.Address == TIKAddress::Border) {
        // a column of the strip a row of px: the texture's rows read side by side, zeros around them
        fromPx();
        const uint32_t* src[kStrip];
        for (int l = 0; l < kStrip; ++l) {
          const uint32_t* r = l < an ? IKRowOrNull(AView, a0 + l) : nullptr;
          src[l] = r ? r : zeros.data();
        }
        // rows before and after the texture are read from the zero row
        const int b = std::clamp(-m0, 0, rows), e = std::clamp(AView.Width - m0, b, rows);
        for (int k = 0; k < rows; ++k)
          if (k < b || k >= e) in[size_t(k)] = reinterpret_cast<const uint8_t*>(zeros.data());
        int i = b;
        for (; i + 4 <= e; i += 4)
          for (int l = 0; l < kStrip; l += 4) Turn4(src + l, m0 + i, px.data() + size_t(i) * kStrip + l, kStrip);
        for (; i < e; ++i) {
          uint32_t* dst = px.data() + size_t(i) * kStrip;
          for (int l = 0; l < kStrip; ++l) dst[l] = src[l][m0 + i];
        }
      } else {
        fromPx();
        line.resize(size_t(rows));
        if (an < kStrip) std::fill(px.begin(), px.end(), 0u);
        for (int l = 0; l < an; ++l) {
          IKFetchRow(AView, m0, a0 + l, rows, line.data());
          for (int i = 0; i < rows; ++i) px[size_t(i) * kStrip + size_t(l)] = line[size_t(i)];
        }
      }
      // packed into the strip's own rows first: written straight down the columns of the pass, every
      // row of a strip lands on a page of its own, which costs more than the copy
      IKKernels().SplineStrip(st);
      if (AVertical) {
        for (int o = 0; o < count; ++o)
          CopyOut(done.data() + size_t(o) * strip, out + ptrdiff_t(o) * AStride + (a0 - c0), an);
        CopyOutDone();
      } else {
        uint32_t* dst[kStrip];
        for (int l = 0; l < an; ++l) dst[l] = out + ptrdiff_t(a0 + l - c0) * AStride;
        // four outputs of four lanes at a time, turned back into the rows
        const int whole = an & ~3;
        int o = 0;
        for (; o + 4 <= count; o += 4) {
          const uint32_t* rows[4] = {done.data() + size_t(o) * kStrip, done.data() + size_t(o + 1) * kStrip,
                                     done.data() + size_t(o + 2) * kStrip, done.data() + size_t(o + 3) * kStrip};
          for (int l = 0; l < whole; l += 4) {
            uint32_t block[16];
            Turn4(rows, l, block, 4);
            for (int r = 0; r < 4; ++r) std::memcpy(dst[l + r] + o, block + 4 * r, 16);
          }
          for (int l = whole; l < an; ++l)
            for (int r = 0; r < 4; ++r) dst[l][o + r] = rows[r][l];
        }
        for (; o < count; ++o) {
          const uint32_t* src = done.data() + size_t(o) * kStrip;
          for (int l = 0; l < an; ++l) dst[l][o] = src[l];
        }
      }
    }
  });
}

void TIKSplineSpare::Take(TIKSplineResult& AInto) {
  std::lock_guard<std::mutex> l(FLock);
  AInto.Pixels.swap(FPixels);
}

void TIKSplineSpare::Give(TIKSplineResult& AFrom) {
  std::lock_guard<std::mutex> l(FLock);
  if (AFrom.Pixels.capacity() > FPixels.capacity()) FPixels.swap(AFrom.Pixels);
}
