// The picture-row kernels of the video readers: planar 4:2:0 and 4:2:2 rows and NV12 rows to
// 32-bit pixels with the screen codec's colour arithmetic, every path giving the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "codec/UDecoderKernels.h"

namespace {

std::vector<const TDecoderKernels*> Paths() {
  std::vector<const TDecoderKernels*> v;
  for (TKernelPath p : {TKernelPath::kpScalar, TKernelPath::kpSSSE3, TKernelPath::kpAVX2})
    if (const TDecoderKernels* k = GetDecoderKernels(p)) v.push_back(k);
  return v;
}

}  // namespace

// The colour vectors of the conversion, through a row whose chroma changes every two pixels; the
// row kernels agree with the 16-pixel conversion on the same samples.
TEST(DecoderRowKernels, ColourVectorsAndChromaPairs) {
  struct TCase {
    int Y, U, V, B, G, R;
  };
  const TCase cases[] = {{16, 128, 128, 0, 0, 0},        {235, 128, 128, 255, 255, 255}, {128, 128, 128, 130, 130, 130},
                         {126, 128, 128, 128, 128, 128}, {63, 102, 240, 3, 1, 255},      {32, 240, 118, 243, 0, 1},
                         {0, 128, 128, 0, 0, 0},         {255, 128, 128, 255, 255, 255}};
  constexpr int n = 8;
  for (const TDecoderKernels* k : Paths()) {
    SCOPED_TRACE(int(k->Path));
    // 40 pixels: pixel pair p takes case p mod 8, so every vector lands in every lane.
    const int count = 40;
    std::vector<uint8_t> y(count), u(count / 2), v(count / 2), uv(count), out(count * 4), out12(count * 4);
    for (int x = 0; x < count; ++x) y[size_t(x)] = uint8_t(cases[(x / 2) % n].Y);
    for (int c = 0; c < count / 2; ++c) {
      u[size_t(c)] = uv[size_t(2 * c)] = uint8_t(cases[c % n].U);
      v[size_t(c)] = uv[size_t(2 * c + 1)] = uint8_t(cases[c % n].V);
    }
    k->YuvRowToArgb(y.data(), u.data(), v.data(), out.data(), count);
    k->Nv12RowToArgb(y.data(), uv.data(), out12.data(), count);
    for (int x = 0; x < count; ++x) {
      const TCase& c = cases[(x / 2) % n];
      SCOPED_TRACE(x);
      EXPECT_EQ(std::vector<int>(out.begin() + 4 * x, out.begin() + 4 * x + 4), std::vector<int>({c.B, c.G, c.R, 255}));
      EXPECT_EQ(0, std::memcmp(&out[size_t(4 * x)], &out12[size_t(4 * x)], 4));
    }
    // Against the 16-pixel conversion of the same samples with the chroma written out per pixel.
    alignas(16) uint8_t planar[48];
    uint8_t px[64];
    for (int x = 0; x < 16; ++x) {
      planar[x] = y[size_t(x)];
      planar[16 + x] = u[size_t(x / 2)];
      planar[32 + x] = v[size_t(x / 2)];
    }
    k->YuvToArgb16(planar, px, 16);
    EXPECT_EQ(0, std::memcmp(px, out.data(), 64));
  }
}

// Random samples at every count from 1 to 100, written into a larger buffer: the vector paths give
// the scalar bytes and write nothing past the row.
TEST(DecoderRowKernels, AllPathsBitIdenticalAtEveryLength) {
  const TDecoderKernels& ref = *GetDecoderKernels(TKernelPath::kpScalar);
  std::mt19937 r(23);
  for (int count = 1; count <= 100; ++count) {
    SCOPED_TRACE(count);
    const int chroma = (count + 1) / 2;
    // Exactly sized inputs, so that a read past a row's end shows under the address sanitizer.
    std::vector<uint8_t> y(static_cast<size_t>(count)), u(static_cast<size_t>(chroma)), v(static_cast<size_t>(chroma)),
        uv(static_cast<size_t>(chroma) * 2);
    for (auto* b : {&y, &u, &v, &uv})
      for (uint8_t& s : *b) s = uint8_t(r());
    std::vector<uint8_t> want(size_t(count) * 4 + 64, 0xAB), want12 = want;
    ref.YuvRowToArgb(y.data(), u.data(), v.data(), want.data(), count);
    ref.Nv12RowToArgb(y.data(), uv.data(), want12.data(), count);
    for (int x = 0; x < count; x += 7) {
      // The scalar row is the pixel conversion itself.
      alignas(16) uint8_t planar[48] = {};
      planar[0] = y[size_t(x)];
      planar[16] = u[size_t(x / 2)];
      planar[32] = v[size_t(x / 2)];
      uint8_t px[64];
      ref.YuvToArgb16(planar, px, 16);
      EXPECT_EQ(0, std::memcmp(px, &want[size_t(4 * x)], 4));
    }
    for (const TDecoderKernels* k : Paths()) {
      std::vector<uint8_t> got(want.size(), 0xAB), got12(want.size(), 0xAB);
      k->YuvRowToArgb(y.data(), u.data(), v.data(), got.data(), count);
      k->Nv12RowToArgb(y.data(), uv.data(), got12.data(), count);
      EXPECT_EQ(got, want) << "path " << int(k->Path);
      EXPECT_EQ(got12, want12) << "path " << int(k->Path);
    }
  }
}
