#include "platform/d2d/D2DEffectKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d2d/D2DKernelWorkers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// ----- instruction set -----------------------------------------------------------------------------

namespace {

TD2DSimdLevel DetectLevel() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return TD2DSimdLevel::AVX2;
  if (__builtin_cpu_supports("sse4.1")) return TD2DSimdLevel::SSE41;
  return TD2DSimdLevel::Scalar;
}

std::atomic<int> Level{-1};
std::atomic<int> Threads{0};

}  // namespace

TD2DSimdLevel D2DBestSimdLevel() {
  static const TD2DSimdLevel best = DetectLevel();
  return best;
}

TD2DSimdLevel D2DSimdLevel() {
  const int l = Level.load(std::memory_order_relaxed);
  return l < 0 ? D2DBestSimdLevel() : TD2DSimdLevel(l);
}

TD2DSimdLevel D2DSetSimdLevel(TD2DSimdLevel ALevel) {
  const TD2DSimdLevel l = std::min(ALevel, D2DBestSimdLevel());
  Level.store(int(l));
  return l;
}

const TD2DKernelTable& D2DKernelsFor(TD2DSimdLevel ALevel) {
  switch (std::min(ALevel, D2DBestSimdLevel())) {
    case TD2DSimdLevel::AVX2:
      return D2DKernelTableAvx2();
    case TD2DSimdLevel::SSE41:
      return D2DKernelTableSse41();
    default:
      return D2DKernelTableScalar();
  }
}

const TD2DKernelTable& D2DKernels() { return D2DKernelsFor(D2DSimdLevel()); }

int D2DKernelThreads() {
  const int t = Threads.load(std::memory_order_relaxed);
  if (t > 0) return t;
  // Asked once: the C library reads the processor count from a file on every call, which costs
  // more than a small kernel.
  static const int hw = std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
  return hw;
}

void D2DSetKernelThreads(int ACount) { Threads.store(std::max(ACount, 0)); }

// ----- thread pool ---------------------------------------------------------------------------------

namespace {

struct TJob {
  std::function<void(int, int)> Fn;
  int Count = 0, Pieces = 0, Size = 0;
  std::atomic<int> Next{0};
  std::atomic<int> Done{0};
  std::mutex M;
  std::condition_variable Finished;

  // Takes pieces until none is left; true when this call finished the last one.
  void Work() {
    for (;;) {
      const int p = Next.fetch_add(1);
      if (p >= Pieces) return;
      const int b = p * Size, e = std::min(Count, b + Size);
      try {
        Fn(b, e);
      } catch (...) {
        // a kernel that fails leaves its pixels as they were; nothing may escape a worker
      }
      if (Done.fetch_add(1) + 1 == Pieces) {
        std::lock_guard<std::mutex> l(M);
        Finished.notify_all();
      }
    }
  }
};

class TPool {
public:
  static TPool& Instance() {
    static TPool* pool = new TPool;  // lives to the end of the process
    return *pool;
  }
  void Post(const std::shared_ptr<TJob>& AJob, int ACopies) {
    {
      std::lock_guard<std::mutex> l(FM);
      while (int(FWorkers.size()) < ACopies && FWorkers.size() < 15)
        FWorkers.emplace_back([this, g = FGeneration] { Loop(g); });
      for (int i = 0; i < ACopies; ++i) FQueue.push_back(AJob);
    }
    // one worker per copy: idle workers beyond those would only wake to find nothing
    for (int i = 0; i < ACopies; ++i) FWake.notify_one();
  }
  // Ends the workers once the queue is empty: the scratch rows they keep for the largest picture
  // they worked on go with them. New workers are made when next needed.
  void Release() {
    std::vector<std::thread> retiring;
    {
      std::lock_guard<std::mutex> l(FM);
      ++FGeneration;
      retiring.swap(FWorkers);
    }
    FWake.notify_all();
    for (std::thread& t : retiring) t.join();
  }

private:
  void Loop(unsigned AGeneration) {
    for (;;) {
      std::shared_ptr<TJob> job;
      {
        std::unique_lock<std::mutex> l(FM);
        FWake.wait(l, [&] { return !FQueue.empty() || FGeneration != AGeneration; });
        if (FQueue.empty()) return;  // retired
        job = std::move(FQueue.front());
        FQueue.pop_front();
      }
      job->Work();
    }
  }
  std::mutex FM;
  std::condition_variable FWake;
  std::deque<std::shared_ptr<TJob>> FQueue;
  std::vector<std::thread> FWorkers;
  unsigned FGeneration = 0;
};

}  // namespace

void D2DReleaseKernelWorkers() { TPool::Instance().Release(); }

void D2DParallelFor(int ACount, int AGrain, const std::function<void(int, int)>& AJob) {
  if (ACount <= 0) return;
  const int threads = D2DKernelThreads();
  AGrain = std::max(AGrain, 1);
  if (threads <= 1 || ACount <= AGrain) {
    AJob(0, ACount);
    return;
  }
  auto job = std::make_shared<TJob>();
  job->Fn = AJob;
  job->Count = ACount;
  // a few pieces per thread evens out uneven rows
  const int pieces = std::clamp(ACount / AGrain, 1, threads * 4);
  job->Size = (ACount + pieces - 1) / pieces;
  job->Pieces = (ACount + job->Size - 1) / job->Size;
  TPool::Instance().Post(job, std::min(threads - 1, job->Pieces - 1));
  job->Work();
  std::unique_lock<std::mutex> l(job->M);
  job->Finished.wait(l, [&] { return job->Done.load() >= job->Pieces; });
}

// ----- blur ----------------------------------------------------------------------------------------

TD2DBoxBlur D2DBoxBlurFor(float ASigma) {
  TD2DBoxBlur b;
  if (!(ASigma > 0)) return b;
  const double s = std::min(double(ASigma), double(kD2DMaxDeviation));
  if (s < 2) {
    const int k = int(std::ceil(3 * s));
    b.Support = k;
    b.Taps.resize(size_t(2 * k + 1));
    double total = 0;
    for (int i = -k; i <= k; ++i) total += std::exp(-0.5 * i * i / (s * s));
    for (int i = -k; i <= k; ++i) b.Taps[size_t(i + k)] = float(std::exp(-0.5 * i * i / (s * s)) / total);
    return b;
  }
  const double v = s * s / 3;  // each of the three passes carries a third of the variance
  const int r = std::max(0, int(std::floor((std::sqrt(12 * v + 1) - 1) / 2)));
  const double rr = double(r) * (r + 1) / 3;
  double alpha = (2 * r + 1) * (rr - v) / (2 * (v - double(r + 1) * (r + 1)));
  alpha = std::clamp(alpha, 0.0, 1.0);
  const double n = 2 * r + 1 + 2 * alpha;
  b.R = r;
  b.C1 = float(alpha / n);
  b.C2 = float(1 / n);
  b.Support = 3 * (r + 1);
  return b;
}

int D2DBlurGrowth(float ASigma) {
  if (!(ASigma > 0)) return 0;
  return int(std::ceil(3.0 * std::min(double(ASigma), double(kD2DMaxDeviation)) - 1e-6));
}

namespace {

// Index into [lo, hi) as a mirror with the edge pixel repeated (… 1 0 | 0 1 … n-1 | n-1 n-2 …).
inline int Mirror(int i, int lo, int hi) {
  const int n = hi - lo;
  if (n <= 0) return lo;
  int k = (i - lo) % (2 * n);
  if (k < 0) k += 2 * n;
  return lo + (k < n ? k : 2 * n - 1 - k);
}

template <class T>
T* Scratch(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// Three passes over ARows buffers of positions: a[i] holds n + 2·Support positions, b[i] is the
// scratch; the results end in b[i].
void ThreePassesH4(const TD2DKernelTable& K, const TD2DBoxBlur& B, float* const* a, float* const* b, int ARows, int n) {
  if (!B.Taps.empty()) {
    for (int r = 0; r < ARows; ++r) K.ConvH4(a[r], b[r], n, B.Taps.data(), int(B.Taps.size()));
    return;
  }
  // each pass drops R + 1 on each side
  const int s = B.R + 1;
  K.BoxH4(a, b, ARows, n + 4 * s, B.R, B.C1, B.C2);
  K.BoxH4(b, a, ARows, n + 2 * s, B.R, B.C1, B.C2);
  K.BoxH4(a, b, ARows, n, B.R, B.C1, B.C2);
}

float* ThreePassesV(const TD2DKernelTable& K, const TD2DBoxBlur& B, float* a, float* b, int rows, int lanes) {
  if (!B.Taps.empty()) {
    K.ConvV(a, b, rows, lanes, B.Taps.data(), int(B.Taps.size()));
    return b;
  }
  const int s = B.R + 1;
  K.BoxV(a, b, rows + 4 * s, lanes, B.R, B.C1, B.C2);
  K.BoxV(b, a, rows + 2 * s, lanes, B.R, B.C1, B.C2);
  K.BoxV(a, b, rows, lanes, B.R, B.C1, B.C2);
  return b;
}

// Source pixel for (x, y): transparent outside, or mirrored into *AMirror.
struct TSource {
  const TD2DPixels& Src;
  const D2D1_RECT_L* M;
  uint32_t At(int x, int y) const {
    if (M) {
      x = Mirror(x, M->left, M->right);
      y = Mirror(y, M->top, M->bottom);
    }
    return Src.At(x, y);
  }
  // A row of source pixels for x in [x0, x0 + n) at y, into out.
  void Row(int y, int x0, int n, uint32_t* out) const {
    if (M) {
      const int my = Mirror(y, M->top, M->bottom);
      for (int i = 0; i < n; ++i) out[i] = Src.At(Mirror(x0 + i, M->left, M->right), my);
      return;
    }
    if (y < Src.Rect.top || y >= Src.Rect.bottom || Src.Empty()) {
      std::memset(out, 0, size_t(n) * 4);
      return;
    }
    const int a = std::clamp(Src.Rect.left - x0, 0, n), b = std::clamp(Src.Rect.right - x0, 0, n);
    if (a > 0) std::memset(out, 0, size_t(a) * 4);
    if (b > a) std::memcpy(out + a, Src.Line(y) + (x0 + a - Src.Rect.left), size_t(b - a) * 4);
    if (n > b) std::memset(out + b, 0, size_t(n - b) * 4);
  }
  bool RowIsEmpty(int y) const { return !M && (Src.Empty() || y < Src.Rect.top || y >= Src.Rect.bottom); }
};

}  // namespace

void D2DBlur(const TD2DPixels& ASrc, const D2D1_RECT_L* AMirror, float ASigmaX, float ASigmaY, TD2DPixels& AOut) {
  if (AOut.Empty()) return;
  const TD2DKernelTable& K = D2DKernels();
  const TD2DBoxBlur bx = D2DBoxBlurFor(ASigmaX), by = D2DBoxBlurFor(ASigmaY);
  const TSource src{ASrc, AMirror && !D2DIsEmpty(*AMirror) ? AMirror : nullptr};
  const D2D1_RECT_L& o = AOut.Rect;
  const int w = AOut.Width(), h = AOut.Height();
  const int y0 = o.top - by.Support, rows = h + 2 * by.Support;
  // Horizontal passes into a 16-bit picture (×256) of the output's width and the rows the
  // vertical passes need.
  const int lanes = w * 4;
  // The horizontal result is kept in strips of 8 pixels (one cache line of 16-bit lanes per row),
  // each strip's rows one after the other, so that the vertical passes read memory in order.
  constexpr int kStripPx = 8, kStripLanes = kStripPx * 4;
  const int strips = (w + kStripPx - 1) / kStripPx;
  // Kept from call to call on this thread (a frame's blurs reuse it), unless it would be huge.
  thread_local std::vector<uint16_t> keep;
  std::vector<uint16_t> once;
  const size_t need = size_t(strips) * rows * kStripLanes;
  std::vector<uint16_t>& store = need <= (size_t(32) << 20) ? keep : once;
  if (store.size() < need) store.resize(need);
  uint16_t* const mid = store.data();
  auto cell = [&](int strip, int row) { return mid + (size_t(strip) * rows + row) * kStripLanes; };
  D2DParallelFor(rows, 16, [&](int r0, int r1) {
    thread_local std::vector<uint32_t> px;
    thread_local std::vector<float> fa, fb;
    const int n = w + 2 * bx.Support;
    const size_t stride = size_t(n) * 4 + 8;
    uint32_t* p = Scratch(px, size_t(n));
    float* fa0 = Scratch(fa, stride * 4);
    float* fb0 = Scratch(fb, stride * 4);
    for (int g = r0; g < r1; g += 4) {
      // the rows of this group that have pixels; empty ones are zero
      float* a[4];
      float* b[4];
      int rowOf[4], count = 0;
      for (int r = g; r < std::min(g + 4, r1); ++r) {
        const int y = y0 + r;
        if (src.RowIsEmpty(y)) {
          for (int st = 0; st < strips; ++st) std::memset(cell(st, r), 0, kStripLanes * 2);
          continue;
        }
        a[count] = fa0 + stride * count;
        b[count] = fb0 + stride * count;
        src.Row(y, o.left - bx.Support, n, p);
        K.PixelsToFloat(p, n, a[count]);
        rowOf[count++] = r;
      }
      if (count == 0) continue;
      if (bx.Support > 0) ThreePassesH4(K, bx, a, b, count, w);
      for (int i = 0; i < count; ++i) {
        const float* res = bx.Support > 0 ? b[i] : a[i];
        for (int st = 0; st < strips; ++st)
          K.FloatToU16(res + st * kStripLanes, std::min(kStripLanes, lanes - st * kStripLanes), cell(st, rowOf[i]));
      }
    }
  });
  D2DParallelFor(strips, 1, [&](int s0, int s1) {
    thread_local std::vector<float> fa, fb;
    for (int s = s0; s < s1; ++s) {
      const int px0 = s * kStripPx, npx = std::min(kStripPx, w - px0), sl = npx * 4;
      float* a = Scratch(fa, size_t(rows) * sl + 8);
      float* b = Scratch(fb, size_t(rows) * sl + 8);
      if (sl == kStripLanes)
        K.U16ToFloat(cell(s, 0), rows * sl, a);
      else
        for (int r = 0; r < rows; ++r) K.U16ToFloat(cell(s, r), sl, a + size_t(r) * sl);
      const float* res = by.Support > 0 ? ThreePassesV(K, by, a, b, h, sl) : a;
      for (int y = 0; y < h; ++y) K.FloatToPixels(res + size_t(y) * sl, npx, AOut.Line(o.top + y) + px0);
    }
  });
}

namespace {

inline int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((b - 1 - a) / b); }

// Rows to a piece of work for a pass that costs little a pixel: waking other threads costs more
// than such a pass over a small picture.
inline int CheapRows(int APixelsPerRow) { return std::max(8, (1 << 16) / std::max(APixelsPerRow, 1)); }

// The deviation on the grid AFactor times coarser that gives ASigma back: the cells' means and
// the linear interpolation back smooth a little of their own. 0 when too little is left.
float ReducedDeviation(float ASigma, int AFactor) {
  const double s = std::min(double(ASigma), double(kD2DMaxDeviation)), f = AFactor;
  const double v = (s * s - (f * f - 1) / 12 - f * f / 6) / (f * f);
  return v > 0.25 ? float(std::sqrt(v)) : 0.f;
}

// Cells of 2 × 2 pixels from the rows AA and AB (2 · ACells pixels each): the rounded mean of
// each channel.
void HalveRows(const uint32_t* AA, const uint32_t* AB, int ACells, uint32_t* AOut) {
  int X = 0;
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  for (; X + 4 <= ACells; X += 4) {
    const __m128 a0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AA + 2 * X)));
    const __m128 a1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AA + 2 * X + 4)));
    const __m128 b0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AB + 2 * X)));
    const __m128 b1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AB + 2 * X + 4)));
    // even and odd pixels apart: the two of a cell side by side in two registers
    const __m128i ae = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i ao = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i be = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i bo = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)));
    __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(ae, z), _mm_unpacklo_epi8(ao, z)),
                               _mm_add_epi16(_mm_unpacklo_epi8(be, z), _mm_unpacklo_epi8(bo, z)));
    __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(ae, z), _mm_unpackhi_epi8(ao, z)),
                               _mm_add_epi16(_mm_unpackhi_epi8(be, z), _mm_unpackhi_epi8(bo, z)));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + X), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; X < ACells; ++X) {
    const uint32_t p[4] = {AA[2 * X], AA[2 * X + 1], AB[2 * X], AB[2 * X + 1]};
    uint32_t l = 0x00020002u, h = 0x00020002u;
    for (const uint32_t q : p) {
      l += q & 0x00ff00ffu;
      h += (q >> 8) & 0x00ff00ffu;
    }
    AOut[X] = (l >> 2 & 0x00ff00ffu) | (h >> 2 & 0x00ff00ffu) << 8;
  }
}

// A row of cells twice as wide, four 16-bit lanes a pixel: for each cell m of ACells (ACells
// from AC + 1 on, with one more on each side) the pixel 2m = c[m - 1] + 3 c[m] and the pixel
// 2m + 1 = 3 c[m] + c[m + 1], in quarters.
void DoubleAcross(const uint32_t* AC, int ACells, uint16_t* AOut) {
  int j = 0;
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128();
  for (; j + 4 <= ACells; j += 4) {
    const __m128i L = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AC + j));
    const __m128i M = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AC + j + 1));
    const __m128i R = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AC + j + 2));
    __m128i* out = reinterpret_cast<__m128i*>(AOut + size_t(j) * 8);
    for (int half = 0; half < 2; ++half) {
      const __m128i l = half ? _mm_unpackhi_epi8(L, z) : _mm_unpacklo_epi8(L, z);
      const __m128i m = half ? _mm_unpackhi_epi8(M, z) : _mm_unpacklo_epi8(M, z);
      const __m128i r = half ? _mm_unpackhi_epi8(R, z) : _mm_unpacklo_epi8(R, z);
      const __m128i m3 = _mm_add_epi16(_mm_add_epi16(m, m), m);
      const __m128i even = _mm_add_epi16(l, m3), odd = _mm_add_epi16(m3, r);
      _mm_storeu_si128(out + 2 * half, _mm_unpacklo_epi64(even, odd));
      _mm_storeu_si128(out + 2 * half + 1, _mm_unpackhi_epi64(even, odd));
    }
  }
#endif
  for (; j < ACells; ++j)
    for (int c = 0; c < 4; ++c) {
      const int sh = 8 * c;
      const uint16_t l = uint16_t(AC[j] >> sh & 0xff), m = uint16_t(AC[j + 1] >> sh & 0xff),
                     r = uint16_t(AC[j + 2] >> sh & 0xff);
      AOut[size_t(j) * 8 + size_t(c)] = uint16_t(l + 3 * m);
      AOut[size_t(j) * 8 + 4 + size_t(c)] = uint16_t(3 * m + r);
    }
}

// APixels pixels of an output row between two rows of DoubleAcross: (AOne + 3 ATwo + 8) / 16.
void DoubleDown(const uint16_t* AOne, const uint16_t* AThree, int APixels, uint32_t* AOut) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i eight = _mm_set1_epi16(8);
  for (; i + 4 <= APixels; i += 4) {
    __m128i v[2];
    for (int k = 0; k < 2; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AOne + size_t(i) * 4 + 8 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AThree + size_t(i) * 4 + 8 * k));
      v[k] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, eight), _mm_add_epi16(_mm_add_epi16(b, b), b)), 4);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), _mm_packus_epi16(v[0], v[1]));
  }
#endif
  for (; i < APixels; ++i) {
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c) {
      const size_t k = size_t(i) * 4 + size_t(c);
      p |= uint32_t((AOne[k] + 3 * AThree[k] + 8) >> 4) << (8 * c);
    }
    AOut[i] = p;
  }
}

}  // namespace

int D2DBlurReduction(float ASigma) {
  if (!(ASigma >= 3)) return 1;
  return ASigma >= 16 ? 4 : 2;
}

int D2DBlurReducedReach(float ASigma, int AFactor) {
  const float s = ReducedDeviation(ASigma, AFactor);
  if (AFactor < 2 || s == 0) return D2DBoxBlurFor(ASigma).Support;
  return AFactor * (D2DBoxBlurFor(s).Support + 2);
}

void D2DBlurReduced(const TD2DPixels& ASrc, const D2D1_RECT_L* AMirror, float ASigma, int AFactor, TD2DPixels& AOut) {
  if (AOut.Empty()) return;
  const int f = AFactor;
  const float sl = ReducedDeviation(ASigma, f);
  // Only factors 2 and 4 keep the sums below in their 16-bit lanes.
  if ((f != 2 && f != 4) || sl == 0) return D2DBlur(ASrc, AMirror, ASigma, ASigma, AOut);
  const TSource src{ASrc, AMirror && !D2DIsEmpty(*AMirror) ? AMirror : nullptr};
  const D2D1_RECT_L& o = AOut.Rect;
  // Output pixel x lies at (2x + 1 - f) / 2f on the coarse grid: between the cells X and X + 1,
  // X + 1 weighing w / 2f. Halving, the cells from one before the first pixel's to one after the
  // last's.
  auto cellOf = [f](int x) { return FloorDiv(2 * x + 1 - f, 2 * f); };
  auto weightOf = [f](int x) { return 2 * x + 1 - f - 2 * f * FloorDiv(2 * x + 1 - f, 2 * f); };
  const D2D1_RECT_L low =
      f == 2 ? D2D1_RECT_L{FloorDiv(o.left, 2) - 1, FloorDiv(o.top, 2) - 1, FloorDiv(o.right - 1, 2) + 2,
                           FloorDiv(o.bottom - 1, 2) + 2}
             : D2D1_RECT_L{cellOf(o.left), cellOf(o.top), cellOf(o.right - 1) + 2, cellOf(o.bottom - 1) + 2};
  TD2DPixels blurred = TD2DPixels::Allocate(low, false);
  if (blurred.Empty()) return D2DBlur(ASrc, AMirror, ASigma, ASigma, AOut);

  // The coarse picture over what the coarse blur reads: all of it with a mirror, else only where
  // the picture lies (transparency outside stays transparency).
  const int reach = D2DBoxBlurFor(sl).Support;
  D2D1_RECT_L need = D2DInflate(low, reach, reach);
  if (!src.M)
    need = ASrc.Empty() ? D2D1_RECT_L{}
                        : D2DIntersect(need, {FloorDiv(ASrc.Rect.left, f), FloorDiv(ASrc.Rect.top, f),
                                              FloorDiv(ASrc.Rect.right - 1, f) + 1, FloorDiv(ASrc.Rect.bottom - 1, f) + 1});
  TD2DPixels coarse;
  if (!D2DIsEmpty(need)) {
    coarse = TD2DPixels::Allocate(need, false);
    if (coarse.Empty()) return D2DBlur(ASrc, AMirror, ASigma, ASigma, AOut);
    // Each cell the rounded mean of its f × f pixels.
    const int cw = coarse.Width(), n = cw * f, shift = f == 2 ? 2 : 4;
    const uint32_t round = (uint32_t(f * f) / 2) * 0x00010001u;
    D2DParallelFor(coarse.Height(), CheapRows(n * f), [&](int r0, int r1) {
      thread_local std::vector<uint32_t> row, sums;
      uint32_t* px = Scratch(row, size_t(n) * 2);
      uint32_t* lo = Scratch(sums, size_t(cw) * 2);
      uint32_t* hi = lo + cw;
      for (int r = r0; r < r1; ++r) {
        const int Y = need.top + r;
        uint32_t* out = coarse.Line(Y);
        if (f == 2) {
          // rows that lie whole in the picture are read where they are
          const int x0 = need.left * 2;
          const bool inside = !src.M && Y * 2 >= ASrc.Rect.top && Y * 2 + 1 < ASrc.Rect.bottom &&
                              x0 >= ASrc.Rect.left && x0 + n <= ASrc.Rect.right;
          const uint32_t* a = inside ? ASrc.Line(Y * 2) + (x0 - ASrc.Rect.left) : px;
          const uint32_t* b = inside ? ASrc.Line(Y * 2 + 1) + (x0 - ASrc.Rect.left) : px + n;
          if (!inside) {
            src.Row(Y * 2, x0, n, px);
            src.Row(Y * 2 + 1, x0, n, px + n);
          }
          HalveRows(a, b, cw, out);
          continue;
        }
        // two channels to a word in 16-bit lanes
        for (int j = 0; j < f; ++j) {
          src.Row(Y * f + j, need.left * f, n, px);
          for (int X = 0; X < cw; ++X) {
            uint32_t l = j ? lo[X] : 0, h = j ? hi[X] : 0;
            for (int i = 0; i < f; ++i) {
              const uint32_t p = px[X * f + i];
              l += p & 0x00ff00ffu;
              h += (p >> 8) & 0x00ff00ffu;
            }
            lo[X] = l;
            hi[X] = h;
          }
        }
        for (int X = 0; X < cw; ++X)
          out[X] = ((lo[X] + round) >> shift & 0x00ff00ffu) | ((hi[X] + round) >> shift & 0x00ff00ffu) << 8;
      }
    });
  }
  D2DBlur(coarse, nullptr, sl, sl, blurred);

  const int w = AOut.Width();
  if (f == 2) {
    // Across into rows of 16-bit lanes (pixels 2 · (low.left + 1) on), then down.
    const int cells = low.right - low.left - 2, skip = o.left - 2 * (low.left + 1);
    D2DParallelFor(AOut.Height(), CheapRows(w), [&](int r0, int r1) {
      thread_local std::vector<uint16_t> across;
      const size_t lanes = size_t(cells) * 8;
      uint16_t* buf = Scratch(across, lanes * 3);
      int held[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
      auto rowOf = [&](int Y) {
        const int k = ((Y % 3) + 3) % 3;
        uint16_t* h = buf + lanes * size_t(k);
        if (held[k] != Y) {
          DoubleAcross(blurred.Line(Y), cells, h);
          held[k] = Y;
        }
        return h + size_t(skip) * 4;
      };
      for (int r = r0; r < r1; ++r) {
        const int y = o.top + r, n = FloorDiv(y, 2);
        // pixel 2n between rows n - 1 and n, pixel 2n + 1 between n and n + 1, the nearer weighing 3
        const uint16_t* three = rowOf(n);
        const uint16_t* one = rowOf(y == 2 * n ? n - 1 : n + 1);
        DoubleDown(one, three, w, AOut.Line(y));
      }
    });
    return;
  }

  // Back onto the output grid: across, then down, with weights out of 2f each, two channels to a
  // word in 16-bit lanes.
  std::vector<int> cx(static_cast<size_t>(w)), wx(static_cast<size_t>(w));
  for (int i = 0; i < w; ++i) {
    cx[size_t(i)] = cellOf(o.left + i) - low.left;
    wx[size_t(i)] = weightOf(o.left + i);
  }
  const uint32_t f2 = uint32_t(2 * f), shift = 6;
  const uint32_t round = (1u << (shift - 1)) * 0x00010001u;
  D2DParallelFor(AOut.Height(), CheapRows(w), [&](int r0, int r1) {
    thread_local std::vector<uint32_t> across;
    uint32_t* buf = Scratch(across, size_t(w) * 4);
    uint32_t* slot[2] = {buf, buf + 2 * size_t(w)};
    int held[2] = {INT32_MIN, INT32_MIN};
    auto fill = [&](int k, int Y) {
      const uint32_t* row = blurred.Line(Y);
      uint32_t* lo = slot[k];
      uint32_t* hi = slot[k] + w;
      for (int i = 0; i < w; ++i) {
        const uint32_t a = row[cx[size_t(i)]], b = row[cx[size_t(i)] + 1];
        const uint32_t wb = uint32_t(wx[size_t(i)]), wa = f2 - wb;
        lo[i] = wa * (a & 0x00ff00ffu) + wb * (b & 0x00ff00ffu);
        hi[i] = wa * ((a >> 8) & 0x00ff00ffu) + wb * ((b >> 8) & 0x00ff00ffu);
      }
      held[k] = Y;
    };
    for (int r = r0; r < r1; ++r) {
      const int y = o.top + r, Y = cellOf(y);
      const uint32_t wb = uint32_t(weightOf(y)), wa = f2 - wb;
      // the two coarse rows around y, kept from the row before where they are the same
      int k0 = held[0] == Y ? 0 : held[1] == Y ? 1 : -1;
      if (k0 < 0) {
        k0 = held[0] == Y + 1 ? 1 : 0;
        fill(k0, Y);
      }
      const int k1 = 1 - k0;
      if (held[k1] != Y + 1) fill(k1, Y + 1);
      const uint32_t* lo0 = slot[k0];
      const uint32_t* hi0 = slot[k0] + w;
      const uint32_t* lo1 = slot[k1];
      const uint32_t* hi1 = slot[k1] + w;
      uint32_t* out = AOut.Line(y);
      for (int i = 0; i < w; ++i)
        out[i] = ((wa * lo0[i] + wb * lo1[i] + round) >> shift & 0x00ff00ffu) |
                 ((wa * hi0[i] + wb * hi1[i] + round) >> shift & 0x00ff00ffu) << 8;
    }
  });
}

void D2DBlurPlaneReduced(const TD2DPlane& ASrc, float ASigma, TD2DPlane& AOut) {
  const D2D1_RECT_L& o = AOut.Rect;
  if (D2DIsEmpty(o)) return;
  const float sl = ReducedDeviation(ASigma, 2);
  if (sl == 0) return D2DBlurPlane(ASrc, ASigma, AOut);
  // the cells from one before the first pixel's to one after the last's, as D2DBlurReduced
  const D2D1_RECT_L low{FloorDiv(o.left, 2) - 1, FloorDiv(o.top, 2) - 1, FloorDiv(o.right - 1, 2) + 2,
                        FloorDiv(o.bottom - 1, 2) + 2};
  // The plane's cells, each the rounded mean of its 2 × 2 bytes (nothing outside the plane).
  const D2D1_RECT_L& sr = ASrc.Rect;
  TD2DPlane coarse;
  if (!D2DIsEmpty(sr)) {
    coarse.Rect = {FloorDiv(sr.left, 2), FloorDiv(sr.top, 2), FloorDiv(sr.right - 1, 2) + 1,
                   FloorDiv(sr.bottom - 1, 2) + 1};
    coarse.Stride = coarse.Rect.right - coarse.Rect.left;
    coarse.Data.resize(size_t(coarse.Stride) * size_t(coarse.Rect.bottom - coarse.Rect.top));
    const int cw = coarse.Stride, x0 = 2 * coarse.Rect.left;
    D2DParallelFor(coarse.Rect.bottom - coarse.Rect.top, CheapRows(cw) * 4, [&](int r0, int r1) {
      thread_local std::vector<uint8_t> rows;
      uint8_t* a = Scratch(rows, size_t(cw) * 4);
      uint8_t* b = a + size_t(cw) * 2;
      for (int r = r0; r < r1; ++r) {
        const int Y = coarse.Rect.top + r;
        for (int j = 0; j < 2; ++j) {
          uint8_t* d = j ? b : a;
          const int y = 2 * Y + j;
          std::memset(d, 0, size_t(cw) * 2);
          if (y >= sr.top && y < sr.bottom)
            std::memcpy(d + (sr.left - x0), ASrc.Line(y), size_t(sr.right - sr.left));
        }
        uint8_t* out = coarse.Line(Y);
        for (int X = 0; X < cw; ++X)
          out[X] = uint8_t((a[2 * X] + a[2 * X + 1] + b[2 * X] + b[2 * X + 1] + 2) >> 2);
      }
    });
  }
  TD2DPlane blurred;
  blurred.Rect = low;
  blurred.Stride = low.right - low.left;
  blurred.Data.resize(size_t(blurred.Stride) * size_t(low.bottom - low.top));
  D2DBlurPlane(coarse, sl, blurred);

  // Back: pixel 2m = c[m - 1] + 3 c[m], 2m + 1 = 3 c[m] + c[m + 1] across, the same down, in
  // sixteenths.
  const int w = o.right - o.left, cells = low.right - low.left - 2, skip = o.left - 2 * (low.left + 1);
  D2DParallelFor(o.bottom - o.top, CheapRows(w) * 4, [&](int r0, int r1) {
    thread_local std::vector<uint16_t> across;
    uint16_t* h = Scratch(across, size_t(cells) * 4);
    uint16_t* h3 = h + size_t(cells) * 2;
    auto fill = [&](int Y, uint16_t* d) {
      const uint8_t* c = blurred.Line(Y);
      for (int j = 0; j < cells; ++j) {
        d[2 * j] = uint16_t(c[j] + 3 * c[j + 1]);
        d[2 * j + 1] = uint16_t(3 * c[j + 1] + c[j + 2]);
      }
    };
    for (int r = r0; r < r1; ++r) {
      const int y = o.top + r, n = FloorDiv(y, 2);
      fill(y == 2 * n ? n - 1 : n + 1, h);
      fill(n, h3);
      const uint16_t* one = h + skip;
      const uint16_t* three = h3 + skip;
      uint8_t* out = AOut.Line(y);
      for (int i = 0; i < w; ++i) out[i] = uint8_t((one[i] + 3 * three[i] + 8) >> 4);
    }
  });
}

namespace {

// Bytes of four rows side by side in 32-bit words, positions [lo, hi).
void Interleave4(const uint8_t* __restrict r0, const uint8_t* __restrict r1, const uint8_t* __restrict r2,
                 const uint8_t* __restrict r3, int lo, int hi, uint32_t* __restrict out) {
  for (int i = lo; i < hi; ++i)
    out[i] = uint32_t(r0[i]) | uint32_t(r1[i]) << 8 | uint32_t(r2[i]) << 16 | uint32_t(r3[i]) << 24;
}

// Four lanes back into rows: lane l of position i goes to d[l][i], for the rows below AEnd.
void Deinterleave4(const float* in, int n, int ARow, int AEnd, float* const* d) {
  if (AEnd - ARow < 4) {
    for (int l = 0; l < AEnd - ARow; ++l)
      for (int i = 0; i < n; ++i) d[l][i] = in[4 * i + l];
    return;
  }
  float* __restrict d0 = d[0];
  float* __restrict d1 = d[1];
  float* __restrict d2 = d[2];
  float* __restrict d3 = d[3];
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    __m128 a = _mm_loadu_ps(in + 4 * i), b = _mm_loadu_ps(in + 4 * i + 4), c = _mm_loadu_ps(in + 4 * i + 8),
           e = _mm_loadu_ps(in + 4 * i + 12);
    _MM_TRANSPOSE4_PS(a, b, c, e);
    _mm_storeu_ps(d0 + i, a);
    _mm_storeu_ps(d1 + i, b);
    _mm_storeu_ps(d2 + i, c);
    _mm_storeu_ps(d3 + i, e);
  }
#endif
  for (; i < n; ++i) {
    d0[i] = in[4 * i];
    d1[i] = in[4 * i + 1];
    d2[i] = in[4 * i + 2];
    d3[i] = in[4 * i + 3];
  }
}

}  // namespace

void D2DBlurPlane(const TD2DPlane& ASrc, float ASigma, TD2DPlane& AOut) {
  const D2D1_RECT_L& o = AOut.Rect;
  if (D2DIsEmpty(o)) return;
  const TD2DKernelTable& K = D2DKernels();
  const TD2DBoxBlur B = D2DBoxBlurFor(ASigma);
  const int w = o.right - o.left, h = o.bottom - o.top;
  const int y0 = o.top - B.Support, rows = h + 2 * B.Support;
  // Every row of the horizontal result is written below, so it needs no clearing; kept from call
  // to call on this thread (a frame's shadows reuse it), unless it would be huge.
  thread_local std::vector<float> keep;
  std::vector<float> once;
  const size_t need = size_t(rows) * w;
  std::vector<float>& store = need <= (size_t(8) << 20) ? keep : once;
  if (store.size() < need) store.resize(need);
  float* const mid = store.data();
  // Rows go through the four-lane kernels four at a time, one row per lane, and sixteen at a
  // time so that four running sums overlap.
  constexpr int kGroup = 16;
  const int n = w + 2 * B.Support, left = o.left - B.Support;
  const D2D1_RECT_L& sr = ASrc.Rect;
  const int lo = std::clamp(sr.left - left, 0, n), hi = std::clamp(sr.right - left, lo, n);
  D2DParallelFor((rows + kGroup - 1) / kGroup, 1, [&](int g0, int g1) {
    thread_local std::vector<float> fa, fb;
    thread_local std::vector<uint32_t> quads;
    thread_local std::vector<uint8_t> zeros;
    const size_t stride = size_t(n) * 4 + 8;
    float* fa0 = Scratch(fa, stride * 4);
    float* fb0 = Scratch(fb, stride * 4);
    uint32_t* quad = Scratch(quads, size_t(n));
    uint8_t* zero = Scratch(zeros, size_t(n));
    std::memset(zero, 0, size_t(n));
    for (int g = g0; g < g1; ++g) {
      const int first = g * kGroup, count = std::min(kGroup, rows - first), sets = (count + 3) / 4;
      float* a[4];
      float* b[4];
      bool any = false;
      for (int q = 0; q < sets; ++q) {
        a[q] = fa0 + stride * q;
        b[q] = fb0 + stride * q;
        // the four rows' bytes side by side, as the channels of a pixel
        const uint8_t* line[4];
        for (int l = 0; l < 4; ++l) {
          const int r = first + 4 * q + l, y = y0 + r;
          const bool has = r < first + count && y >= sr.top && y < sr.bottom && hi > lo;
          line[l] = has ? ASrc.Line(y) + (left - sr.left) : zero;
          any = any || has;
        }
        std::memset(quad, 0, size_t(lo) * 4);
        Interleave4(line[0], line[1], line[2], line[3], lo, hi, quad);
        std::memset(quad + hi, 0, size_t(n - hi) * 4);
        K.PixelsToFloat(quad, n, a[q]);
      }
      if (!any) {
        std::fill(mid + size_t(first) * w, mid + size_t(first + count) * w, 0.f);
        continue;
      }
      if (B.Support > 0) ThreePassesH4(K, B, a, b, sets, w);
      for (int q = 0; q < sets; ++q) {
        float* d[4];
        for (int l = 0; l < 4; ++l)
          d[l] = first + 4 * q + l < first + count ? mid + size_t(first + 4 * q + l) * w : nullptr;
        Deinterleave4((B.Support > 0 ? b : a)[q], w, first + 4 * q, first + count, d);
      }
    }
  });
  constexpr int kStrip = 64;
  const int strips = (w + kStrip - 1) / kStrip;
  D2DParallelFor(strips, 1, [&](int s0, int s1) {
    thread_local std::vector<float> fa, fb;
    for (int s = s0; s < s1; ++s) {
      const int x0 = s * kStrip, n = std::min(kStrip, w - x0);
      float* a = Scratch(fa, size_t(rows) * n + 8);
      float* b = Scratch(fb, size_t(rows) * n + 8);
      for (int r = 0; r < rows; ++r) std::copy_n(mid + size_t(r) * w + x0, n, a + size_t(r) * n);
      const float* res = B.Support > 0 ? ThreePassesV(K, B, a, b, h, n) : a;
      for (int y = 0; y < h; ++y) K.FloatToU8(res + size_t(y) * n, n, AOut.Line(o.top + y) + x0);
    }
  });
}

void D2DDirectionalReach(float ASigma, float ADx, float ADy, int* ARx, int* ARy) {
  const double ax = std::fabs(ADx), ay = std::fabs(ADy);
  // the passes run in steps of one pixel along the longer axis and t pixels across
  const bool horiz = ax >= ay;
  const double t = horiz ? (ax > 0 ? ay / ax : 0) : (ay > 0 ? ax / ay : 0);
  const int along = D2DBoxBlurFor(float(ASigma * (horiz ? ax : ay))).Support;
  const int across = t > 0 ? int(std::ceil(along * t)) + 1 : 0;
  *ARx = horiz ? along : across;
  *ARy = horiz ? across : along;
}

void D2DBlurDirectional(const TD2DPixels& ASrc, const D2D1_RECT_L* AMirror, float ASigma, float ADx, float ADy,
                        TD2DPixels& AOut) {
  if (AOut.Empty()) return;
  const double ax = std::fabs(ADx), ay = std::fabs(ADy);
  if (ay < 1e-6 * ax) return D2DBlur(ASrc, AMirror, ASigma, 0, AOut);
  if (ax < 1e-6 * ay) return D2DBlur(ASrc, AMirror, 0, ASigma, AOut);
  // Sheared lines: along the longer axis each step moves one pixel on it and t pixels across.
  // Line l passes through (a, l + a·t); its samples are interpolated across, the line is blurred
  // like a row, and each output pixel is interpolated between the two lines next to it.
  const bool horiz = ax >= ay;
  const double t = horiz ? ADy / ADx : ADx / ADy;
  const TD2DBoxBlur B = D2DBoxBlurFor(float(ASigma * (horiz ? ax : ay)));
  const TD2DKernelTable& K = D2DKernels();
  const TSource src{ASrc, AMirror && !D2DIsEmpty(*AMirror) ? AMirror : nullptr};
  const D2D1_RECT_L& o = AOut.Rect;
  const int a0 = horiz ? o.left : o.top, a1 = horiz ? o.right : o.bottom;  // along
  const int c0 = horiz ? o.top : o.left, c1 = horiz ? o.bottom : o.right;  // across
  const double smin = std::min(a0 * t, (a1 - 1) * t), smax = std::max(a0 * t, (a1 - 1) * t);
  const int l0 = int(std::floor(c0 - smax)) - 1, l1 = int(std::ceil(c1 - smin)) + 1;  // lines needed
  const int n = a1 - a0, ext = n + 2 * B.Support, lines = l1 - l0 + 1;
  const size_t lineLanes = size_t(n) * 4;
  // every line is written whole below, so the memory needs no clearing; kept between calls
  thread_local std::vector<uint16_t> keep;
  std::vector<uint16_t> once;
  const size_t need = size_t(lines) * lineLanes;
  std::vector<uint16_t>& store = need <= (size_t(32) << 20) ? keep : once;
  if (store.size() < need) store.resize(need);
  uint16_t* const blurredp = store.data();
  struct {
    uint16_t* p;
    uint16_t* data() const { return p; }
  } blurred{blurredp};
  auto px = [&](int along, int across) { return horiz ? src.At(along, across) : src.At(across, along); };
  // The across position of line l at step k is l + off[k] + w[k]: the same split for every line.
  std::vector<int> off(static_cast<size_t>(ext));
  std::vector<float> frac(static_cast<size_t>(ext));
  for (int k = 0; k < ext; ++k) {
    const double q = (a0 - B.Support + k) * t, fq = std::floor(q);
    off[size_t(k)] = int(fq);
    frac[size_t(k)] = float(q - fq);
  }
  // a source pixel, read directly where no mirror or edge is involved
  auto at = [&](int along, int across) -> uint32_t {
    if (src.M) return px(along, across);
    const int x = horiz ? along : across, y = horiz ? across : along;
    if (x < ASrc.Rect.left || x >= ASrc.Rect.right || y < ASrc.Rect.top || y >= ASrc.Rect.bottom || ASrc.Empty())
      return 0;
    return ASrc.Line(y)[x - ASrc.Rect.left];
  };
  D2DParallelFor((lines + 3) / 4, 2, [&](int g0, int g1) {
    thread_local std::vector<float> fa, fb;
    const size_t stride = size_t(ext) * 4 + 8;
    float* fa0 = Scratch(fa, stride * 4);
    float* fb0 = Scratch(fb, stride * 4);
    for (int g = g0; g < g1; ++g) {
      // four lines at a time, so that their running sums overlap
      float* pa[4];
      float* pb[4];
      const int first = 4 * g, count = std::min(4, lines - first);
      for (int i = 0; i < count; ++i) {
        const int line = l0 + first + i;
        float* a = pa[i] = fa0 + stride * i;
        pb[i] = fb0 + stride * i;
        for (int k = 0; k < ext; ++k) {
          const int along = a0 - B.Support + k, c = line + off[size_t(k)];
          const uint32_t p0 = at(along, c), p1 = at(along, c + 1);
          const float w = frac[size_t(k)];
          for (int ch = 0; ch < 4; ++ch) {
            const float v0 = float((p0 >> (8 * ch)) & 0xff), v1 = float((p1 >> (8 * ch)) & 0xff);
            a[4 * k + ch] = v0 + (v1 - v0) * w;
          }
        }
      }
      if (B.Support > 0) ThreePassesH4(K, B, pa, pb, count, n);
      for (int i = 0; i < count; ++i)
        K.FloatToU16(B.Support > 0 ? pb[i] : pa[i], int(lineLanes), blurred.data() + size_t(first + i) * lineLanes);
    }
  });
  // Output pixel (along a0 + k, across) lies at line across − (a0 + k)·t: the same split into a
  // whole line and a fraction for every row.
  std::vector<int> back(static_cast<size_t>(n));
  std::vector<float> backFrac(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double l = -(a0 + k) * t, fl = std::floor(l);
    back[size_t(k)] = int(fl);
    backFrac[size_t(k)] = float(l - fl);
  }
  D2DParallelFor(c1 - c0, 8, [&](int j0, int j1) {
    thread_local std::vector<float> row;
    float* r = Scratch(row, size_t(n) * 4);
    thread_local std::vector<uint32_t> out;
    uint32_t* op = Scratch(out, size_t(n));
    for (int j = j0; j < j1; ++j) {
      const int across = c0 + j;
      for (int k = 0; k < n; ++k) {
        const size_t li = size_t(across + back[size_t(k)] - l0);
        const float w = backFrac[size_t(k)];
        const uint16_t* v0 = blurred.data() + li * lineLanes + size_t(k) * 4;
        const uint16_t* v1 = v0 + lineLanes;
        for (int ch = 0; ch < 4; ++ch)
          r[4 * k + ch] = (float(v0[ch]) + (float(v1[ch]) - float(v0[ch])) * w) * (1.f / 256.f);
      }
      K.FloatToPixels(r, n, op);
      if (horiz)
        std::memcpy(AOut.Line(across) + (a0 - o.left), op, size_t(n) * 4);
      else
        for (int k = 0; k < n; ++k) AOut.Line(a0 + k)[across - o.left] = op[k];
    }
  });
}

// ----- resampling ----------------------------------------------------------------------------------

TD2DFilter D2DFilterFor(uint32_t AMode) {
  switch (AMode) {
    case D2D1_TRANSFORM_INTERPOLATION_MODE_NEAREST_NEIGHBOR:
      return TD2DFilter::Nearest;
    case D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC:
    case D2D1_TRANSFORM_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC:
      return TD2DFilter::Cubic;
    default:
      return TD2DFilter::Linear;
  }
}

bool TD2DHomography::Map(double u, double v, double& x, double& y) const {
  const double w = M[2][0] * u + M[2][1] * v + M[2][2];
  if (!(w > 1e-9)) return false;
  x = (M[0][0] * u + M[0][1] * v + M[0][2]) / w;
  y = (M[1][0] * u + M[1][1] * v + M[1][2]) / w;
  return std::isfinite(x) && std::isfinite(y);
}

namespace {

// The forward map of the z = 0 plane as a 3×3 matrix acting on column vectors (x, y, 1).
void Forward3(const D2D1_MATRIX_4X4_F& M, double F[3][3]) {
  // row vector (x, y, 0, 1) · M: X = x·m00 + y·m10 + m30, Y = x·m01 + y·m11 + m31, W = x·m03 + y·m13 + m33
  F[0][0] = M.m[0][0], F[0][1] = M.m[1][0], F[0][2] = M.m[3][0];
  F[1][0] = M.m[0][1], F[1][1] = M.m[1][1], F[1][2] = M.m[3][1];
  F[2][0] = M.m[0][3], F[2][1] = M.m[1][3], F[2][2] = M.m[3][3];
}

bool Invert3(const double A[3][3], double R[3][3]) {
  const double c00 = A[1][1] * A[2][2] - A[1][2] * A[2][1];
  const double c01 = A[1][2] * A[2][0] - A[1][0] * A[2][2];
  const double c02 = A[1][0] * A[2][1] - A[1][1] * A[2][0];
  const double det = A[0][0] * c00 + A[0][1] * c01 + A[0][2] * c02;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double k = 1 / det;
  R[0][0] = c00 * k;
  R[0][1] = (A[0][2] * A[2][1] - A[0][1] * A[2][2]) * k;
  R[0][2] = (A[0][1] * A[1][2] - A[0][2] * A[1][1]) * k;
  R[1][0] = c01 * k;
  R[1][1] = (A[0][0] * A[2][2] - A[0][2] * A[2][0]) * k;
  R[1][2] = (A[0][2] * A[1][0] - A[0][0] * A[1][2]) * k;
  R[2][0] = c02 * k;
  R[2][1] = (A[0][1] * A[2][0] - A[0][0] * A[2][1]) * k;
  R[2][2] = (A[0][0] * A[1][1] - A[0][1] * A[1][0]) * k;
  return true;
}

}  // namespace

bool D2DInverseHomography(const D2D1_MATRIX_4X4_F& M, TD2DHomography& AInverse) {
  double F[3][3];
  Forward3(M, F);
  double R[3][3];
  if (!Invert3(F, R)) return false;
  // Points behind the viewer have W < 0 under F; the inverse keeps its sign convention when
  // the forward W of the source point is positive, which Map checks through R's last row
  // scaled so that w > 0 means "in front".
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AInverse.M[i][j] = R[i][j];
  return true;
}

D2D1_RECT_L D2DProjectBounds(const D2D1_MATRIX_4X4_F& M, const D2D1_RECT_L& B) {
  if (D2DIsEmpty(B)) return {};
  double F[3][3];
  Forward3(M, F);
  for (auto& row : F)
    for (double v : row)
      if (!std::isfinite(v)) return {};
  const double pts[4][2] = {{double(B.left), double(B.top)},
                            {double(B.right), double(B.top)},
                            {double(B.right), double(B.bottom)},
                            {double(B.left), double(B.bottom)}};
  // clip the quad against w >= near, then project
  constexpr double kNear = 1e-3;
  double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  int count = 0;
  auto add = [&](double x, double y) {
    const double w = F[2][0] * x + F[2][1] * y + F[2][2];
    const double X = (F[0][0] * x + F[0][1] * y + F[0][2]) / w, Y = (F[1][0] * x + F[1][1] * y + F[1][2]) / w;
    minx = std::min(minx, X), maxx = std::max(maxx, X), miny = std::min(miny, Y), maxy = std::max(maxy, Y);
    ++count;
  };
  for (int i = 0; i < 4; ++i) {
    const double* a = pts[i];
    const double* b = pts[(i + 1) % 4];
    const double wa = F[2][0] * a[0] + F[2][1] * a[1] + F[2][2], wb = F[2][0] * b[0] + F[2][1] * b[1] + F[2][2];
    if (wa >= kNear) add(a[0], a[1]);
    if ((wa >= kNear) != (wb >= kNear)) {
      const double t = (kNear - wa) / (wb - wa);
      add(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t);
    }
  }
  if (count < 3) return {};
  // a picture seen nearly edge-on towards the viewer grows without bound: keep a sane area
  constexpr double kLimit = 65536;
  minx = std::max(minx, -kLimit), miny = std::max(miny, -kLimit);
  maxx = std::min(maxx, kLimit), maxy = std::min(maxy, kLimit);
  if (!(maxx > minx) || !(maxy > miny)) return {};
  return {int32_t(std::floor(minx + 1e-4)), int32_t(std::floor(miny + 1e-4)), int32_t(std::ceil(maxx - 1e-4)),
          int32_t(std::ceil(maxy - 1e-4))};
}

TD2DPixels D2DHalve(const TD2DPixels& ASrc) {
  const int w = std::max(1, (ASrc.Width() + 1) / 2), h = std::max(1, (ASrc.Height() + 1) / 2);
  // the half-size picture covers the floor-halved rectangle
  auto half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  const D2D1_RECT_L r{half(ASrc.Rect.left), half(ASrc.Rect.top), half(ASrc.Rect.left) + w, half(ASrc.Rect.top) + h};
  TD2DPixels out = TD2DPixels::Allocate(r, false);
  if (out.Empty()) return out;
  D2DParallelFor(h, 32, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint32_t* d = out.Line(r.top + y);
      for (int x = 0; x < w; ++x) {
        const int sx = 2 * (r.left + x), sy = 2 * (r.top + y);
        const uint32_t p[4] = {ASrc.At(sx, sy), ASrc.At(sx + 1, sy), ASrc.At(sx, sy + 1), ASrc.At(sx + 1, sy + 1)};
        uint32_t v = 0;
        for (int c = 0; c < 32; c += 8) {
          const uint32_t s = ((p[0] >> c) & 0xff) + ((p[1] >> c) & 0xff) + ((p[2] >> c) & 0xff) + ((p[3] >> c) & 0xff);
          v |= ((s + 2) >> 2) << c;
        }
        d[x] = v;
      }
    }
  });
  return out;
}

void D2DWarp(const TD2DPixels& ASrc, const D2D1_RECT_L& ABounds, const TD2DHomography& AMap, TD2DFilter AFilter,
             bool AHard, TD2DPixels& AOut) {
  if (AOut.Empty()) return;
  TD2DHomography map = AMap;
  TD2DPixels src = ASrc;
  D2D1_RECT_L bounds = ABounds;
  // A strong reduction samples a halved picture, so that detail is averaged, not skipped.
  if (AFilter != TD2DFilter::Nearest && !src.Empty()) {
    const double cu = (AOut.Rect.left + AOut.Rect.right) * 0.5, cv = (AOut.Rect.top + AOut.Rect.bottom) * 0.5;
    for (int level = 0; level < 8; ++level) {
      double x0, y0, x1, y1, x2, y2;
      if (!map.Map(cu, cv, x0, y0) || !map.Map(cu + 1, cv, x1, y1) || !map.Map(cu, cv + 1, x2, y2)) break;
      const double step = std::min(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0));
      if (!(step > 2.0) || src.Width() < 4 || src.Height() < 4) break;
      src = D2DHalve(src);
      if (src.Empty()) return;
      for (int j = 0; j < 3; ++j) {
        map.M[0][j] *= 0.5;
        map.M[1][j] *= 0.5;
      }
      bounds = {bounds.left / 2, bounds.top / 2, (bounds.right + 1) / 2, (bounds.bottom + 1) / 2};
    }
  }
  const TD2DKernelTable& K = D2DKernels();
  auto sample = AFilter == TD2DFilter::Nearest ? K.SampleNearest
                : AFilter == TD2DFilter::Cubic ? K.SampleCubic
                                               : K.SampleLinear;
  TD2DSampleSpan span;
  span.Src = &src;
  span.Clip = bounds;
  span.Clamp = AHard;
  const int w = AOut.Width();
  D2DParallelFor(AOut.Height(), 8, [&](int y0, int y1) {
    thread_local std::vector<float> xs, ys;
    float* X = Scratch(xs, size_t(w));
    float* Y = Scratch(ys, size_t(w));
    for (int y = AOut.Rect.top + y0; y < AOut.Rect.top + y1; ++y) {
      const double v = y + 0.5;
      // the numerators and the divisor change linearly along the row
      const double nx0 = map.M[0][1] * v + map.M[0][2], ny0 = map.M[1][1] * v + map.M[1][2],
                   nw0 = map.M[2][1] * v + map.M[2][2];
      for (int i = 0; i < w; ++i) {
        const double u = AOut.Rect.left + i + 0.5;
        const double wv = map.M[2][0] * u + nw0;
        if (!(wv > 1e-9)) {
          X[i] = Y[i] = NAN;
          continue;
        }
        const double x = (map.M[0][0] * u + nx0) / wv, yy = (map.M[1][0] * u + ny0) / wv;
        if (AHard && (x < bounds.left || x > bounds.right || yy < bounds.top || yy > bounds.bottom)) {
          X[i] = Y[i] = NAN;
          continue;
        }
        X[i] = float(x);
        Y[i] = float(yy);
      }
      sample(span, X, Y, w, AOut.Line(y));
    }
  });
}

void D2DShift(const TD2DPixels& ASrc, const D2D1_RECT_L& ABounds, double ADx, double ADy, bool AHard,
              TD2DPixels& AOut) {
  if (AOut.Empty()) return;
  const D2D1_RECT_L& o = AOut.Rect;
  const int w = AOut.Width(), h = AOut.Height();
  // Output pixel centre u maps to u − d, taps lie half a pixel lower (as in the general warp);
  // a pure move gives every row the same split into a whole tap and a fraction, and every column.
  auto place = [](int AFirst, double ADelta, int& AI0, float& AFrac) {
    const float x = float(AFirst + 0.5 - ADelta) - 0.5f;
    const float fx = std::floor(x);
    AI0 = int(fx);
    AFrac = x - fx;
  };
  int ix0, iy0;
  float wx, wy;
  place(o.left, ADx, ix0, wx);
  place(o.top, ADy, iy0, wy);
  // With hard edges, points beyond the bounds give nothing and taps are clamped into them.
  int colA = 0, colB = w, rowA = 0, rowB = h;
  if (AHard) {
    while (colA < w && (o.left + colA + 0.5) - ADx < ABounds.left) ++colA;
    while (colB > colA && (o.left + colB - 1 + 0.5) - ADx > ABounds.right) --colB;
    while (rowA < h && (o.top + rowA + 0.5) - ADy < ABounds.top) ++rowA;
    while (rowB > rowA && (o.top + rowB - 1 + 0.5) - ADy > ABounds.bottom) --rowB;
  }
  auto clampTo = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  const D2D1_RECT_L& s = ASrc.Rect;
  const bool src = !ASrc.Empty();
  // Source column of tap k (k in [0, w]), or -1 for a transparent tap; the taps from kA to kB
  // are consecutive pixels of a source row (copied at once), the others are gathered.
  std::vector<int> col(size_t(w) + 1);
  int kA = 0, kB = 0;
  for (int k = 0; k <= w; ++k) {
    int x = ix0 + k;
    if (AHard) x = clampTo(x, ABounds.left, ABounds.right - 1);
    const int c = src && x >= s.left && x < s.right ? x - s.left : -1;
    col[size_t(k)] = c;
    if (c >= 0 && kB > kA && k == kB && c == col[size_t(kA)] + (k - kA))
      kB = k + 1;
    else if (c >= 0 && kB == kA)
      kA = k, kB = k + 1;
  }
  // Output pixels kA .. kB − 2 read both their taps straight from the source rows; the others
  // read taps gathered into a small buffer per row.
  const int m0 = kA, m1 = std::max(kA, kB - 1);
  const TD2DKernelTable& K = D2DKernels();
  D2DParallelFor(rowB - rowA, 8, [&](int j0, int j1) {
    thread_local std::vector<uint32_t> bufs;
    uint32_t* const zero = Scratch(bufs, 3 * (size_t(w) + 1));
    uint32_t* buf[2] = {zero + size_t(w) + 1, zero + 2 * (size_t(w) + 1)};
    std::memset(zero, 0, (size_t(w) + 1) * 4);
    int held[2] = {INT32_MIN, INT32_MIN};
    int next = 0;
    struct TTaps {
      const uint32_t* All;  // taps 0 .. w where gathered (outside m0 .. m1)
      const uint32_t* Mid;  // tap m0 onwards
    };
    // the taps of source row y, never in the buffer AKeep
    auto taps = [&](int y, const uint32_t* AKeep) -> TTaps {
      if (AHard) y = clampTo(y, ABounds.top, ABounds.bottom - 1);
      if (!src || y < s.top || y >= s.bottom) return {zero, zero};
      const uint32_t* line = ASrc.Line(y);
      const uint32_t* mid = m1 > m0 ? line + col[size_t(m0)] : zero;
      for (int i = 0; i < 2; ++i)
        if (held[i] == y) return {buf[i], mid};
      if (buf[next] == AKeep) next ^= 1;
      uint32_t* b = buf[next];
      held[next] = y;
      next ^= 1;
      auto gather = [&](int k0, int k1) {
        for (int k = k0; k < k1; ++k) b[k] = col[size_t(k)] >= 0 ? line[col[size_t(k)]] : 0;
      };
      if (m1 > m0) {
        gather(0, m0 + 1);
        gather(m1, w + 1);
      } else {
        gather(0, w + 1);
      }
      return {b, mid};
    };
    for (int j = rowA + j0; j < rowA + j1; ++j) {
      uint32_t* out = AOut.Line(o.top + j);
      const TTaps top = taps(iy0 + j, nullptr);
      const TTaps bottom = taps(iy0 + j + 1, top.All);
      if (m1 > m0) {
        if (m0 > 0) K.ShiftLinear(top.All, bottom.All, m0, wx, wy, out);
        K.ShiftLinear(top.Mid, bottom.Mid, m1 - m0, wx, wy, out + m0);
        if (m1 < w) K.ShiftLinear(top.All + m1, bottom.All + m1, w - m1, wx, wy, out + m1);
      } else {
        K.ShiftLinear(top.All, bottom.All, w, wx, wy, out);
      }
      if (colA > 0) std::memset(out, 0, size_t(colA) * 4);
      if (colB < w) std::memset(out + colB, 0, size_t(w - colB) * 4);
    }
  });
  for (int j = 0; j < h; ++j)
    if (j < rowA || j >= rowB) std::memset(AOut.Line(o.top + j), 0, size_t(w) * 4);
}
