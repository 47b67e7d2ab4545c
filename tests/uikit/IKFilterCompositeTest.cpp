// Source-over compositing and the glow and shadow chains.

#include "IKReference.h"
#include "uikit/IKFilterChain.h"
#include "uikit/IKFilterColorEffect.h"
#include "uikit/IKFilterComposite.h"

using namespace iktest;

namespace {

TPicture Square(int W, int H, uint32_t APixel) { return {W, H, std::vector<uint32_t>(size_t(W) * size_t(H), APixel)}; }

}  // namespace

TEST(IKComposite, SourceOverAgainstItsFormula) {
  const TPicture fore = NoisePicture(30, 20, 31);
  struct Case {
    const char* Name;
    TPicture Back;
  };
  for (const Case& c : {Case{"same size", NoisePicture(30, 20, 32)}, Case{"stretched", NoisePicture(13, 9, 33)}}) {
    SCOPED_TRACE(c.Name);
    auto f = ImageOf(fore);
    auto b = ImageOf(c.Back);
    b->SetExtent({100, 100, float(c.Back.W), float(c.Back.H)});  // its own extent plays no part
    TIKSourceOverCompositingFilter over;
    over.SetInputImage(f.get());
    over.SetInputBackgroundImage(b.get());
    int w, h;
    const auto out = Render(over, &w, &h);
    const TIKRect e{0, 0, 30, 20};
    // The rectangle e serves as both the output and the area the background covers. A background
    // of 13 × 9 pixels is thus stretched over the whole 30 × 20 foreground and sampled bilinearly,
    // while one of equal size is read texel for texel.
    const auto ref = RefImage(w, h, [&](int x, int y) {
      const auto t = MappedTexel(e, e, w, h, c.Back.W, c.Back.H, x, y);
      const TRef bg = RefSample(c.Back, t[0], t[1]);
      const uint32_t fg = fore.At(x, y);
      TRef o;
      // The colours are premultiplied, so the foreground is added unscaled and only the background
      // is weighted, by what the foreground's alpha leaves free. Alpha follows the same formula as
      // the colours: a foreground alpha of 204 lets through 0.2 of every background channel.
      for (int k = 0; k < 4; ++k) o[size_t(k)] = Ch(fg, k) + (1 - Ch(fg, 3) / 255.0) * bg[size_t(k)];
      return RefPack(o);
    });
    EXPECT_TRUE(Near(out, ref, w));
  }
  // an opaque foreground hides the background; a transparent one shows it resampled
  auto opaque = ImageOf(Square(4, 4, Px(10, 20, 30, 255)));
  auto clear = ImageOf(Square(4, 4, 0));
  auto back = ImageOf(Square(2, 2, Px(1, 2, 3, 4)));
  TIKSourceOverCompositingFilter over;
  over.SetInputBackgroundImage(back.get());
  over.SetInputImage(opaque.get());
  EXPECT_EQ(Render(over), std::vector<uint32_t>(16, Px(10, 20, 30, 255)));
  over.SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(clear.get())));
  const auto shown = Render(over);
  // Index 5 is pixel (1, 1) of the 4 × 4 output. The background has one colour throughout, so
  // resampling it from 2 × 2 returns that colour unchanged.
  EXPECT_EQ(shown[5], Px(1, 2, 3, 4));
  EXPECT_TRUE(SameRect(over.OutputImage()->Extent(), {0, 0, 4, 4}));
}

TEST(IKComposite, GlowAndShadowExtents) {
  auto img = ImageOf(Square(100, 100, Px(255, 255, 255, 255)));
  struct Case {
    const char* Name;
    std::vector<std::pair<const char*, TIKValue>> Inputs;
    TIKRect Extent;
  };
  // The unclamped extents hold the blurred picture both at rest and moved by the offset. With a
  // margin of 9 and an offset of (10, -10), x runs from -9 to 109 at rest and from 1 to 119 when
  // moved, together 128 wide from -9; y runs from -19 to 109. The clamped variants keep the extent
  // of the image.
  const Case cases[] = {
      {"Glow", {}, {-15, -15, 130, 130}},
      {"GlowClamp", {}, {0, 0, 100, 100}},
      {"Shadow", {}, {-9, -9, 118, 121}},
      {"Shadow", {{"InputOffset", TIKPoint{10, -10}}}, {-9, -19, 128, 128}},
      {"ShadowClamp", {{"InputOffset", TIKPoint{10, -10}}}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto f = TIKFilter::CreateWithName(QLatin1String(c.Name));
    f->SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(img.get())));
    for (const auto& [name, value] : c.Inputs) f->SetValue(QLatin1String(name), value);
    int w, h;
    Render(*f, &w, &h);
    EXPECT_TRUE(SameRect(f->OutputImage()->Extent(), c.Extent)) << Str(f->OutputImage()->Extent());
    EXPECT_EQ(w, int(c.Extent.Width));
    EXPECT_EQ(h, int(c.Extent.Height));
  }
}

TEST(IKComposite, ShadowIsTheBlurredCoverageMovedUnderTheImage) {
  const TPicture in = NoisePicture(40, 30, 41);
  auto img = ImageOf(in);
  TIKGaussianBlurFilter blur;
  blur.SetInputImage(img.get());
  blur.SetInputRadius(3);
  int bw, bh;
  // Built in two steps because a braced list is evaluated from left to right: with bw and bh in
  // front of the Render call, they would be read before it has set them.
  const TPicture blurred{0, 0, Render(blur, &bw, &bh)};
  const TPicture b{bw, bh, blurred.P};
  const TIKRect be = blur.OutputImage()->Extent();  // (−9, −9, 58, 48)

  struct Case {
    TIKPoint Offset;
    float Opacity;
  };
  for (const Case& c : {Case{{0, 3}, 0.5f}, Case{{10, -10}, 0.9f}, Case{{-4, 7}, 2.f}}) {
    SCOPED_TRACE(std::to_string(c.Offset.X) + ", " + std::to_string(c.Offset.Y));
    TIKShadowFilter shadow;
    shadow.SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(img.get())));
    shadow.SetValue(QStringLiteral("InputOffset"), c.Offset);
    shadow.SetValue(QStringLiteral("InputOpacity"), c.Opacity);
    int w, h;
    const auto out = Render(shadow, &w, &h);
    const TIKRect e = shadow.OutputImage()->Extent();
    // black: no colour whatever the opacity; the coverage is the blurred alpha
    const auto ref = RefImage(w, h, [&](int x, int y) {
      // Turns an output pixel into image coordinates. The extent begins left of and above the
      // image, so px and py can be negative, and both pictures are read outside their bounds,
      // where At has to give transparent pixels.
      const int px = int(e.X) + x, py = int(e.Y) + y;
      const uint32_t fg = in.At(px, py);
      // Takes the offset off first and then the origin of the blurred picture. For an offset of
      // (10, -10) and an origin of (-9, -9), the point (1, -19) reads the blurred pixel (0, 0).
      // The mask drops the blurred colour and keeps alpha, as the shadow is black.
      const uint32_t sh = b.At(px - int(c.Offset.X) - int(be.X), py - int(c.Offset.Y) - int(be.Y)) & 0xff000000u;
      TRef o;
      for (int k = 0; k < 4; ++k) o[size_t(k)] = Ch(fg, k) + (1 - Ch(fg, 3) / 255.0) * Ch(sh, k);
      return RefPack(o);
    });
    EXPECT_TRUE(Near(out, ref, w));
  }
}

TEST(IKComposite, ChainsRenderAnewAfterTheirOwnValueChanged) {
  auto img = ImageOf(Square(20, 20, Px(255, 255, 255, 255)));
  TIKGlowFilter glow;
  glow.SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(img.get())));
  const auto red = Render(glow);
  glow.SetValue(QStringLiteral("InputColor"), TIKColorF{0, 1, 0, 1});
  const auto green = Render(glow);
  // a pixel of the glow outside the image turns from red to green
  const size_t near = 25 * 50 + 12;  // 3 pixels left of the image
  // The glow is 20 + 2 × 15 = 50 pixels wide and the image starts at column 15, so column 12 of
  // row 25 holds glow alone. Channel 2 is red and channel 1 is green.
  EXPECT_GT(Ch(red[near], 2), 0);
  EXPECT_EQ(Ch(red[near], 1), 0);
  EXPECT_EQ(Ch(green[near], 2), 0);
  EXPECT_GT(Ch(green[near], 1), 0);

  // a filter fed by another keeps its output until its own ValueChanged
  auto other = ImageOf(Square(20, 20, Px(0, 0, 255, 255)));
  TIKColorInvertFilter invert;
  invert.SetInputImage(img.get());
  TIKGaussianBlurFilter blur;
  blur.SetInputImage(invert.OutputImage());
  blur.SetInputRadius(0);
  TIKNullContext context;
  context.BeginDraw();
  const auto before = Pixels(*blur.OutputImage());
  invert.SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(other.get())));
  // Changing the input of the first filter does not reach the second one, which goes on serving
  // its finished output. Whoever links filters by hand has to call ValueChanged on the later ones.
  EXPECT_EQ(Pixels(*blur.OutputImage()), before);
  blur.ValueChanged();
  const auto after = Pixels(*blur.OutputImage());
  context.EndDraw();
  EXPECT_EQ(before[0], Px(0, 0, 0, 255));
  // The second input is red, whose inverse is cyan; the first was white, whose inverse is black. A
  // radius of 0 lets the blur pass these colours on unchanged.
  EXPECT_EQ(after[0], Px(255, 255, 0, 255));
}
