// Crop, affine transforms and rotation: extents and pixels against the formulas.

#include "IKReference.h"
#include "uikit/IKFilterCore.h"

using namespace iktest;

namespace {

// The pass of an affine transform in doubles, from its formulas: the output extent and where each
// output pixel reads the input (texel position), or false outside the drawn quad.
struct TAffineRef {
  TIKRect Extent;
  int Wt = 0, Ht = 0;
  double L[2][2] = {}, O[2] = {};  // input (x, y) in pixels to output pixels
  double Inv[2][2] = {};

  // Works in two steps. The transformed corners give the output extent; then the transform is set
  // up again in the proportions of that extent and turned into a map from input pixels to output
  // pixels, whose inverse Back uses. T must be invertible.
  TAffineRef(const TIKRect& AIn, const TIKMatrix& T) {
    const double w = AIn.Width, h = AIn.Height;
    auto apply = [&](double x, double y) {  // Scale(w, h) × T × Scale(1 / w, 1 / h)
      const double sx = x * w, sy = y * h;
      return std::array<double, 2>{(sx * T.m11 + sy * T.m21 + T.m31) / w, (sx * T.m12 + sy * T.m22 + T.m32) / h};
    };
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // The corners of the quad in clip coordinates, which run from -1 to 1 across the input on both
    // axes.
    for (auto [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
      const auto p = apply(x, y);
      minX = std::min(minX, p[0]);
      maxX = std::max(maxX, p[0]);
      minY = std::min(minY, p[1]);
      maxY = std::max(maxY, p[1]);
    }
    // How far the transformed quad reaches past the input on each side, in pixels; negative where
    // it shrinks. A 200 × 100 input turned by 90 degrees has corners at ±0.5 and ±2, so l and r
    // are -50, t and b are 50, and the extent becomes 100 × 200.
    const double l = (-1 - minX) * w / 2, t = (-1 - minY) * h / 2, r = (maxX - 1) * w / 2, b = (maxY - 1) * h / 2;
    Extent = {float(AIn.X - l), float(AIn.Y - t), float(w + l + r), float(h + t + b)};
    const double wo = w + l + r, ho = h + t + b;
    // The texture has whole pixels while the extent keeps its fraction: a width of 141.42 is drawn
    // into 141 pixels. The mapping below therefore scales with Wt and Ht.
    Wt = int(std::nearbyint(wo));
    Ht = int(std::nearbyint(ho));
    // Affine = Translate(2l / wo, −2t / ho) × Scale(wo, ho) × T × Scale(1 / wo, 1 / ho) on (x, −y, 1)
    auto clip = [&](double px, double py) {
      const double x = px + 2 * l / wo, y = py - 2 * t / ho;
      const double sx = x * wo, sy = y * ho;
      return std::array<double, 2>{(sx * T.m11 + sy * T.m21 + T.m31) / wo, (sx * T.m12 + sy * T.m22 + T.m32) / ho};
    };
    auto forward = [&](double xi, double yi) {
      // Pixel rows count downwards and clip coordinates upwards, so y changes its sign on the way
      // in and again in the next line on the way out.
      const auto c = clip(2 * xi / Wt - 1, -(2 * yi / Ht - 1));
      return std::array<double, 2>{(c[0] + 1) / 2 * Wt, (1 - c[1]) / 2 * Ht};
    };
    // An affine map is fixed by three points: the image of the origin is the shift, and the images
    // of the two unit steps minus that shift are the columns of the matrix.
    const auto o = forward(0, 0), ex = forward(1, 0), ey = forward(0, 1);
    O[0] = o[0];
    O[1] = o[1];
    L[0][0] = ex[0] - o[0];
    L[1][0] = ex[1] - o[1];
    L[0][1] = ey[0] - o[0];
    L[1][1] = ey[1] - o[1];
    const double det = L[0][0] * L[1][1] - L[0][1] * L[1][0];
    Inv[0][0] = L[1][1] / det;
    Inv[0][1] = -L[0][1] / det;
    Inv[1][0] = -L[1][0] / det;
    Inv[1][1] = L[0][0] / det;
  }
  // The input position (pixels) under the centre of output pixel (x, y).
  std::array<double, 2> Back(int x, int y) const {
    // Half a pixel leads from the corner of the output pixel to its centre, the point at which the
    // input is sampled.
    const double dx = x + 0.5 - O[0], dy = y + 0.5 - O[1];
    return {Inv[0][0] * dx + Inv[0][1] * dy, Inv[1][0] * dx + Inv[1][1] * dy};
  }
};

// Compares the interior of the drawn quad with bilinear samples, and what lies clearly outside with
// transparency; pixels within a pixel of the quad's edge may go either way.
void ExpectAffine(const TPicture& AIn, const std::vector<uint32_t>& AOut, const TAffineRef& R) {
  int inside = 0;
  for (int y = 0; y < R.Ht; ++y)
    for (int x = 0; x < R.Wt; ++x) {
      const auto p = R.Back(x, y);
      const double margin = 1.0;
      // The margin is measured in input pixels, because p is a position in the input. Between the
      // two tests lies a band two pixels wide that is not compared.
      const bool in = p[0] > margin && p[1] > margin && p[0] < AIn.W - margin && p[1] < AIn.H - margin;
      const bool out = p[0] < -margin || p[1] < -margin || p[0] > AIn.W + margin || p[1] > AIn.H + margin;
      const uint32_t got = AOut[size_t(y) * R.Wt + x];
      if (in) {
        ++inside;
        // Back counts from the picture's edge, where the first texel has its centre at 0.5,
        // whereas RefSample counts from texel centres; hence the half subtracted.
        ASSERT_TRUE(Near({got}, {RefPack(RefSample(AIn, p[0] - 0.5, p[1] - 0.5))}, 1)) << x << ", " << y;
      } else if (out) {
        ASSERT_EQ(got, 0u) << x << ", " << y;
      }
    }
  // Guards against a comparison that passes because hardly any pixel counted as inside: more than
  // a quarter of the input's pixel count must have been compared.
  EXPECT_GT(inside, AIn.W * AIn.H / 4);
}

}  // namespace

TEST(IKGeometry, CropCutsAndPadsWithTransparency) {
  const TPicture in = NoisePicture(200, 100);
  auto img = ImageOf(in);
  struct Case {
    TIKRect Rect;
  };
  // A cut from within, a frame of 10 pixels around the whole picture, and a corner where only 10 ×
  // 5 of the 30 × 30 pixels are covered by the input.
  for (const Case& c : {Case{{50, 25, 100, 50}}, Case{{-10, -10, 220, 120}}, Case{{190, 95, 30, 30}}}) {
    SCOPED_TRACE(Str(c.Rect));
    TIKCropFilter crop;
    crop.SetInputImage(img.get());
    crop.SetInputRect(c.Rect);
    int w, h;
    const auto out = Render(crop, &w, &h);
    EXPECT_TRUE(SameRect(crop.OutputImage()->Extent(), c.Rect));
    ASSERT_EQ(w, int(c.Rect.Width));
    ASSERT_EQ(h, int(c.Rect.Height));
    EXPECT_EQ(out, RefImage(w, h, [&](int x, int y) { return in.At(x + int(c.Rect.X), y + int(c.Rect.Y)); }));
  }
}

TEST(IKGeometry, CropSettersInvalidateOnlyForAChange) {
  auto img = NoiseImage(20, 20);
  TIKCropFilter crop;
  crop.SetInputImage(img.get());
  crop.SetInputRect({0, 0, 10, 10});
  Render(crop);
  TIKNullContext context;
  context.BeginDraw();
  // Brings the filter into the rendered state inside an open draw. The checks that follow mean
  // something only if it starts out rendered, which the ASSERT makes sure of.
  crop.OutputImage();
  ASSERT_TRUE(crop.Rendered());
  crop.SetInputRect({0.00001f, 0, 10, 10});  // within the tolerance
  EXPECT_TRUE(crop.Rendered());
  crop.SetInputImage(img.get());
  EXPECT_TRUE(crop.Rendered());
  // Compares with the setter above: setting by name throws the output away even though the
  // rectangle is the same within the tolerance.
  crop.SetValue(QStringLiteral("InputRect"), TIKRect{0, 0, 10, 10});  // by name: always
  EXPECT_FALSE(crop.Rendered());
  context.EndDraw();
}

TEST(IKGeometry, AffineTransformsAgainstTheirFormulas) {
  const TPicture in = NoisePicture(61, 37, 3);
  auto img = ImageOf(in);
  img->SetExtent({30, -12, 61, 37});  // an extent away from the origin
  struct Case {
    const char* Name;
    TIKMatrix T;
  };
  TIKMatrix shear = IdentityMatrix;
  shear.m21 = 0.4f;
  const Case cases[] = {
      {"identity", IdentityMatrix},
      {"rotation by 30 degrees", IKRotateMatrix(30)},
      {"scale and move", IKMultiplyMatrix(IKScaleMatrix(1.4f, 0.7f), IKTranslateMatrix(0.2f, -0.1f))},
      {"shear", shear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIKAffineTransformFilter f;
    f.SetInputImage(img.get());
    f.SetValue(QStringLiteral("InputTransform"), c.T);
    int w, h;
    const auto out = Render(f, &w, &h);
    const TAffineRef ref(img->Extent(), c.T);
    EXPECT_TRUE(SameRect(f.OutputImage()->Extent(), ref.Extent)) << Str(f.OutputImage()->Extent());
    // Both sizes have to match before the pixels are compared, because ExpectAffine indexes the
    // output with the width and height of the reference.
    ASSERT_EQ(w, ref.Wt);
    ASSERT_EQ(h, ref.Ht);
    ExpectAffine(in, out, ref);
    if (std::string(c.Name) == "identity") {
      EXPECT_EQ(out, in.P);
    }
  }
}

TEST(IKGeometry, RotationAndTheClampedTransform) {
  const TPicture in = NoisePicture(200, 100, 7);
  auto img = ImageOf(in);
  TIKRotationFilter rot;
  rot.SetInputImage(img.get());
  rot.SetValue(QStringLiteral("InputAngle"), 90.f);
  int w, h;
  auto out = Render(rot, &w, &h);
  // The rotation keeps the centre (100, 50): a picture 100 wide and 200 high around it starts at
  // (50, -50).
  EXPECT_TRUE(SameRect(rot.OutputImage()->Extent(), {50, -50, 100, 200}));
  ASSERT_EQ(w, 100);
  ASSERT_EQ(h, 200);
  // the input's top row runs up the output's left column
  EXPECT_TRUE(Near(out, RefImage(100, 200, [&](int x, int y) { return in.At(199 - y, x); }), 100, 1));

  TPicture square = NoisePicture(100, 100, 9);
  auto sq = ImageOf(square);
  rot.SetInputImage(sq.get());
  rot.SetValue(QStringLiteral("InputAngle"), 45.f);
  Render(rot, &w, &h);
  const TIKRect e = rot.OutputImage()->Extent();
  // The diagonal of the square, 100 × √2. The extent keeps the fraction and the texture has 141
  // pixels.
  EXPECT_NEAR(e.Width, 141.42, 0.01);
  EXPECT_NEAR(e.Height, 141.42, 0.01);
  EXPECT_EQ(w, 141);

  // the clamped transform keeps the input's extent whatever the matrix
  for (const TIKMatrix& m : {IKRotateMatrix(45), IKScaleMatrix(3, 0.5f), IdentityMatrix}) {
    TIKAffineClampFilter clamp;
    clamp.SetInputImage(img.get());
    clamp.SetValue(QStringLiteral("InputTransform"), m);
    clamp.SetValue(QStringLiteral("InputRect"), TIKRect{0, 0, 200, 100});
    Render(clamp, &w, &h);
    EXPECT_TRUE(SameRect(clamp.OutputImage()->Extent(), {0, 0, 200, 100}));
    EXPECT_EQ(w, 200);
  }
}

TEST(IKGeometry, EmptyInputsGiveAnEmptyOutput) {
  auto flat = TIKImage::CreateEmpty();
  auto thin = NoiseImage(4, 4);
  // Has pixels but an extent without width, so emptiness must be judged by the extent as well as
  // by a missing picture.
  thin->SetExtent({0, 0, 0, 4});
  std::vector<std::unique_ptr<TIKFilter>> filters;
  filters.push_back(std::make_unique<TIKCropFilter>());
  filters.push_back(std::make_unique<TIKAffineTransformFilter>());
  filters.push_back(std::make_unique<TIKAffineClampFilter>());
  filters.push_back(std::make_unique<TIKRotationFilter>());
  for (TIKImage* input : {flat.get(), thin.get()})
    for (auto& f : filters) {
      SCOPED_TRACE(f->metaObject()->className());
      f->SetValue(QStringLiteral("InputImage"), TIKValue(static_cast<QObject*>(input)));
      if (f->PropertyExists(QStringLiteral("InputAngle"))) f->SetValue(QStringLiteral("InputAngle"), 30.f);
      TIKImage* out = nullptr;
      // Bitmap is called within the guarded part so that an error while the pixels are produced is
      // caught as well, not just one while the output image is fetched.
      EXPECT_EQ(ErrorOf([&] { out = f->OutputImage(); out->Bitmap(); }), "(none)");
      EXPECT_EQ(out->Texture(), nullptr);
      EXPECT_TRUE(SameRect(out->Extent(), {0, 0, 0, 0}));
    }
}
