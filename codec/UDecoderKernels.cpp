/*
 * Turns coefficients into samples and Y, U, V samples into 32-bit pixels in scalar code, and picks
 * at run time which form of that work runs. Dequantisation multiplies by rows computed at compile
 * time, then applies a 4 x 4 inverse transform; the scalar colour conversions all end in
 * PixelScalar. The free functions at the end forward through the table BestDecoderKernels chose on
 * its first use. Rounding and clamping here mirror the vector forms, so a change to one side alone
 * makes the paths differ.
 */
#include "codec/UDecoderKernels.h"

#include <algorithm>
#include <array>

#include "codec/UCodecFormat.h"
#include "platform/SystemInfo.h"

namespace codec {

namespace {
constexpr int kV[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16}, {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
constexpr int kW[4][4] = {{16, 16, 20, 28}, {16, 20, 28, 32}, {20, 28, 32, 37}, {28, 32, 37, 42}};
// QStep q stands for qp = q + 16, so Shift runs from 2 to 8 and qp % 6 selects the row of kV; its
// column depends on whether i and j are both even, both odd or mixed. For q = 0, qp is 16, Shift 2
// and LS[0] = 16 * 16 = 256. The largest product, 29 * 42 = 1218, fits int16_t.
constexpr std::array<TDequantRow, 36> MakeDequant() {
  std::array<TDequantRow, 36> t{};
  for (int q = 0; q < 36; ++q) {
    int qp = q + 16;
    t[q].Shift = qp / 6;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        int cls = (i % 2 == 0 && j % 2 == 0) ? 0 : (i % 2 == 1 && j % 2 == 1) ? 1 : 2;
        t[q].LS[4 * i + j] = int16_t(kV[qp % 6][cls] * kW[i][j]);
      }
  }
  return t;
}
constexpr auto kDequant = MakeDequant();
}  // namespace

#define ORL_D(q)                                                                      \
  {                                                                                   \
    {kDequant[q].LS[0],  kDequant[q].LS[1],  kDequant[q].LS[2],  kDequant[q].LS[3],   \
     kDequant[q].LS[4],  kDequant[q].LS[5],  kDequant[q].LS[6],  kDequant[q].LS[7],   \
     kDequant[q].LS[8],  kDequant[q].LS[9],  kDequant[q].LS[10], kDequant[q].LS[11],  \
     kDequant[q].LS[12], kDequant[q].LS[13], kDequant[q].LS[14], kDequant[q].LS[15]}, \
        kDequant[q].Shift                                                             \
  }
const TDequantRow DequantTable[36] = {
    ORL_D(0),  ORL_D(1),  ORL_D(2),  ORL_D(3),  ORL_D(4),  ORL_D(5),  ORL_D(6),  ORL_D(7),  ORL_D(8),
    ORL_D(9),  ORL_D(10), ORL_D(11), ORL_D(12), ORL_D(13), ORL_D(14), ORL_D(15), ORL_D(16), ORL_D(17),
    ORL_D(18), ORL_D(19), ORL_D(20), ORL_D(21), ORL_D(22), ORL_D(23), ORL_D(24), ORL_D(25), ORL_D(26),
    ORL_D(27), ORL_D(28), ORL_D(29), ORL_D(30), ORL_D(31), ORL_D(32), ORL_D(33), ORL_D(34), ORL_D(35)};
#undef ORL_D

}  // namespace codec

namespace {

// Rows are output positions, columns coefficient indices. The factors are twice 1, 1, 1 and 1/2 to
// stay whole; over both directions that makes 4, which is part of what the final shift by 8 takes
// out.
constexpr int kK[4][4] = {{2, 2, 2, 1}, {2, 1, -2, -2}, {2, -1, -2, 2}, {2, -2, 2, -1}};

uint8_t* DequantPlaneScalar(const int16_t* Coefficients, uint8_t* Output, int QStep) {
  const codec::TDequantRow& row = codec::DequantTable[QStep];
  for (int b = 0; b < 16; ++b) {
    const int16_t* c = Coefficients + 16 * b;
    int d[16];
    for (int k = 0; k < 16; ++k) {
      int r = codec::kZigzag[k];
      // The shift rounds down, also below zero: at QStep 0 the last coefficient has LS 1050, so -1
      // becomes -4200 >> 4 = -263.
      d[r] = int((int64_t(c[k]) * row.LS[r] * (int64_t(1) << row.Shift)) >> 4);
    }
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        int64_t s = 0;
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) s += int64_t(kK[y][i]) * kK[x][j] * d[4 * i + j];
        // Only the low 32 bits of the sum count, as in the 32-bit lanes of the vector form. A lone
        // DC of 10 at QStep 0 gives d[0] = 640, s = 2560 and 10 in all sixteen samples.
        int32_t v = int32_t(s) >> 8;
        v = std::clamp(v, -32768, 32767);
        Output[(4 * (b / 4) + y) * 16 + 4 * (b % 4) + x] = uint8_t(std::clamp(v, 0, 255));
      }
  }
  return Output + 256;
}

// Y * 257 widens Y to 16 bits. With U = V = 128 each colour term is -1160: Y = 16 gives l = 1191
// and 31 >> 6 = 0, Y = 235 gives l = 17506 and 16346 >> 6 = 255.
inline void PixelScalar(int Y, int U, int V, uint8_t* Dst) {
  int l = (Y * 257 * 18997) >> 16;
  auto sat16 = [](int v) { return std::clamp(v, -32768, 32767); };
  int b1 = sat16(l + (128 * U - 17544));
  int g1 = sat16(l + (4984 - 14 * U - 34 * V));
  int r1 = sat16(l + (115 * V - 15880));
  Dst[0] = uint8_t(std::clamp(b1 >> 6, 0, 255));
  Dst[1] = uint8_t(std::clamp(g1 >> 6, 0, 255));
  Dst[2] = uint8_t(std::clamp(r1 >> 6, 0, 255));
  Dst[3] = 255;
}

void YuvToArgb16Scalar(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride) {
  for (int x = 0; x < 16; ++x) PixelScalar(Src[x], Src[PlaneStride + x], Src[2 * PlaneStride + x], Dst + 4 * x);
}

void MacroblockToArgbScalar(const uint8_t* Planes, uint8_t* Pixels, ptrdiff_t Stride) {
  for (int r = 0; r < 16; ++r) YuvToArgb16Scalar(Planes + 16 * r, Pixels + r * Stride, 256);
}

void Yuy2ToPlanar16Scalar(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride) {
  for (int k = 0; k < 8; ++k) {
    Dst[2 * k] = Src[4 * k];
    Dst[2 * k + 1] = Src[4 * k + 2];
    Dst[PlaneStride + 2 * k] = Dst[PlaneStride + 2 * k + 1] = Src[4 * k + 1];
    Dst[2 * PlaneStride + 2 * k] = Dst[2 * PlaneStride + 2 * k + 1] = Src[4 * k + 3];
  }
}

}  // namespace

namespace codec {
// An odd Count uses its last chroma sample for one pixel only: Count = 5 reads U[0] to U[2].
void YuvRowToArgbScalar(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count) {
  for (int x = 0; x < Count; ++x) PixelScalar(Y[x], U[x >> 1], V[x >> 1], Dst + 4 * x);
}
void Nv12RowToArgbScalar(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count) {
  for (int x = 0; x < Count; ++x) PixelScalar(Y[x], UV[(x >> 1) * 2], UV[(x >> 1) * 2 + 1], Dst + 4 * x);
}
}  // namespace codec

namespace {

const TDecoderKernels kScalar = {TKernelPath::kpScalar,     DequantPlaneScalar,   MacroblockToArgbScalar,
                                 YuvToArgb16Scalar,         Yuy2ToPlanar16Scalar, codec::YuvRowToArgbScalar,
                                 codec::Nv12RowToArgbScalar};

const TDecoderKernels& PickBest() {
  if (CpuHasAVX2()) return codec::kDecoderKernelsAVX2;
  if (CpuHasSSSE3()) return codec::kDecoderKernelsSSSE3;
  return kScalar;
}

}  // namespace

// Returns null for a path this processor cannot run, so callers must test the result.
const TDecoderKernels* GetDecoderKernels(TKernelPath APath) {
  switch (APath) {
    case TKernelPath::kpScalar:
      return &kScalar;
    case TKernelPath::kpSSSE3:
      return CpuHasSSSE3() ? &codec::kDecoderKernelsSSSE3 : nullptr;
    case TKernelPath::kpAVX2:
      return CpuHasAVX2() ? &codec::kDecoderKernelsAVX2 : nullptr;
  }
  return nullptr;
}

const TDecoderKernels& BestDecoderKernels() {
  static const TDecoderKernels& best = PickBest();
  return best;
}

uint8_t* DequantInverseTransformPlane(const int16_t* Coefficients, uint8_t* Output, int QStep) {
  return BestDecoderKernels().DequantInverseTransformPlane(Coefficients, Output, QStep);
}
// Planes must be 16-byte aligned, since the SSSE3 form reads it with aligned loads.
void MacroblockPlanesToArgb(const uint8_t* Planes, uint8_t* Pixels, ptrdiff_t Stride) {
  BestDecoderKernels().MacroblockPlanesToArgb(Planes, Pixels, Stride);
}
void YuvToArgb16(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride) {
  BestDecoderKernels().YuvToArgb16(Src, Dst, PlaneStride);
}
void Yuy2ToPlanar16(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride) {
  BestDecoderKernels().Yuy2ToPlanar16(Src, Dst, PlaneStride);
}
void YuvRowToArgb(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count) {
  BestDecoderKernels().YuvRowToArgb(Y, U, V, Dst, Count);
}
void Nv12RowToArgb(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count) {
  BestDecoderKernels().Nv12RowToArgb(Y, UV, Dst, Count);
}
