#pragma once
// The image kit's per-row pixel primitives, one table per instruction set (scalar, SSE4.1,
// AVX2), chosen at run time with the effects' level (D2DSimdLevel), and the shared texel
// fetching that the kernels build on.
//
// Every form gives the same bytes: integer arithmetic where it can, otherwise float operations in
// one fixed order without fused multiply-adds, so that each lane computes exactly what the
// scalar form does. Pixels are premultiplied BGRA (one little-endian 0xAARRGGBB word).

#include <cstdint>

#include "platform/d2d/D2DEffect.h"

// How a sampler treats texels outside the texture.
enum class TIKAddress { Border, Clamp, Wrap };

// A texture as a sampler sees it.
struct TIKTexelView {
  const uint8_t* Bits = nullptr;
  int Width = 0, Height = 0, Pitch = 0;
  TIKAddress Address = TIKAddress::Border;
  bool Linear = true;  // bilinear; point sampling otherwise
  const uint32_t* Row(int Y) const { return reinterpret_cast<const uint32_t*>(Bits + ptrdiff_t(Y) * Pitch); }
};

// A strip of Lanes byte lanes (a multiple of 32) down InRows rows (In[i] the lanes of row i, read
// where they lie), the pass running down the rows, in 16-bit whole numbers. Output row o is centred
// on input row c = o + First. E is the sum of In[c + i·Step] over |i| ≤ Reach; B'(m) a cubic
// B-spline centred on row m, four boxes of Box rows Step apart, each of the first three sums
// rounded: S1 = R(box over the input, Shift1), S2 = R(box over S1, Shift2), S3 = R(box over S2,
// Shift3) and B' the box over S3, where R(x, s) = ⌊(x + 2^(s−1)) / 2^s⌋ (x itself when s is 0).
// With P(x, w) = ⌊x · |w| / 2^16⌋,
//   S = Bias ± P(E(c), EdgeWeight) ± P(B'(c), Weight[0])
//         ± Σ 1 ≤ j ≤ Terms − 1  P(B'(c + j·Box·Step) + B'(c − j·Box·Step), Weight[j])   (mod 2^16),
// each term added or taken away by its weight's sign; the byte is ⌊S / 2^7⌋ − kIKSplineLift, clamped
// to 0..255 and the colours to alpha. Box is at most kIKSplineMaxBox and Reach at most
// kIKSplineMaxReach, so that E stays below 2^16; the shifts must keep every box sum plus the half
// it is rounded by below 2^16 and B' below 2^15, and every weight's size is below 2^16. Inputs must
// cover every output's reach. Out holds OutRows rows of pixels, OutStride pixels apart. Work holds
// IKSplineWorkWords words of 4 bytes. Ahead (rows of a phase, 0 for none): how far ahead the rows
// are asked into the cache, for rows that lie far apart in memory, where the processor's own
// prefetching does not follow them.
constexpr int kIKSplineMaxBox = 21;
constexpr int kIKSplineMaxReach = 128;   // 255 · (2 · 128 + 1) < 2^16
constexpr int kIKSplineFraction = 7;     // bits of S below a level
constexpr int kIKSplineLift = 64;        // levels S holds below zero
struct TIKSplineStrip {
  const uint8_t* const* In = nullptr;
  int InRows = 0, Lanes = 0;
  int Step = 1, Box = 1, Reach = 0, Terms = 0, First = 0, OutRows = 0, Ahead = 0;
  int Shift1 = 0, Shift2 = 0, Shift3 = 0;
  int32_t EdgeWeight = 0;
  const int32_t* Weight = nullptr;
  uint16_t Bias = 0;
  uint32_t* Out = nullptr;
  ptrdiff_t OutStride = 0;
  uint32_t* Work = nullptr;
};
// Rows of the ring buffers a strip needs (of S1, S2 and S3, and of B'), and the words of its work
// space. The strip is walked in groups of at most kIKSplineGroupLanes lanes, the lanes left at its
// end in narrower ones.
constexpr int kIKSplineGroupLanes = 64;
struct TIKSplineRings {
  int T, B;
};
TIKSplineRings IKSplineRings(const TIKSplineStrip& AStrip);
// Rows of one phase that an output lies behind the newest row it needs: its farthest B-spline
// (boxes of ABox, terms up to AJ) or the box over all taps, whichever reaches further.
inline int IKSplineLead(int ABox, int AJ, int AReach) {
  const int b = 2 * ABox - 2 + AJ * ABox;
  return b > AReach ? b : AReach;
}
size_t IKSplineWorkWords(const TIKSplineStrip& AStrip);

struct TIKKernelTable {
  // Symmetric convolution over bytes in integers: AOut[j] = min(255, (AW[0]·C[j] + Σ i=1…ATaps−1
  // AW[i]·(L[i][j] + R[i][j]) + 2^(AShift−1)) >> AShift) for j < ABytes. Weights are ≥ 0 and their
  // sum times 510 · 2^… stays below 2^31 (the caller scales them).
  void (*SymmetricSum)(const uint8_t* ACentre, const uint8_t* const* ALeft, const uint8_t* const* ARight,
                       const int16_t* AW, int ATaps, int AShift, int ABytes, uint8_t* AOut);
  // The sum of ARows byte rows divided by 2^AShift, rounded half to even (ARows ≤ 256).
  void (*AverageRows)(const uint8_t* const* ASrc, int ARows, int AShift, int ABytes, uint8_t* AOut);
  // Per pixel j and channel c (B, G, R, A): Σ k AW[4k + c] · ASrc[k][4j + c], then + ABias[c], on
  // byte values; rounded to nearest even and clamped to 0..255.
  void (*WeightedSum)(const uint8_t* const* ASrc, const float* AW, int ATaps, const float* ABias, int APixels,
                      uint32_t* AOut);
  // Bilinear (or point) samples along a line: pixel i reads texel position (AX + i·ADX, AY + i·ADY),
  // texel centres at whole numbers; outside texels follow the view's address mode.
  void (*SampleLine)(const TIKTexelView& AView, float AX, float AY, float ADX, float ADY, int N, uint32_t* AOut);
  // Source-over of premultiplied pixels: fore + back · (255 − fore alpha) / 255 per channel, the
  // product rounded, the sum saturated.
  void (*SourceOver)(const uint32_t* AFore, const uint32_t* ABack, int N, uint32_t* AOut);
  // (a − r, a − g, a − b, a).
  void (*Invert)(const uint32_t* AIn, int N, uint32_t* AOut);
  // (r, r, r, r).
  void (*MaskToAlpha)(const uint32_t* AIn, int N, uint32_t* AOut);
  // Rec. 709 luminance L; (L·I·C.r, L·I·C.g, L·I·C.b, a). AParams: C.r, C.g, C.b, I.
  void (*Monochrome)(const uint32_t* AIn, int N, const float* AParams, uint32_t* AOut);
  // Sepia matrix, each channel saturated, then all four times I (AIntensity).
  void (*Sepia)(const uint32_t* AIn, int N, float AIntensity, uint32_t* AOut);
  // Hue turned by AAngle degrees, chroma and lightness kept, in integers: a pixel's largest and
  // smallest channel stay, and the hue moves round the colour hexagon in steps of 1/C of a sixth
  // (C the chroma in levels), the turn rounded to the nearest step; so each channel lies within
  // half a level of the exact hue turn before the store rounds it.
  void (*Hue)(const uint32_t* AIn, int N, float AAngle, uint32_t* AOut);
  // One strip of a long Gaussian pass as sliding sums (IKGaussianSpline.h): see TIKSplineStrip.
  void (*SplineStrip)(const TIKSplineStrip& AStrip);
};

const TIKKernelTable& IKKernels();                  // for the current level
const TIKKernelTable& IKKernelsFor(TD2DSimdLevel);  // a given level (tests, benchmarks)
const TIKKernelTable& IKKernelTableScalar();
const TIKKernelTable& IKKernelTableSse41();
const TIKKernelTable& IKKernelTableAvx2();
// The AVX2 table with the long Gaussian strips in AVX-512 (the same bytes), which the AVX2 level
// uses where the processor has AVX-512BW; only then may it be called.
bool IKHasAvx512();
const TIKKernelTable& IKKernelTableAvx512();

// ---- shared helpers (one form for every level) ----------------------------------------------------

// N texels of row AY from column AX on, outside texels by the view's address mode.
void IKFetchRow(const TIKTexelView& AView, int AX, int AY, int N, uint32_t* AOut);
// One row as it reads, or null when the row lies outside and reads as border (transparent).
const uint32_t* IKRowOrNull(const TIKTexelView& AView, int AY);
// Whether the texels AX .. AX + N − 1 all lie inside.
inline bool IKColumnsInside(const TIKTexelView& AView, int AX, int N) { return AX >= 0 && AX + N <= AView.Width; }
// One texel by the address mode (0 for the border).
uint32_t IKTexel(const TIKTexelView& AView, int AX, int AY);
// One bilinear (or point) sample at texel position (AX, AY), as four floats B, G, R, A on byte values.
void IKSample(const TIKTexelView& AView, float AX, float AY, float* AOut);
// Four byte-valued floats to a pixel: rounded to nearest even, clamped to 0..255.
uint32_t IKPackFloat(const float* AValue);
// The hue turn of Hue as the kernels take it: sixths of the hexagon in steps of 1/4096, within
// ±3 (the turn taken modulo a full one).
int IKHueTurn(float AAngle);
// Four 0..1 floats (R, G, B, A order, as colours are kept) to a pixel.
uint32_t IKPackColor(float R, float G, float B, float A);
