// The Gaussian and box blurs: extents, quality, tolerance and pixels against the formulas.

#include <random>

#include "IKReference.h"
#include "uikit/IKFilterBlur.h"
#include "uikit/IKFilterCore.h"
#include "uikit/IKGaussianSpline.h"

using namespace iktest;

namespace {

float KernelConstant(const char* AClass, int AOffset, bool AInt = false) {
  TIKProgram* k = nullptr;
  if (!KernelCache().TryGetValue(QLatin1String(AClass), k)) return -1;
  const uint8_t* b = static_cast<TDXShader*>(k)->Buffer(TIKProgramType::ptPixel)->Bytes();
  if (AInt) {
    int32_t i;
    std::memcpy(&i, b + AOffset, 4);
    return float(i);
  }
  float f;
  std::memcpy(&f, b + AOffset, 4);
  return f;
}

// The kernel tables whose strips of long passes must give the same bytes: each level this
// processor has, and the AVX2 table apart from the AVX-512 strips that level takes where it can.
std::vector<std::pair<std::string, const TIKKernelTable*>> StripTables() {
  std::vector<std::pair<std::string, const TIKKernelTable*>> t;
  const TD2DSimdLevel best = D2DBestSimdLevel();
  t.emplace_back("scalar", &IKKernelTableScalar());
  if (best >= TD2DSimdLevel::SSE41) t.emplace_back("SSE4.1", &IKKernelTableSse41());
  if (best >= TD2DSimdLevel::AVX2) t.emplace_back("AVX2", &IKKernelTableAvx2());
  if (best >= TD2DSimdLevel::AVX2 && IKHasAvx512()) t.emplace_back("AVX-512", &IKKernelTableAvx512());
  return t;
}

// One direction of the blur from its formula: margin, quality, weights of IKGaussianKernel, taps
// Quality texels apart, bilinear samples where the pass does not meet texel centres.
std::vector<uint32_t> RefGaussianPass(const TPicture& A, const TIKRect& AExtent, float ARadius, bool AVertical,
                                      bool AClamp, int& W, int& H) {
  const bool none = std::fabs(ARadius) <= 1e-4f;
  const double k = AClamp || none ? 0 : std::ceil(double(ARadius) * 3);
  const TIKRect e = AVertical ? TIKRect{AExtent.X, float(AExtent.Y - k), AExtent.Width, float(AExtent.Height + 2 * k)}
                              : TIKRect{float(AExtent.X - k), AExtent.Y, float(AExtent.Width + 2 * k), AExtent.Height};
  const TIKRect s = AVertical ? TIKRect{0, float(k), AExtent.Width, AExtent.Height}
                              : TIKRect{float(k), 0, AExtent.Width, AExtent.Height};
  W = int(std::nearbyint(e.Width));
  H = int(std::nearbyint(e.Height));
  const double q = none ? 1 : ARadius < 20 ? 1 : ARadius < 50 ? 2 : 3;
  TIKGaussianKernel kernel;
  int n = 0;
  if (!none) {
    IKGaussianKernel(kernel, float(ARadius / q));
    n = kernel.Radius;
  }
  return RefImage(W, H, [&](int x, int y) {
    const auto t = MappedTexel(e, s, W, H, A.W, A.H, x, y);
    TRef acc{};
    for (int i = -n; i <= n; ++i) {
      const double w = none ? 1.0 : double(kernel.Weight(std::abs(i)));
      const TRef v = RefSample(A, t[0] + (AVertical ? 0 : i * q), t[1] + (AVertical ? i * q : 0));
      for (int c = 0; c < 4; ++c) acc[size_t(c)] += w * v[size_t(c)];
    }
    return RefPack(acc);
  });
}

// One Gaussian pass of AImage at ARadius, across or down.
std::unique_ptr<TIKCustomGaussionFilter> GaussianPass(TIKImage* AImage, float ARadius, bool AVertical) {
  std::unique_ptr<TIKCustomGaussionFilter> pass;
  if (AVertical)
    pass = std::make_unique<TIKGaussianVFilter>();
  else
    pass = std::make_unique<TIKGaussianHFilter>();
  pass->SetInputImage(AImage);
  pass->SetInputRadius(ARadius);
  return pass;
}

}  // namespace

TEST(IKBlur, GaussianExtentsQualityAndTolerance) {
  auto img = NoiseImage(100, 100);
  struct Case {
    float Radius;
    bool Clamp;
    TIKRect Extent;
    float Quality;
    int KernelSize;
  };
  for (const Case& c : {Case{5, false, {-15, -15, 130, 130}, 1, -1}, Case{0, false, {0, 0, 100, 100}, 1, 0},
                        Case{5, true, {0, 0, 100, 100}, 1, -1}, Case{19.5f, false, {-59, -59, 218, 218}, 1, -1},
                        Case{20, false, {-60, -60, 220, 220}, 2, -1}, Case{50, false, {-150, -150, 400, 400}, 3, -1},
                        Case{150, false, {-450, -450, 1000, 1000}, 3, 100}}) {
    SCOPED_TRACE(c.Radius);
    std::unique_ptr<TIKGaussianBlurFilter> blur =
        c.Clamp ? std::make_unique<TIKGaussianBlurClampFilter>() : std::make_unique<TIKGaussianBlurFilter>();
    blur->SetInputImage(img.get());
    blur->SetValue(QStringLiteral("InputRadius"), c.Radius);
    Render(*blur);
    EXPECT_TRUE(SameRect(blur->OutputImage()->Extent(), c.Extent)) << Str(blur->OutputImage()->Extent());
    EXPECT_EQ(KernelConstant("TIKGaussianHFilter", 4), c.Quality);
    if (c.KernelSize >= 0) {
      EXPECT_EQ(KernelConstant("TIKGaussianHFilter", 0, true), c.KernelSize);
    }
  }

  // a radius within the tolerance changes nothing; beyond it the blur and both passes render anew
  TIKGaussianBlurFilter blur;
  blur.SetInputImage(img.get());
  TIKNullContext context;
  context.BeginDraw();
  blur.OutputImage();
  blur.SetInputRadius(5.0004f);
  EXPECT_TRUE(blur.HorizontalPass()->Rendered() && blur.VerticalPass()->Rendered());
  blur.SetInputRadius(5.01f);
  EXPECT_FALSE(blur.HorizontalPass()->Rendered() || blur.VerticalPass()->Rendered());
  blur.OutputImage();
  blur.SetValue(QStringLiteral("InputRadius"), 5.01f);
  EXPECT_FALSE(blur.HorizontalPass()->Rendered() || blur.VerticalPass()->Rendered());
  // a margin beyond the texture size is refused
  blur.SetValue(QStringLiteral("InputRadius"), 3000.f);
  EXPECT_EQ(ErrorOf([&] { blur.OutputImage(); }), "Invalid output extent size");
  context.EndDraw();
}

TEST(IKBlur, GaussianPassesAgainstTheirFormula) {
  const TPicture in = NoisePicture(37, 23, 11);
  struct Case {
    float Radius;
    bool Clamp;
    TIKRect Extent;
  };
  for (const Case& c : {Case{1.3f, false, {5, -3, 37, 23}}, Case{3, true, {5, -3, 37, 23}},
                        Case{25, false, {0, 0, 37, 23}}, Case{60, false, {0, 0, 37, 23}},
                        Case{25, true, {0, 0, 37, 23}}, Case{60, true, {3, 4, 37, 23}},  // a part of a long pass
                        Case{150, false, {0, 0, 37, 23}}, Case{0, false, {0, 0, 37, 23}},
                        Case{2, false, {0, 0, 37.5f, 23}}}) {  // the last one does not meet texel centres
    for (const bool vertical : {false, true}) {
      SCOPED_TRACE(std::to_string(c.Radius) + (vertical ? " down" : " across") + Str(c.Extent));
      auto img = ImageOf(in);
      img->SetExtent(c.Extent);
      const auto pass = GaussianPass(img.get(), c.Radius, vertical);
      pass->SetClamp(c.Clamp);
      int w, h, rw, rh;
      const auto out = Render(*pass, &w, &h);
      const auto ref = RefGaussianPass(in, c.Extent, c.Radius, vertical, c.Clamp, rw, rh);
      ASSERT_EQ(w, rw);
      ASSERT_EQ(h, rh);
      EXPECT_TRUE(Near(out, ref, w));
    }
  }
}

TEST(IKBlur, LongGaussianPassesOnEveryInstructionSetAndThreadCount) {
  // Long kernels run as whole passes in strips split over the threads: a picture of several
  // strips and a part one, away from the origin, with steps of 2 and 3 up to the longest kernel.
  const TPicture in = NoisePicture(150, 37, 19);
  const TIKRect extent{-7, 5, 150, 37};
  const TD2DSimdLevel best = D2DBestSimdLevel();
  for (const float radius : {20.f, 40.f, 60.f, 100.f})
    for (const bool vertical : {false, true}) {
      SCOPED_TRACE(std::to_string(radius) + (vertical ? " down" : " across"));
      auto img = ImageOf(in);
      img->SetExtent(extent);
      const auto pass = GaussianPass(img.get(), radius, vertical);
      int rw, rh;
      const auto ref = RefGaussianPass(in, extent, radius, vertical, false, rw, rh);
      std::vector<uint32_t> first;
      for (const TD2DSimdLevel level : {TD2DSimdLevel::Scalar, TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
        if (level > best) continue;
        for (const int threads : {1, 4}) {
          D2DSetSimdLevel(level);
          D2DSetKernelThreads(threads);
          pass->ValueChanged();
          int w, h;
          const auto out = Render(*pass, &w, &h);
          if (first.empty()) {
            ASSERT_EQ(w, rw);
            ASSERT_EQ(h, rh);
            EXPECT_TRUE(Near(out, ref, w));
            first = out;
          } else {
            ASSERT_EQ(out, first) << "level " << int(level) << ", " << threads << " threads";
          }
        }
      }
    }
  D2DSetSimdLevel(best);
  D2DSetKernelThreads(0);
}

TEST(IKBlur, LongGaussianPassesGiveTheSameBytesInAnyWindow) {
  // A pass written straight into a target makes only the part the draw covers: each window of the
  // pass, wherever it starts, holds the bytes of the whole pass. Windows of odd sizes tile the
  // extent, across several strips and a part one, with both address modes.
  const TPicture in = NoisePicture(150, 41, 23);
  TIKTexelView view;
  view.Bits = reinterpret_cast<const uint8_t*>(in.P.data());
  view.Width = in.W;
  view.Height = in.H;
  view.Pitch = 4 * in.W;
  for (const float radius : {20.f, 60.f})
    for (const TIKAddress address : {TIKAddress::Border, TIKAddress::Clamp})
      for (const bool vertical : {false, true}) {
        SCOPED_TRACE(std::to_string(radius) + (address == TIKAddress::Border ? " border" : " clamp") +
                     (vertical ? " down" : " across"));
        view.Address = address;
        const int q = radius < 50 ? 2 : 3;
        TIKGaussianKernel kernel;
        IKGaussianKernel(kernel, radius / float(q));
        std::vector<float> w;
        for (int i = 0; i <= kernel.Radius; ++i) w.push_back(kernel.Weight(i));
        TIKSplinePlan plan;
        ASSERT_TRUE(IKFitSpline(w, kernel.Radius + 1, q, plan));
        TIKSplineResult whole;
        IKSplinePass(view, vertical, plan, whole);
        const TIKSplineExtent e = IKSplineExtent(view, vertical, plan);
        ASSERT_EQ(whole.Pixels.size(), size_t(e.Width) * size_t(e.Height));
        std::vector<uint32_t> tiled(whole.Pixels.size(), 0x12345678u);
        for (int y = 0; y < e.Height; y += 29)
          for (int x = 0; x < e.Width; x += 67) {
            const TIKSplineExtent part{e.X0 + x, e.Y0 + y, std::min(67, e.Width - x), std::min(29, e.Height - y)};
            IKSplinePass(view, vertical, plan, part, tiled.data() + size_t(y) * size_t(e.Width) + size_t(x), e.Width);
          }
        EXPECT_TRUE(std::equal(tiled.begin(), tiled.end(), whole.Pixels.begin()));
      }
}

TEST(IKBlur, LongGaussianPassesStayWithinALevelOnTheirWorstPicture) {
  // A long pass sums B-splines fitted to the kernel, not the kernel itself. The picture that moves
  // a sum furthest from the exact one is white wherever the fit weighs more than the kernel (or
  // less) and transparent elsewhere; even there each byte must stay within a level.
  for (const float radius : {7.f, 20.f, 30.f, 50.f, 75.f, 100.f, 150.f}) {
    const int q = radius < 20 ? 1 : radius < 50 ? 2 : 3;
    TIKGaussianKernel kernel;
    IKGaussianKernel(kernel, radius / float(q));
    const int k = kernel.Radius;
    std::vector<float> exact;
    for (int i = 0; i <= k; ++i) exact.push_back(kernel.Weight(i));
    TIKSplinePlan plan;
    ASSERT_TRUE(IKFitSpline(exact, k + 1, q, plan)) << radius;
    // the fitted weights: the box over all taps and the cubic B-splines, each four boxes of Box taps
    const int h = plan.Box;
    std::vector<double> beta{1};
    for (int b = 0; b < 4; ++b) {
      std::vector<double> n(beta.size() + size_t(h) - 1, 0);
      for (size_t i = 0; i < beta.size(); ++i)
        for (int t = 0; t < h; ++t) n[i + size_t(t)] += beta[i];
      beta.swap(n);
    }
    const int reach = std::max(k, int(plan.Coeff.size() - 1) * h + 2 * h - 2);
    std::vector<double> fit(size_t(2 * reach + 1), 0);
    for (int i = -k; i <= k; ++i) fit[size_t(i + reach)] += plan.Edge;
    for (int j = 0; j < int(plan.Coeff.size()); ++j)
      for (const int side : {1, -1}) {
        if (j == 0 && side < 0) continue;
        for (int t = 0; t < int(beta.size()); ++t)
          fit[size_t(side * j * h + t - (2 * h - 2) + reach)] += double(plan.Coeff[size_t(j)]) * beta[size_t(t)];
      }
    double l1 = 0;
    for (int i = -reach; i <= reach; ++i)
      l1 += std::fabs(fit[size_t(i + reach)] - (std::abs(i) <= k ? double(exact[size_t(std::abs(i))]) : 0.0));
    EXPECT_LT(255 * l1, 1.0) << radius;

    for (const bool over : {true, false})
      for (const bool vertical : {false, true}) {
        SCOPED_TRACE(std::to_string(radius) + (over ? " over" : " under") + (vertical ? " down" : " across"));
        const int n = 2 * reach * q + 1;
        std::vector<uint32_t> line(size_t(n), 0);
        for (int i = -reach; i <= reach; ++i) {
          const double d = fit[size_t(i + reach)] - (std::abs(i) <= k ? double(exact[size_t(std::abs(i))]) : 0.0);
          if (over ? d > 0 : d < 0) line[size_t((i + reach) * q)] = 0xffffffffu;
        }
        // three lines of it, across the pass
        TPicture in{vertical ? 3 : n, vertical ? n : 3, {}};
        for (int y = 0; y < in.H; ++y)
          for (int x = 0; x < in.W; ++x) in.P.push_back(line[size_t(vertical ? y : x)]);
        const TIKRect extent{0, 0, float(in.W), float(in.H)};
        auto img = ImageOf(in);
        const auto pass = GaussianPass(img.get(), radius, vertical);
        int w, hh, rw, rh;
        const auto out = Render(*pass, &w, &hh);
        const auto ref = RefGaussianPass(in, extent, radius, vertical, false, rw, rh);
        ASSERT_EQ(w, rw);
        ASSERT_EQ(hh, rh);
        EXPECT_TRUE(Near(out, ref, w));
      }
  }
}

TEST(IKBlur, LongGaussianPassesHoldTheirLargestSums) {
  // An opaque white line longer than every sum of the widest boxes and the longest kernels: the box
  // sums and the sum over all taps reach their largest, which the kernels keep in 16 bits.
  const TD2DSimdLevel best = D2DBestSimdLevel();
  for (const float radius : {49.f, 100.f})
    for (const bool vertical : {false, true}) {
      SCOPED_TRACE(std::to_string(radius) + (vertical ? " down" : " across"));
      const int n = 640;
      const TPicture in{vertical ? 3 : n, vertical ? n : 3, std::vector<uint32_t>(size_t(3 * n), 0xffffffffu)};
      auto img = ImageOf(in);
      const auto pass = GaussianPass(img.get(), radius, vertical);
      int rw, rh;
      const auto ref = RefGaussianPass(in, {0, 0, float(in.W), float(in.H)}, radius, vertical, false, rw, rh);
      for (const TD2DSimdLevel level : {TD2DSimdLevel::Scalar, TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
        if (level > best) continue;
        D2DSetSimdLevel(level);
        pass->ValueChanged();
        int w, h;
        const auto out = Render(*pass, &w, &h);
        ASSERT_EQ(w, rw);
        ASSERT_EQ(h, rh);
        EXPECT_TRUE(Near(out, ref, w)) << "level " << int(level);
        // the middle of the line is the whole kernel over white
        EXPECT_EQ(out[size_t(vertical ? (h / 2) * w + 1 : w + w / 2)], 0xffffffffu) << "level " << int(level);
      }
    }
  D2DSetSimdLevel(best);
}

TEST(IKBlur, SplineStripsStoreTheirSumsAsPremultipliedPixels) {
  // Rows of one pixel and only the box over 127 of them, whose weight makes the product 64·X − 1 in
  // 1/128 of a level for X in 1 … 255: each output is half the pixel (or minus half), plus a base
  // through the bias, stored rounded half up, clamped to 0..255 and the colours to alpha.
  struct Case {
    const char* Name;
    bool Minus;
    int Base;
    uint32_t In, Out;
  };
  const Case cases[] = {
      {"halves rounded up", false, 0, Px(3, 5, 1, 255), Px(2, 3, 1, 128)},
      {"colours above alpha", false, 0, Px(250, 10, 128, 100), Px(50, 5, 50, 50)},
      {"below zero", true, 0, Px(250, 10, 128, 100), 0},
      {"above 255", false, 200, Px(100, 50, 120, 200), Px(250, 225, 255, 255)},
  };
  for (const Case& c : cases)
    for (const auto& [tableName, table] : StripTables()) {
      SCOPED_TRACE(std::string(c.Name) + ", " + tableName);
      constexpr int kPixels = 16, kRows = 6, kReach = 63;
      const std::vector<uint32_t> row(kPixels, c.In);
      std::vector<const uint8_t*> in(kRows + 2 * kReach, reinterpret_cast<const uint8_t*>(row.data()));
      const int32_t weight[1] = {0};
      std::vector<uint32_t> out(size_t(kRows) * kPixels, 0x12345678u);
      TIKSplineStrip st;
      st.In = in.data();
      st.InRows = int(in.size());
      st.Lanes = 4 * kPixels;
      st.Reach = kReach;
      st.Terms = 1;
      st.First = kReach;
      st.OutRows = kRows;
      st.EdgeWeight = c.Minus ? -33026 : 33026;  // 127 · 33026 = 2^22 − 2
      st.Weight = weight;
      st.Bias = uint16_t(((kIKSplineLift + c.Base) << kIKSplineFraction) + 64 + (c.Minus ? 0 : 1));
      st.Out = out.data();
      st.OutStride = kPixels;
      std::vector<uint32_t> work(IKSplineWorkWords(st));
      st.Work = work.data();
      table->SplineStrip(st);
      EXPECT_EQ(out, std::vector<uint32_t>(out.size(), c.Out));
    }
}

TEST(IKBlur, SplineStripsAreTheirWholeNumberSumsOnEveryInstructionSet) {
  // The sums of a strip written out one by one, in 64-bit numbers: random bytes after zero rows (the
  // rows a strip skips), a long run of 255 (every sum at its largest) and random weights of both
  // signs, some zero. Every instruction set gives exactly those bytes, at widths that end in a
  // whole block of vectors and in a block cut short. Lanes from Late on stay zero for Quiet rows
  // more, so that some lanes of a strip still skip rows while the others sum theirs. Rows asked for
  // Ahead of the walk (past the last row too) change nothing.
  struct Case {
    int Box, Step, Reach, Terms, Shift1, Shift2, Shift3, Lanes, Late, Quiet, Ahead;
  };
  const Case cases[] = {{21, 3, 94, 4, 1, 5, 5, 288, 288, 0, 0},  {15, 3, 94, 6, 0, 4, 5, 288, 288, 0, 0},
                        {7, 2, 30, 4, 0, 1, 4, 64, 64, 0, 0},      {3, 1, 20, 9, 0, 0, 0, 96, 96, 0, 0},
                        {21, 3, 94, 4, 1, 5, 5, 160, 32, 500, 0},  {7, 2, 30, 4, 0, 1, 4, 96, 64, 150, 0},
                        {21, 3, 94, 4, 1, 5, 5, 160, 32, 500, 16}, {3, 1, 20, 9, 0, 0, 0, 96, 96, 0, 700}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE("box " + std::to_string(c.Box) + ", step " + std::to_string(c.Step) + ", lanes " +
                 std::to_string(c.Lanes) + ", ahead " + std::to_string(c.Ahead));
    const int h = c.Box, q = c.Step, lagB = 2 * h - 2, lead = IKSplineLead(h, c.Terms - 1, c.Reach);
    const int outRows = 700, inRows = outRows + 2 * lead * q;
    std::vector<std::vector<uint8_t>> rows(size_t(inRows), std::vector<uint8_t>(size_t(c.Lanes), 0));
    for (int i = 5 * q; i < inRows; ++i)
      for (int l = 0; l < c.Lanes; ++l)
        rows[size_t(i)][size_t(l)] = l >= c.Late && i < 5 * q + c.Quiet                        ? 0
                                     : i >= 300 && i < 300 + 2 * (2 * c.Reach + 1) * q ? 255
                                                                                        : uint8_t(rng());
    std::vector<int32_t> weight(size_t(c.Terms));
    for (int32_t& w : weight) w = rng() % 5 == 0 ? 0 : int32_t(rng() % 131071) - 65535;
    const int32_t edgeWeight = int32_t(rng() % 131071) - 65535;
    const uint16_t bias = uint16_t(rng());

    // per phase, the trailing sums of each byte lane at phase row k (rows before the first are zero)
    auto round = [](int64_t AX, int AS) { return AS > 0 ? (AX + (int64_t(1) << (AS - 1))) >> AS : AX; };
    auto trailing = [](const std::vector<int64_t>& AX, int AN) {
      std::vector<int64_t> s(AX.size(), 0);
      for (size_t k = 0; k < AX.size(); ++k)
        for (int i = 0; i < AN && int(k) - i >= 0; ++i) s[k] += AX[k - size_t(i)];
      return s;
    };
    std::vector<uint32_t> expected(size_t(outRows) * size_t(c.Lanes / 4), 0);
    for (int l = 0; l < c.Lanes; ++l)
      for (int p = 0; p < q; ++p) {
        std::vector<int64_t> x;
        for (int i = p; i < inRows; i += q) x.push_back(rows[size_t(i)][size_t(l)]);
        std::vector<int64_t> w = x;
        for (const int shift : {c.Shift1, c.Shift2, c.Shift3}) {
          w = trailing(w, h);
          for (int64_t& v : w) v = round(v, shift);
        }
        const std::vector<int64_t> b = trailing(w, h), e = trailing(x, 2 * c.Reach + 1);
        for (int o = 0; o < outRows; ++o) {
          const int centre = o + lead * q;
          if ((centre - p) % q != 0) continue;
          const int k = (centre - p) / q;
          auto term = [](int64_t AX, int32_t AW) {
            const int64_t p = (AX * std::abs(AW)) >> 16;
            return AW < 0 ? -p : p;
          };
          int64_t sum = bias + term(e[size_t(k + c.Reach)], edgeWeight) + term(b[size_t(k + lagB)], weight[0]);
          for (int j = 1; j < c.Terms; ++j)
            sum += term(b[size_t(k + lagB + j * h)] + b[size_t(k + lagB - j * h)], weight[size_t(j)]);
          const int level = std::clamp(int(uint16_t(sum) >> kIKSplineFraction) - kIKSplineLift, 0, 255);
          expected[size_t(o) * size_t(c.Lanes / 4) + size_t(l / 4)] |= uint32_t(level) << (8 * (l % 4));
        }
      }
    for (uint32_t& px : expected) {
      const uint32_t a = px >> 24;
      uint32_t clamped = a << 24;
      for (int ch = 0; ch < 3; ++ch) clamped |= std::min((px >> (8 * ch)) & 0xff, a) << (8 * ch);
      px = clamped;
    }

    std::vector<const uint8_t*> in;
    for (const auto& r : rows) in.push_back(r.data());
    for (const auto& [tableName, table] : StripTables()) {
      TIKSplineStrip st;
      st.In = in.data();
      st.InRows = inRows;
      st.Lanes = c.Lanes;
      st.Step = q;
      st.Box = h;
      st.Reach = c.Reach;
      st.Terms = c.Terms;
      st.First = lead * q;
      st.OutRows = outRows;
      st.Ahead = c.Ahead;
      st.Shift1 = c.Shift1;
      st.Shift2 = c.Shift2;
      st.Shift3 = c.Shift3;
      st.EdgeWeight = edgeWeight;
      st.Weight = weight.data();
      st.Bias = bias;
      std::vector<uint32_t> out(expected.size(), 0x12345678u);
      st.Out = out.data();
      st.OutStride = c.Lanes / 4;
      std::vector<uint32_t> work(IKSplineWorkWords(st));
      st.Work = work.data();
      table->SplineStrip(st);
      EXPECT_EQ(out, expected) << tableName;
    }
  }
}

TEST(IKBlur, GaussianBlurIsBothPassesStoredInBytes) {
  const TPicture in = NoisePicture(41, 29, 13);
  auto img = ImageOf(in);
  TIKGaussianBlurFilter blur;
  blur.SetInputImage(img.get());
  blur.SetValue(QStringLiteral("InputRadius"), 4.f);
  int w, h, aw, ah, bw, bh;
  const auto out = Render(blur, &w, &h);
  const TPicture across{0, 0, RefGaussianPass(in, {0, 0, 41, 29}, 4, false, false, aw, ah)};
  const TPicture mid{aw, ah, across.P};
  const auto ref = RefGaussianPass(mid, {-12, 0, float(aw), float(ah)}, 4, true, false, bw, bh);
  ASSERT_EQ(w, bw);
  ASSERT_EQ(h, bh);
  EXPECT_TRUE(Near(out, ref, w));
}

TEST(IKBlur, BoxBlurAgainstItsFormula) {
  TIKBoxBlurFilter box;
  box.SetInputRadius(150);
  EXPECT_EQ(box.InputRadius(), 100);
  box.SetInputRadius(-3);
  EXPECT_EQ(box.InputRadius(), 0);

  const TPicture in = NoisePicture(45, 31, 17);
  struct Case {
    float Radius;
    TIKRect Extent;
  };
  for (const Case& c : {Case{0, {0, 0, 45, 31}}, Case{3, {7, 7, 45, 31}}, Case{2.5f, {0, 0, 45, 31}},
                        Case{10, {0, 0, 45, 31}}, Case{4, {0, 0, 44.5f, 31}}}) {
    SCOPED_TRACE(std::to_string(c.Radius) + Str(c.Extent));
    auto img = ImageOf(in);
    img->SetExtent(c.Extent);
    box.SetInputImage(img.get());
    box.SetValue(QStringLiteral("InputRadius"), c.Radius);
    int w, h;
    const auto out = Render(box, &w, &h);
    EXPECT_TRUE(SameRect(box.OutputImage()->Extent(), c.Extent));
    const TIKRect s{0, 0, c.Extent.Width, c.Extent.Height};
    const auto ref = RefImage(w, h, [&](int x, int y) {
      const auto t = MappedTexel(c.Extent, s, w, h, in.W, in.H, x, y);
      TRef acc{};
      for (int i = 0; i <= 3; ++i) {
        const double d = i * double(c.Radius);
        for (const auto& p : {std::array<double, 2>{t[0] + d, t[1]}, {t[0] - d, t[1]}, {t[0], t[1] + d}, {t[0], t[1] - d}}) {
          const TRef v = RefSample(in, p[0], p[1]);
          for (int k = 0; k < 4; ++k) acc[size_t(k)] += v[size_t(k)] / 16;
        }
      }
      return RefPack(acc);
    });
    EXPECT_TRUE(Near(out, ref, w));
    if (c.Radius == 0) {
      EXPECT_EQ(out, in.P);
    }
  }
}

TEST(IKBlur, EmptyInputsGiveAnEmptyOutput) {
  auto flat = TIKImage::CreateEmpty();
  std::vector<std::unique_ptr<TIKFilter>> filters;
  filters.push_back(std::make_unique<TIKGaussianBlurFilter>());
  filters.push_back(std::make_unique<TIKGaussianBlurClampFilter>());
  filters.push_back(std::make_unique<TIKBoxBlurFilter>());
  for (auto& f : filters) {
    SCOPED_TRACE(f->metaObject()->className());
    f->SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(flat.get())));
    TIKImage* out = nullptr;
    EXPECT_EQ(ErrorOf([&] { out = f->OutputImage(); out->Bitmap(); }), "(none)");
    EXPECT_EQ(out->Texture(), nullptr);
    EXPECT_TRUE(SameRect(out->Extent(), {0, 0, 0, 0}));
  }
}
