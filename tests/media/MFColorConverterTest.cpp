// The NV12 colour converter: the decoder kernels' arithmetic over a whole picture at any strides,
// and the sizes it refuses.
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "codec/UDecoderKernels.h"
#include "media/UMFColorConverter.h"

TEST(MFColorConverter, ConvertsNv12AtItsStridesAndRefusesOddSizes) {
  const int w = 38, h = 6, strideIn = 48, strideOut = 40 * 4;
  std::mt19937 r(3);
  std::vector<uint8_t> nv12(size_t(strideIn) * h * 3 / 2);
  for (uint8_t& b : nv12) b = uint8_t(r());
  std::vector<uint8_t> out(size_t(strideOut) * h, 0xAB);
  TMFColorConverter c;
  EXPECT_EQ(c.ConvertVideoFrame(nv12.data(), strideIn, out.data(), strideOut), S_FALSE);  // not started
  c.SetParams(w, h);
  ASSERT_EQ(c.StartEncode(), S_OK);
  ASSERT_EQ(c.ConvertVideoFrame(nv12.data(), strideIn, out.data(), strideOut), S_OK);
  const TDecoderKernels& k = *GetDecoderKernels(TKernelPath::kpScalar);
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> want(size_t(w) * 4);
    k.Nv12RowToArgb(&nv12[size_t(y) * strideIn], &nv12[size_t(h + y / 2) * strideIn], want.data(), w);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + y * strideOut, out.begin() + y * strideOut + w * 4), want) << y;
    EXPECT_EQ(out[size_t(y) * strideOut + w * 4], 0xAB);  // nothing past the row
  }
  EXPECT_EQ(c.ConvertVideoFrame(nv12.data(), w - 1, out.data(), strideOut), E_INVALIDARG);
  for (auto size : {std::pair{37, 6}, std::pair{38, 5}, std::pair{0, 6}}) {
    c.SetParams(size.first, size.second);
    EXPECT_EQ(c.StartEncode(), S_FALSE);
    EXPECT_FALSE(c.IsValid());
  }
}

// Pure red and a mid grey as each matrix codes them come back as red and grey: through the decoder
// kernels for BT.709 at video levels, by the matrix's own factors for everything else.
TEST(MFColorConverter, EachMatrixAndRangeGivesBackItsColours) {
  const struct {
    const char* Name;
    TMFColorMatrix Matrix;
    bool FullRange;
    uint8_t RedY, RedU, RedV, GreyY;
    int Tolerance;  // the kernels' factors are BT.709's rounded
  } rows[] = {
      {"BT.601", mxBT601, false, 81, 90, 240, 126, 1},
      {"BT.601 full range", mxBT601, true, 76, 85, 255, 128, 1},
      {"BT.709 (the kernels)", mxBT709, false, 63, 102, 240, 126, 6},
      {"BT.709 full range", mxBT709, true, 54, 99, 255, 128, 1},
      {"BT.2020", mxBT2020, false, 74, 97, 240, 126, 2},
      {"SMPTE 240M", mxSMPTE240M, false, 62, 102, 240, 126, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // 4 x 2: two red pixels on the left, two grey ones on the right, in both rows.
    const std::vector<uint8_t> nv12 = {row.RedY, row.RedY, row.GreyY, row.GreyY, row.RedY, row.RedY,
                                       row.GreyY, row.GreyY, row.RedU, row.RedV, 128, 128};
    std::vector<uint8_t> out(4 * 2 * 4);
    TMFColorConverter c;
    c.SetParams(4, 2);
    c.SetColorimetry(row.Matrix, row.FullRange);
    ASSERT_EQ(c.StartEncode(), S_OK);
    ASSERT_EQ(c.ConvertVideoFrame(nv12.data(), 4, out.data(), 16), S_OK);
    for (int y = 0; y < 2; ++y) {
      const uint8_t* red = &out[size_t(y) * 16];
      const uint8_t* grey = red + 8;
      EXPECT_NEAR(red[2], 255, row.Tolerance);
      EXPECT_NEAR(red[1], 0, row.Tolerance);
      EXPECT_NEAR(red[0], 0, row.Tolerance);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(grey[k], 128, 2);
      EXPECT_EQ(red[3], 255);
    }
  }
}
