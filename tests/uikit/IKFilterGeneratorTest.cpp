// Generators, the 3 × 3 convolution, pixellation and sharpening against their formulas.

#include "IKReference.h"
#include "uikit/IKFilterGenerator.h"
#include "uikit/IKFilterSharpen.h"
#include "uikit/IKFilterStylize.h"

using namespace iktest;

TEST(IKGenerator, CheckerboardColourAndNoise) {
  TIKCheckerboardGeneratorFilter board;
  int w, h;
  auto out = Render(board, &w, &h);
  EXPECT_TRUE(SameRect(board.OutputImage()->Extent(), {0, 0, 100, 100}));
  const uint32_t white = Px(255, 255, 255, 255), black = Px(0, 0, 0, 255);
  // Integer division gives the cell of a pixel, and the sum of column and row decides its colour.
  // Pixel (10, 0) is in cell (1, 0), an odd sum, and is black.
  EXPECT_EQ(out, RefImage(100, 100, [&](int x, int y) { return (x / 10 + y / 10) % 2 == 0 ? white : black; }));
  board.SetInputWidth(0);
  EXPECT_EQ(board.InputWidth(), 1);
  board.SetValue(QStringLiteral("InputRect"), TIKRect{5, 5, 6, 3});
  out = Render(board);
  // The width of 0 was raised to 1, so each pixel is a cell of its own and the divisions drop out.
  EXPECT_EQ(out, RefImage(6, 3, [&](int x, int y) { return (x + y) % 2 == 0 ? white : black; }));

  TIKColorGeneratorFilter colour;
  colour.SetValue(QStringLiteral("InputRect"), TIKRect{10, 20, 30, 40});
  colour.SetValue(QStringLiteral("InputColor"), TIKColorF{0.2f, 0.4f, 0.6f, 0.8f});
  out = Render(colour, &w, &h);
  EXPECT_TRUE(SameRect(colour.OutputImage()->Extent(), {10, 20, 30, 40}));
  // The colour is stored as given and not multiplied by its alpha: blue is 0.6 × 255 = 153, where
  // premultiplying by 0.8 would give 122.
  EXPECT_EQ(out, std::vector<uint32_t>(30 * 40, Px(153, 102, 51, 204)));
  TIKColorGeneratorFilter none;
  none.SetValue(QStringLiteral("InputRect"), TIKRect{0, 0, 0, 10});
  // A rectangle without width gives neither pixels nor a texture, and rendering it is no error.
  EXPECT_TRUE(Render(none).empty());
  EXPECT_EQ(none.OutputImage()->Texture(), nullptr);

  TIKRandomGeneratorFilter a, b, c;
  b.SetValue(QStringLiteral("InputRect"), TIKRect{50, -20, 100, 100});
  c.SetValue(QStringLiteral("InputRect"), TIKRect{0, 0, 64, 100});
  const auto na = Render(a), nb = Render(b), nc = Render(c);
  EXPECT_EQ(na, nb) << "the noise depends only on the texture coordinate";
  // At a width of 64 the texture coordinate advances by 1/64 per pixel instead of 1/100, so even
  // the first row samples different places of the noise.
  EXPECT_NE(std::vector<uint32_t>(na.begin(), na.begin() + 64), std::vector<uint32_t>(nc.begin(), nc.begin() + 64));
  EXPECT_TRUE(std::all_of(na.begin(), na.end(), [](uint32_t p) { return p >> 24 == 255; }));
  std::vector<int> seen(256);
  for (uint32_t p : na) ++seen[size_t(Ch(p, 2))];
  // Counts how many of the 256 red values occur among the 10,000 pixels. A constant or coarsely
  // stepped output would fall short of 200.
  EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 200);
}

TEST(IKStylize, ConvolutionAgainstItsFormula) {
  const TPicture in = NoisePicture(33, 21, 51);
  auto img = ImageOf(in);
  TIKConvolution3X3Filter conv;
  conv.SetInputImage(img.get());
  EXPECT_EQ(Render(conv), in.P) << "the default weights return the input";
  struct Case {
    const char* Name;
    TIKMatrix M;
    float Bias;
  };
  const float n = 1.f / 9;
  for (const Case& c : {Case{"average", {n, n, n, n, n, n, n, n, n}, 0},
                        Case{"edges and bias", {0, -1, 0.5f, -1, 4.5f, -1, 0.25f, -1, 0}, 0.1f},
                        Case{"bias 1", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1}}) {
    SCOPED_TRACE(c.Name);
    conv.SetValue(QStringLiteral("InputWeights"), c.M);
    conv.SetValue(QStringLiteral("InputBias"), c.Bias);
    int w, h;
    const auto out = Render(conv, &w, &h);
    // Lays the matrix out by rows, so that m[r][k] weights the neighbour at (k - 1, r - 1) and m11
    // belongs to the upper left one. The second case has unequal corners, 0.5 at m13 and 0.25 at
    // m31, which makes a swap of rows and columns show.
    const float m[3][3] = {{c.M.m11, c.M.m12, c.M.m13}, {c.M.m21, c.M.m22, c.M.m23}, {c.M.m31, c.M.m32, c.M.m33}};
    const auto ref = RefImage(w, h, [&](int x, int y) {
      TRef acc{};
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
          for (int ch = 0; ch < 4; ++ch) acc[size_t(ch)] += m[r][k] * Ch(in.At(x + k - 1, y + r - 1), ch);
      // The bias is added once after the nine products, on the scale of a byte and to alpha too:
      // 0.1 adds 25.5. A bias of 1 alone lifts each channel to 255, whatever the picture holds.
      for (double& v : acc) v += c.Bias * 255.0;
      return RefPack(acc);
    });
    EXPECT_TRUE(Near(out, ref, w));
    if (c.Bias == 1) {
      EXPECT_EQ(out, std::vector<uint32_t>(out.size(), Px(255, 255, 255, 255)));
    }
  }
}

TEST(IKStylize, PixellateAndSharpenAgainstTheirFormulas) {
  const TPicture in = NoisePicture(37, 26, 61);
  auto img = ImageOf(in);
  TIKPixellateFilter pix;
  pix.SetInputImage(img.get());
  pix.SetInputScale(150);
  EXPECT_EQ(pix.InputScale(), 100);
  for (const float scale : {1.f, 8.f, 5.5f}) {
    SCOPED_TRACE(scale);
    pix.SetValue(QStringLiteral("InputScale"), scale);
    int w, h;
    const auto out = Render(pix, &w, &h);
    const auto ref = RefImage(w, h, [&](int x, int y) {
      // Each pixel takes the sample at the centre of its cell. At scale 8, column 10 has 10.5 / 8
      // = 1.31, so cell 1 from 8 to 16 and centre 12, read at texel position 11.5 between two
      // texels. In the last, cut cell the centre can lie beyond the picture: rows 24 and 25 of 26
      // aim at 28.
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      const double su = std::floor(u * in.W / scale) * scale / in.W + scale / in.W * 0.5;
      const double sv = std::floor(v * in.H / scale) * scale / in.H + scale / in.H * 0.5;
      return RefPack(RefSample(in, su * in.W - 0.5, sv * in.H - 0.5));
    });
    EXPECT_TRUE(Near(out, ref, w));
    // At scale 1 the cell centre is the pixel centre, so no blending takes place and the bytes
    // must match exactly.
    if (scale == 1) {
      EXPECT_EQ(out, in.P);
    }
  }

  TIKSharpenFilter sharpen;
  sharpen.SetInputImage(img.get());
  sharpen.SetValue(QStringLiteral("InputAmount"), 0.f);
  EXPECT_EQ(Render(sharpen), in.P);
  sharpen.SetInputAmount(5);
  EXPECT_EQ(sharpen.InputAmount(), 2);
  for (const float amount : {1.3f, 2.f}) {
    SCOPED_TRACE(amount);
    sharpen.SetValue(QStringLiteral("InputAmount"), amount);
    int w, h;
    const auto out = Render(sharpen, &w, &h);
    const auto ref = RefImage(w, h, [&](int x, int y) {
      TRef o;
      const uint32_t c = in.At(x, y), ul = in.At(x - 1, y - 1), lr = in.At(x + 1, y + 1);
      // Adds the difference between the upper left and the lower right neighbour, times the
      // amount. With an amount of 2 and neighbours of 110 and 100, a channel rises by 20. Alpha is
      // copied from the centre.
      for (int k = 0; k < 3; ++k) o[size_t(k)] = Ch(c, k) + amount * (Ch(ul, k) - Ch(lr, k));
      o[3] = Ch(c, 3);
      return RefPack(o);
    });
    EXPECT_TRUE(Near(out, ref, w));
  }
  // a flat area stays as it is, whatever the amount
  auto flat = ImageOf({8, 8, std::vector<uint32_t>(64, Px(40, 90, 140, 200))});
  sharpen.SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(flat.get())));
  const auto f = Render(sharpen);
  // Leaves out the outermost pixels, because one of their diagonal neighbours lies outside the
  // picture and the difference there need not be 0.
  for (int y = 1; y < 7; ++y)
    for (int x = 1; x < 7; ++x) EXPECT_EQ(f[size_t(y) * 8 + x], Px(40, 90, 140, 200));
}
