#pragma once
// The CPU kernels behind the effects: a small thread pool, the blur engine (three extended box
// passes, which match a Gaussian's variance exactly), resampling with nearest, bilinear and
// cubic filters, and the per-row primitives that each have a scalar, an SSE4.1 and an AVX2
// form. The instruction set is chosen once at run time (D2DSimdLevel in D2DEffect.h).
//
// Pixels are premultiplied BGRA; every kernel keeps colour <= alpha in what it writes.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/d2d/D2DEffect.h"

// ----- threads -------------------------------------------------------------------------------------

// Runs AJob over [0, ACount) in pieces of at least AGrain items on the kernel threads (the caller
// takes part) and returns when all are done. The pieces never overlap.
void D2DParallelFor(int ACount, int AGrain, const std::function<void(int ABegin, int AEnd)>& AJob);

// ----- per-row primitives (one table per instruction set) --------------------------------------------

struct TD2DSampleSpan {
  const TD2DPixels* Src = nullptr;
  // Bounds of the picture being sampled: with Clamp, taps are clamped into them (hard edges);
  // without, taps outside Src are transparent (soft edges).
  D2D1_RECT_L Clip{};
  bool Clamp = false;
};

struct TD2DKernelTable {
  // One extended box pass over positions of 4 lanes: out[i] = c2 * (in[i+1] + … + in[i+2r+1])
  // + c1 * (in[i] + in[i+2r+2]), i in [0, n); `in` holds n + 2r + 2 positions. ARows rows at once.
  void (*BoxH4)(const float* const* AIn, float* const* AOut, int ARows, int N, int R, float C1, float C2);
  // The same down columns: AIn holds ARowsOut + 2r + 2 rows of ALanes floats each.
  void (*BoxV)(const float* AIn, float* AOut, int ARowsOut, int ALanes, int R, float C1, float C2);
  // Direct convolution with ATaps weights: out[i] = Σ w[k] · in[i + k].
  void (*ConvH4)(const float* AIn, float* AOut, int N, const float* AW, int ATaps);
  void (*ConvV)(const float* AIn, float* AOut, int ARowsOut, int ALanes, const float* AW, int ATaps);
  // Pixels to 4 floats each (B, G, R, A).
  void (*PixelsToFloat)(const uint32_t* AIn, int N, float* AOut);
  // Floats (×256, rounded, saturated) to 16-bit and back.
  void (*FloatToU16)(const float* AIn, int N, uint16_t* AOut);
  void (*U16ToFloat)(const uint16_t* AIn, int N, float* AOut);
  // 4 floats per pixel to premultiplied pixels: rounded, clamped to 0..255 and to alpha.
  void (*FloatToPixels)(const float* AIn, int N, uint32_t* AOut);
  // Floats to bytes, rounded and clamped.
  void (*FloatToU8)(const float* AIn, int N, uint8_t* AOut);
  // Samples at (AX[i], AY[i]) (image space, pixel centres at +0.5); NaN coordinates give 0.
  void (*SampleNearest)(const TD2DSampleSpan& S, const float* AX, const float* AY, int N, uint32_t* AOut);
  void (*SampleLinear)(const TD2DSampleSpan& S, const float* AX, const float* AY, int N, uint32_t* AOut);
  void (*SampleCubic)(const TD2DSampleSpan& S, const float* AX, const float* AY, int N, uint32_t* AOut);
  // AAcc[4i..4i+3] += AWeight × bilinear sample (for kernels that average many samples).
  void (*AccumulateLinear)(const TD2DSampleSpan& S, const float* AX, const float* AY, int N, float AWeight,
                           float* AAcc);
  // Chroma key of one row: APix keyed against the straight colour AKey (0..255 each) with the
  // squared distance limit ALimit2 (sum over three channels); AInvert keeps what matches instead.
  void (*ChromaKey)(const uint32_t* AIn, int N, const float* AKey, float ALimit2, bool AInvert, uint32_t* AOut);
  // One row of a bilinear shift: ATop and ABottom hold N + 1 taps each; pixel i blends taps i and
  // i + 1 by AWx, then the two rows by AWy (the same arithmetic as SampleLinear).
  void (*ShiftLinear)(const uint32_t* ATop, const uint32_t* ABottom, int N, float AWx, float AWy, uint32_t* AOut);
  // Colour matrix of one row in 16.16 fixed point: AW[3 * i + j] weighs input channel j (R, G, B)
  // for output channel i; results are rounded and clamped to 0..alpha.
  void (*Saturate)(const uint32_t* AIn, int N, const int32_t* AW, uint32_t* AOut);
  // AOut[i] = ALut[AIn[i]] (a table of 256 pixels).
  void (*Lookup)(const uint8_t* AIn, int N, const uint32_t* ALut, uint32_t* AOut);
};

const TD2DKernelTable& D2DKernels();                  // for the current level
const TD2DKernelTable& D2DKernelsFor(TD2DSimdLevel);  // a given level (tests)
const TD2DKernelTable& D2DKernelTableScalar();
const TD2DKernelTable& D2DKernelTableSse41();
const TD2DKernelTable& D2DKernelTableAvx2();

// ----- blur ----------------------------------------------------------------------------------------

// Three identical extended box passes with this radius and end weight give the variance σ²
// (within about 2 % of a Gaussian's shape). Small deviations, where boxes are too coarse, use
// the sampled Gaussian itself (Taps).
struct TD2DBoxBlur {
  int R = 0;                // inner half width
  float C1 = 0;             // weight of the two end taps
  float C2 = 1;             // weight of each inner tap
  int Support = 0;          // reach of the blur (0: no blur)
  std::vector<float> Taps;  // 2 · Support + 1 weights when the kernel is applied directly
};
// Largest deviation the blurs accept (as Direct2D); NaN, negatives and 0 mean no blur.
constexpr float kD2DMaxDeviation = 250.f;
TD2DBoxBlur D2DBoxBlurFor(float ASigma);
// Reach of a Gaussian of this deviation as its output grows (3σ, rounded up).
int D2DBlurGrowth(float ASigma);

// Blurs ASrc into AOut (which covers the rectangle to compute). Pixels outside ASrc are
// transparent, or, with AMirror, taken from the mirror image of the picture inside *AMirror
// (which ASrc must cover where the blur reaches it).
void D2DBlur(const TD2DPixels& ASrc, const D2D1_RECT_L* AMirror, float ASigmaX, float ASigmaY, TD2DPixels& AOut);

// How many times smaller a picture may be blurred by D2DBlurReduced at this deviation without a
// visible difference (1: not at all). A Gaussian this wide leaves nothing at the finer scale that
// the coarser grid, interpolated back, could not carry; the interpolation stays within a few
// levels of the full computation.
int D2DBlurReduction(float ASigma);
// How far around its output D2DBlurReduced reads the picture.
int D2DBlurReducedReach(float ASigma, int AFactor);
// As D2DBlur with the same deviation on both axes, computed on a copy AFactor times smaller
// (each cell the mean of its pixels) and interpolated back linearly onto AOut.
void D2DBlurReduced(const TD2DPixels& ASrc, const D2D1_RECT_L* AMirror, float ASigma, int AFactor, TD2DPixels& AOut);

// An allocator that leaves new bytes as they are, for buffers that are written whole anyway.
template <class T>
struct TD2DNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TD2DNoInitAllocator<U>;
  };
  TD2DNoInitAllocator() = default;
  template <class U>
  TD2DNoInitAllocator(const TD2DNoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// One 8-bit plane (a shadow's alpha). Resizing leaves the bytes undefined.
struct TD2DPlane {
  std::vector<uint8_t, TD2DNoInitAllocator<uint8_t>> Data;
  int Stride = 0;
  D2D1_RECT_L Rect{};
  uint8_t* Line(int y) { return Data.data() + size_t(y - Rect.top) * Stride; }
  const uint8_t* Line(int y) const { return Data.data() + size_t(y - Rect.top) * Stride; }
};
void D2DBlurPlane(const TD2DPlane& ASrc, float ASigma, TD2DPlane& AOut);
// As D2DBlurPlane, computed on a copy half the size (the plane's part of D2DBlurReduced at the
// factor 2); the full computation where the deviation is too small for it.
void D2DBlurPlaneReduced(const TD2DPlane& ASrc, float ASigma, TD2DPlane& AOut);

// Blur along the direction (ADx, ADy) (a unit vector) with deviation ASigma.
void D2DBlurDirectional(const TD2DPixels& ASrc, const D2D1_RECT_L* AMirror, float ASigma, float ADx, float ADy,
                        TD2DPixels& AOut);
// How far a directional blur reaches along each axis.
void D2DDirectionalReach(float ASigma, float ADx, float ADy, int* ARx, int* ARy);

// ----- resampling ----------------------------------------------------------------------------------

enum class TD2DFilter { Nearest, Linear, Cubic };
TD2DFilter D2DFilterFor(uint32_t AInterpolationMode);

// A projective map from output image space to input image space: (x, y) = ((a·u + b·v + c) / w,
// (d·u + e·v + f) / w) with w = g·u + h·v + i; points with w <= 0 lie behind the viewer.
struct TD2DHomography {
  double M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  bool Map(double u, double v, double& x, double& y) const;
};
// The inverse of the 4×4 matrix's action on the z = 0 plane, as an output-to-input map. False
// when the matrix is singular there.
bool D2DInverseHomography(const D2D1_MATRIX_4X4_F& M, TD2DHomography& AInverse);
// Bounds of the picture ABounds under the forward 4×4 map (the part in front of the viewer),
// limited to a sane area around it; empty when nothing of it shows.
D2D1_RECT_L D2DProjectBounds(const D2D1_MATRIX_4X4_F& M, const D2D1_RECT_L& ABounds);
// Fills AOut by sampling ASrc (the picture ABounds, or what of it was made ready) through the
// output-to-input map. AHard: sharp edges, nothing outside the picture.
void D2DWarp(const TD2DPixels& ASrc, const D2D1_RECT_L& ABounds, const TD2DHomography& AMap, TD2DFilter AFilter,
             bool AHard, TD2DPixels& AOut);
// The same for a pure move by (ADx, ADy) with the linear filter, as two-tap passes across and
// down; agrees with D2DWarp within a level. Offsets must be finite and below 1e7.
void D2DShift(const TD2DPixels& ASrc, const D2D1_RECT_L& ABounds, double ADx, double ADy, bool AHard, TD2DPixels& AOut);

// Half size, each pixel the average of four (used before strong reductions).
TD2DPixels D2DHalve(const TD2DPixels& ASrc);

// Rounded (a × b) / 255 for bytes.
inline uint32_t D2DMulDiv255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}
inline uint32_t D2DPack(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | (g << 8) | (r << 16) | (a << 24); }
