/*
 * Feeds seeded noise to TWebCamFrames and checks both outputs byte by byte: the full-size B G R A
 * picture and the even-sized frame meant for the file. The expected picture is worked out one
 * pixel at a time from the camera's row layout, with YUV colours sent through the scalar kernel.
 * Expected file bytes come from the camera rows for YUV, and from the picture for RGB. A second
 * test covers rejected sizes and the smallest frame.
 */
#include <gtest/gtest.h>

#include <random>

#include "codec/UDecoderKernels.h"
#include "recording/UMFWebCamApi.h"
#include "recording/UWebCamFrames.h"

namespace {

// One pixel through the plain kernel: the reference the frame conversion must match.
std::array<uint8_t, 4> RefPixel(uint8_t y, uint8_t u, uint8_t v) {
  // The kernel reads 16 Y, then 16 U, then 16 V bytes, so one pixel's values go to offsets 0, 16
  // and 32, and its colour is the first four output bytes.
  alignas(16) uint8_t block[48] = {};
  alignas(16) uint8_t out[64];
  block[0] = y;
  block[16] = u;
  block[32] = v;
  GetDecoderKernels(TKernelPath::kpScalar)->YuvToArgb16(block, out, 16);
  return {out[0], out[1], out[2], out[3]};
}

std::vector<uint8_t> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = uint8_t(rng());
  return v;
}

struct Case {
  const char* Name;
  TGUID SubType;
  int W, H, Stride;
};

// The camera's bytes of pixel (x, y) as the picture must show them, B G R A.
std::array<uint8_t, 4> Expected(const Case& c, const std::vector<uint8_t>& f, int x, int y) {
  const size_t s = size_t(c.Stride);
  if (c.SubType == MFVideoFormat_YUY2) {
    // Two pixels share four bytes, Y0 U Y1 V. For x = 5 the group starts at byte 8, with Y at 10,
    // U at 9 and V at 11.
    const uint8_t* p = f.data() + y * s + x / 2 * 4;
    return RefPixel(p[(x & 1) * 2], p[1], p[3]);
  }
  if (c.SubType == MFVideoFormat_NV12) {
    const uint8_t* uv = f.data() + s * c.H + y / 2 * s + x / 2 * 2;
    return RefPixel(f[y * s + x], uv[0], uv[1]);
  }
  const int bpp = c.SubType == MFVideoFormat_RGB24 ? 3 : 4;
  const uint8_t* p = f.data() + y * s + x * bpp;
  return {p[0], p[1], p[2], c.SubType == MFVideoFormat_ARGB32 ? p[3] : uint8_t(255)};
}

TEST(WebCamFramesTest, PicturesAndFileFramesOfOddAndPaddedSizes) {
  const Case cases[] = {
      {"YUYV odd width", MFVideoFormat_YUY2, 37, 5, 76},
      {"YUYV padded rows", MFVideoFormat_YUY2, 1365, 3, 1376 * 2},
      {"NV12 odd width and height", MFVideoFormat_NV12, 33, 7, 34},
      {"NV12 padded rows", MFVideoFormat_NV12, 40, 6, 64},
      {"XBGR32", MFVideoFormat_RGB32, 19, 4, 19 * 4 + 12},
      {"ABGR32", MFVideoFormat_ARGB32, 18, 3, 18 * 4},
      {"BGR24", MFVideoFormat_RGB24, 21, 5, 21 * 3 + 1},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWebCamFrames frames(c.SubType, c.W, c.H, c.Stride);
    ASSERT_TRUE(frames.IsValid());
    EXPECT_EQ(frames.FileWidth(), c.W - c.W % 2);
    EXPECT_EQ(frames.FileHeight(), c.H - c.H % 2);
    const bool nv12 = c.SubType == MFVideoFormat_NV12;
    // An odd height needs a chroma row for its last line: 7 rows of NV12 take 4 more, so 11 * 34 =
    // 374 bytes.
    const std::vector<uint8_t> f = Noise(size_t(c.Stride) * (nv12 ? c.H + (c.H + 1) / 2 : c.H), seed++);
    ASSERT_EQ(frames.NeededBytes() <= f.size(), true);
    EXPECT_FALSE(frames.MakePicture(f.data(), frames.NeededBytes() - 1)) << "a short frame is refused";
    ASSERT_TRUE(frames.MakePicture(f.data(), f.size()));
    // Counted rather than asserted per pixel, so a bad conversion gives one failure, not
    // thousands.
    int wrong = 0;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        const auto want = Expected(c, f, x, y);
        wrong += memcmp(frames.Picture() + (size_t(y) * c.W + x) * 4, want.data(), 4) != 0;
      }
    EXPECT_EQ(wrong, 0);

    ASSERT_TRUE(frames.MakeFileFrame(f.data(), f.size()));
    const int fw = frames.FileWidth(), fh = frames.FileHeight();
    std::vector<uint8_t> want;
    if (c.SubType == MFVideoFormat_YUY2) {
      // Width 37 becomes 36, so 72 of each row's 76 bytes are kept, which are whole pixel pairs.
      for (int y = 0; y < fh; ++y) want.insert(want.end(), &f[y * c.Stride], &f[y * c.Stride] + fw * 2);
    } else if (nv12) {
      // Each plane row by row: a block copy would shear the picture whenever the pitch is not the width.
      for (int y = 0; y < fh; ++y) want.insert(want.end(), &f[y * c.Stride], &f[y * c.Stride] + fw);
      for (int y = 0; y < fh / 2; ++y) {
        // Chroma starts after all c.H camera rows, not after fh: with height 7 it begins at row 7
        // although the file keeps 6.
        const uint8_t* uv = &f[size_t(c.Stride) * (c.H + y)];
        want.insert(want.end(), uv, uv + fw);
      }
    } else {
      for (int y = 0; y < fh; ++y)
        want.insert(want.end(), frames.Picture() + y * c.W * 4, frames.Picture() + y * c.W * 4 + fw * 4);
    }
    // The sizes must agree before memcmp, which would otherwise read past the shorter buffer.
    ASSERT_EQ(frames.FileFrameBytes(), want.size());
    EXPECT_EQ(memcmp(frames.FileFrame(), want.data(), want.size()), 0);
  }
}

TEST(WebCamFramesTest, SizesThatCannotBeUsed) {
  EXPECT_FALSE(TWebCamFrames(MFVideoFormat_YUY2, 0, 480, 0).IsValid());
  EXPECT_FALSE(TWebCamFrames(MFVideoFormat_YUY2, 640, -1, 0).IsValid());
  EXPECT_FALSE(TWebCamFrames(MFVideoFormat_YUY2, 640, 480, 1000).IsValid()) << "a pitch shorter than a row";
  EXPECT_FALSE(TWebCamFrames(FourCCGuid(0x47504A4D), 640, 480, 0).IsValid());
  // Both file dimensions round down to 0 here, while the picture still has its one pixel.
  TWebCamFrames one(MFVideoFormat_NV12, 1, 1, 0);
  ASSERT_TRUE(one.IsValid());
  const uint8_t pixel[4] = {80, 90, 100, 0};
  EXPECT_TRUE(one.MakePicture(pixel, sizeof pixel));
  EXPECT_FALSE(one.MakeFileFrame(pixel, sizeof pixel)) << "nothing of a 1 x 1 camera fits an even file";
}

}  // namespace
