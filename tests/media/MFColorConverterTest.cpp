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
