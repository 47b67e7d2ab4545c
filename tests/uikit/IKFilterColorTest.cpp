// The per-pixel colour filters against their formulas, and the cases the formulas are known by.

#include "IKReference.h"
#include "uikit/IKFilterColorAdjustment.h"
#include "uikit/IKFilterColorEffect.h"

using namespace iktest;

namespace {

using TColor4 = std::array<double, 4>;  // r, g, b, a in 0 … 1
using TRefFn = std::function<TColor4(const TColor4&)>;

double Sat(double v) { return std::clamp(v, 0.0, 1.0); }

// Pixels store blue in channel 0 and red in channel 2, while the formulas work in r, g, b, a. The
// swap here and the one in Pack must stay mirror images, or the references would compare red with
// blue.
TColor4 Unpack(uint32_t P) { return {Ch(P, 2) / 255.0, Ch(P, 1) / 255.0, Ch(P, 0) / 255.0, Ch(P, 3) / 255.0}; }
uint32_t Pack(const TColor4& C) { return RefPack({C[2] * 255, C[1] * 255, C[0] * 255, C[3] * 255}); }

// Splits the colour into hue, chroma and lightness, turns the hue and rebuilds the colour. Red at
// 120 degrees: chroma is 1, l is 0.5 and t is 0 + 120 / 360 = 1/3, so R, G, B become 0, 1, 0 and
// the result is pure green.
TColor4 Hue(const TColor4& c, double AAngle) {
  const double r = c[0], g = c[1], b = c[2];
  // Sorts without branching on each hue sector: p holds the larger of green and blue first, then q
  // puts the largest of the three channels in q[0]. The third and fourth numbers carry the hue
  // offset that belongs to the order found.
  const std::array<double, 4> p = g < b ? std::array<double, 4>{b, g, -1, 2.0 / 3} : std::array<double, 4>{g, b, 0, -1.0 / 3};
  const std::array<double, 4> q = r < p[0] ? std::array<double, 4>{p[0], p[1], p[3], r} : std::array<double, 4>{r, p[1], p[2], p[0]};
  const double chroma = q[0] - std::min(q[3], q[1]);
  // For a grey both the chroma and the difference above it are 0. The 1e-10 keeps the division
  // finite, so the hue becomes 0 instead of NaN.
  const double h = std::fabs(q[2] + (q[3] - q[1]) / (6 * chroma + 1e-10));
  const double l = q[0] - chroma / 2;
  double t = h + AAngle / 360;
  // Wraps the hue into one turn, for negative angles too: red at -160 degrees gives -0.444, whose
  // floor is -1, and so 0.556.
  t -= std::floor(t);
  const double R = Sat(std::fabs(6 * t - 3) - 1), G = Sat(2 - std::fabs(6 * t - 2)), B = Sat(2 - std::fabs(6 * t - 4));
  // No clamp is needed, because l lies midway between the largest and smallest channel and each
  // result stays between those two. Alpha passes through unchanged.
  return {(R - 0.5) * chroma + l, (G - 0.5) * chroma + l, (B - 0.5) * chroma + l, c[3]};
}

// Noise with greys, black, white and transparent pixels that still carry colour.
TPicture Sample() {
  TPicture p = NoisePicture(53, 17, 21);
  for (size_t i = 0; i < p.P.size(); ++i) {
    if (i % 7 == 3) p.P[i] = Px(50, 100, 150, 0);
    // Runs after the transparent case and wins where both match, as at index 38. The remainder by
    // 256 keeps the grey within a byte, since the picture has 901 pixels.
    if (i % 11 == 5) p.P[i] = Px(int(i % 256), int(i % 256), int(i % 256), 255);
  }
  // The greys above never come out black: indices 0, 256, 512 and 768 all miss the remainder 5.
  // Black is therefore placed by hand.
  p.P[0] = Px(0, 0, 0, 255);
  p.P[1] = Px(255, 255, 255, 255);
  return p;
}

// The image belongs to this call and is gone on return, so pixels and extent are both read before
// that. A filter used again must be given a new input first, which each call does.
std::vector<uint32_t> RunOn(TIKFilter& F, const std::vector<uint32_t>& APixels, int W, int H, TIKRect* AExtent = nullptr) {
  auto img = Image(APixels, W, H);
  F.SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(img.get())));
  auto out = Render(F);
  if (AExtent) *AExtent = F.OutputImage()->Extent();
  return out;
}

uint32_t One(TIKFilter& F, uint32_t APixel) { return RunOn(F, {APixel}, 1, 1)[0]; }
uint32_t Color(double r, double g, double b, double a) { return Pack({r, g, b, a}); }

}  // namespace

TEST(IKColor, FiltersAgainstTheirFormulas) {
  struct Case {
    const char* Name;
    std::function<std::unique_ptr<TIKFilter>()> Make;
    TRefFn Ref;
  };
  auto with = [](const char* AFilter, std::vector<std::pair<const char*, TIKValue>> AInputs) {
    // Captures by copy, because the name and the inputs are parameters of the outer lambda and the
    // factory is called only after that has returned.
    return [=] {
      auto f = TIKFilter::CreateWithName(QLatin1String(AFilter));
      for (const auto& [name, value] : AInputs) f->SetValue(QLatin1String(name), value);
      return f;
    };
  };
  const TIKColorF tint{0.2f, 0.9f, 0.5f, 0.3f};
  const Case cases[] = {
      {"ColorInvert", with("ColorInvert", {}), [](const TColor4& c) { return TColor4{c[3] - c[0], c[3] - c[1], c[3] - c[2], c[3]}; }},
      {"ColorMonochrome", with("ColorMonochrome", {{"InputColor", tint}, {"InputIntensity", 1.7f}}),
       [&](const TColor4& c) {
         // The result may exceed 1 and is not clamped here: white gives 1.7 × 0.9 = 1.53 in green.
         // Limiting it is left to the packing.
         const double l = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) * 1.7;
         return TColor4{l * tint.R, l * tint.G, l * tint.B, c[3]};
       }},
      {"ColorPosterize", with("ColorPosterize", {{"InputLevels", 6.f}}),
       [](const TColor4& c) {
         // Six levels give seven possible results, 0/6 to 6/6, because only an input of exactly 1
         // reaches the top one.
         auto q = [](double v) { return std::floor(v * 6) / 6; };
         return TColor4{q(c[0]), q(c[1]), q(c[2]), c[3]};
       }},
      {"MaskToAlpha", with("MaskToAlpha", {}), [](const TColor4& c) { return TColor4{c[0], c[0], c[0], c[0]}; }},
      {"SepiaTone", with("SepiaTone", {{"InputIntensity", 0.6f}}),
       [](const TColor4& c) {
         const double r = c[0], g = c[1], b = c[2], i = 0.6;
         // The sum is limited to 1 before the intensity scales it. White has a red sum of 1.351,
         // which becomes 1 and then 0.6; limiting afterwards would give 0.811. Alpha is scaled as
         // well.
         return TColor4{Sat(0.393 * r + 0.769 * g + 0.189 * b) * i, Sat(0.349 * r + 0.686 * g + 0.168 * b) * i,
                        Sat(0.272 * r + 0.534 * g + 0.131 * b) * i, c[3] * i};
       }},
      {"ColorClamp", with("ColorClamp", {{"InputMinColor", TIKColorF{0.1f, 0.2f, 0, 0.3f}}, {"InputMaxColor", TIKColorF{0.9f, 0.5f, 0.7f, 0.8f}}}),
       [](const TColor4& c) {
         const double lo[4] = {0.1, 0.2, 0, 0.3}, hi[4] = {0.9, 0.5, 0.7, 0.8};
         TColor4 o;
         for (int k = 0; k < 4; ++k) o[size_t(k)] = std::min(std::max(c[size_t(k)], lo[k]), hi[k]);
         return o;
       }},
      {"GammaAdjust", with("GammaAdjust", {{"InputPower", 2.2f}}),
       [](const TColor4& c) { return TColor4{std::pow(c[0], 2.2), std::pow(c[1], 2.2), std::pow(c[2], 2.2), c[3]}; }},
      {"HueAdjust 75", with("HueAdjust", {{"InputAngle", 75.f}}), [](const TColor4& c) { return Hue(c, 75); }},
      {"HueAdjust -160", with("HueAdjust", {{"InputAngle", -160.f}}), [](const TColor4& c) { return Hue(c, -160); }},
  };
  const TPicture in = Sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto f = c.Make();
    TIKRect extent;
    const auto out = RunOn(*f, in.P, in.W, in.H, &extent);
    EXPECT_TRUE(SameRect(extent, {0, 0, float(in.W), float(in.H)}));
    EXPECT_TRUE(Near(out, RefImage(in.W, in.H, [&](int x, int y) { return Pack(c.Ref(Unpack(in.At(x, y)))); }), in.W));
  }
}

TEST(IKColor, KnownCases) {
  auto invert = TIKFilter::CreateWithName(QStringLiteral("ColorInvert"));
  EXPECT_EQ(One(*invert, Color(1, 0, 0, 1)), Color(0, 1, 1, 1));
  // Inversion subtracts from alpha, not from 1, so a fully transparent black pixel stays 0 instead
  // of turning into white without coverage.
  EXPECT_EQ(One(*invert, 0), 0u);

  TIKColorMonochromeFilter mono;
  EXPECT_EQ(One(mono, Color(0, 1, 0, 1)), Px(182, 182, 182, 255));  // 0.7152
  mono.SetValue(QStringLiteral("InputColor"), ColorFRed);
  mono.SetValue(QStringLiteral("InputIntensity"), 2.f);
  EXPECT_EQ(One(mono, Color(0, 1, 0, 1)), Color(1, 0, 0, 1)) << "1.4304 is stored as 1";

  TIKColorPosterizeFilter posterize;
  posterize.SetInputLevels(0);
  EXPECT_EQ(posterize.InputLevels(), 1);
  posterize.ValueChanged();
  // The setter raised 0 to 1 level, and with one level floor(v) leaves only a full 255: 254 and
  // 128 both drop to 0.
  EXPECT_EQ(One(posterize, Px(254, 128, 255, 255)), Px(0, 0, 255, 255));

  TIKSepiaToneFilter sepia;
  sepia.SetValue(QStringLiteral("InputIntensity"), 0.f);
  EXPECT_EQ(One(sepia, Color(0.3, 0.6, 0.9, 1)), 0u);
  sepia.SetValue(QStringLiteral("InputIntensity"), 0.5f);
  EXPECT_NEAR(Ch(One(sepia, Color(0.3, 0.6, 0.9, 1)), 3), 128, 1);

  TIKGammaAdjustFilter gamma;
  gamma.SetValue(QStringLiteral("InputPower"), 2.f);
  // The input 0.5 is stored as 128, and 128² / 255 = 64.25 rounds to 64, the same byte as 0.25 ×
  // 255 = 63.75. Exact comparison works for that reason.
  EXPECT_EQ(One(gamma, Color(0, 1, 0.5, 1)), Color(0, 1, 0.25, 1));
  gamma.SetValue(QStringLiteral("InputPower"), 0.3f);
  EXPECT_EQ(One(gamma, Color(0, 1, 0, 1)), Color(0, 1, 0, 1));

  TIKHueAdjustFilter hue;
  struct Case {
    float Angle;
    uint32_t In, Out;
  };
  // Besides turning pure hues, the cases hold greys still at different angles, since without
  // chroma there is nothing to turn. Orange at 180 degrees moves from hue 1/12 to 7/12, which is
  // (0, 0.5, 1).
  for (const Case& c : {Case{120, Color(1, 0, 0, 1), Color(0, 1, 0, 1)}, Case{-120, Color(1, 0, 0, 1), Color(0, 0, 1, 1)},
                        Case{180, Color(1, 0.5, 0, 1), Color(0, 0.5, 1, 1)}, Case{90, Px(0, 0, 0, 255), Px(0, 0, 0, 255)},
                        Case{90, Px(255, 255, 255, 255), Px(255, 255, 255, 255)}, Case{-45, Px(77, 77, 77, 255), Px(77, 77, 77, 255)},
                        Case{60, Px(40, 40, 40, 128), Px(40, 40, 40, 128)}}) {
    SCOPED_TRACE(c.Angle);
    hue.SetValue(QStringLiteral("InputAngle"), c.Angle);
    EXPECT_TRUE(Near({One(hue, c.In)}, {c.Out}, 1));
  }
  // The setter limits the angle instead of wrapping it; wrapping 400 would give 40.
  hue.SetInputAngle(400);
  EXPECT_EQ(hue.InputAngle(), 180);

  TIKColorClampFilter clamp;
  clamp.SetValue(QStringLiteral("InputMaxColor"), TIKColorF{0.5f, 0.5f, 0.5f, 0.5f});
  // Alpha is limited along with the colours, and 0.5 × 255 = 127.5 is stored as 128.
  EXPECT_EQ(One(clamp, Color(1, 1, 1, 1)), Px(128, 128, 128, 128));
}
