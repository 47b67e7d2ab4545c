// The effect graph and the built-in effects: creation, properties by index, bounds, chaining,
// exact results where the maths is exact, golden pictures where it is not, the vector paths
// against the scalar one, and effects on a worker thread's own context.

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "GoldenImage.h"
#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DEffectKernels.h"
#include "platform/d2d/D2DKernelWorkers.h"

namespace {

// Packs the channels as 0xAARRGGBB, the word layout of QImage's 32-bit ARGB formats. Nothing is
// masked, clamped or premultiplied here, so each argument must lie in 0..255, and for a
// premultiplied picture no colour may exceed a. Px(128, 128, 64, 0) gives 0x80804000.
uint32_t Px(int a, int r, int g, int b) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
// Alpha is the top byte of an unsigned word, so the shift alone isolates it; the three readers
// below need a mask to drop the bytes above theirs.
int A(uint32_t p) { return int(p >> 24); }
int R(uint32_t p) { return int((p >> 16) & 0xff); }
int G(uint32_t p) { return int((p >> 8) & 0xff); }
int B(uint32_t p) { return int(p & 0xff); }

// Gives a test a factory and a drawing context of its own, so that two fixtures can be used side
// by side on different threads. F must stay declared before C, because C's initialiser goes
// through F and members are initialised in order of declaration.
struct TFx {
  ID2D1Factory F = TD2DFactory::Create();
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();

  // A refused class id is recorded as a failure with its GUID in the message, but the function
  // still returns. A test that wants to stop there has to assert on the result itself.
  ID2D1Effect Make(const CLSID& AId) {
    ID2D1Effect e;
    EXPECT_EQ(C->CreateEffect(AId, &e), S_OK) << D2DGuidToString(AId).toStdString();
    return e;
  }
  // f is called row by row, from left to right, and its result is stored unchanged in a
  // premultiplied image, so it must return premultiplied values. The fixed order of calls matters
  // to Noise, whose generator hands out its numbers call by call.
  ID2D1Bitmap Bitmap(int w, int h, const std::function<uint32_t(int, int)>& f) const {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = f(x, y);
    return C->CreateBitmapFromImage(img);
  }
  // The pixels of an image over r (transparent where it has none).
  static TD2DPixels Pixels(const ID2D1Image& AImage, const D2D1_RECT_L& r) {
    // The crop makes the result cover exactly r, whatever region the realised image has.
    // Coordinates stay those of the image: from a crop that starts at x = -1000, a pixel is read
    // as At(-995, 6), not as At(5, 1).
    return D2DRealizeImage(AImage, r).Crop(r);
  }
  // copy() makes a deep copy, so the returned picture does not depend on the temporary pixels it
  // was made from.
  static QImage Picture(const ID2D1Image& AImage, const D2D1_RECT_L& r) { return Pixels(AImage, r).ToImage().copy(); }
  // Drawn with DrawImage onto a transparent target.
  QImage Draw(const ID2D1Image& AImage, int w, int h, D2D1_POINT_2F AOffset = {}) {
    D2D1_BITMAP_PROPERTIES1 p;
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    ID2D1Bitmap t = C->CreateBitmap({uint32_t(w), uint32_t(h)}, nullptr, 0, p);
    C->SetTarget(t);
    C->BeginDraw();
    // Starting from transparent means source-over leaves the image's own premultiplied values on
    // the target, so tests can compare drawn pixels directly with computed ones.
    C->Clear({0, 0, 0, 0});
    // The offset says where the image's origin (0, 0) lands, not the corner of its bounds. A blur
    // whose bounds begin at -6, drawn at offset 8, therefore begins at 2 on the target.
    C->DrawImage(AImage, &AOffset);
    EXPECT_EQ(C->EndDraw(), S_OK);
    C->SetTarget(nullptr);
    return t->Image().copy();
  }
};

// Picture with shapes of several colours and coverages, for the golden comparisons.
ID2D1Bitmap TestPattern(const TFx& fx, int w, int h) {
  // The first condition that holds wins. At 64 x 48 this gives an opaque square over 6..21, a
  // translucent disc of radius 10 around (48, 24), and a line one pixel thick on row 40 from x = 5
  // to 59. Hard corners, partial coverage and a thin feature are thus all in one picture.
  return fx.Bitmap(w, h, [&](int x, int y) -> uint32_t {
    if (x >= 6 && x < 22 && y >= 6 && y < 22) return Px(255, 220, 40, 30);
    const int dx = x - 3 * w / 4, dy = y - h / 2;
    if (dx * dx + dy * dy < 100) return Px(160, 20, 60, 160);
    if (y == h - 8 && x > 4 && x < w - 4) return Px(255, 30, 200, 60);
    return 0;
  });
}

// A colour above its alpha has no straight colour behind it and could overflow when blended. For
// the premultiplied 32-bit format pixel() returns the stored word as it is, so the raw values are
// what is tested. Equality is allowed, as in opaque white.
bool PremultipliedEverywhere(const QImage& AImage) {
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const uint32_t p = AImage.pixel(x, y);
      if (R(p) > A(p) || G(p) > A(p) || B(p) > A(p)) return false;
    }
  return true;
}

// Turns a value into its bytes so that properties of different types can sit in one table and be
// compared alike. The comparison is bitwise, so T must be plain data without padding, and 0 and -0
// would count as different.
template <class T>
std::vector<uint8_t> Raw(const T& v) {
  std::vector<uint8_t> b(sizeof(T));
  std::memcpy(b.data(), static_cast<const void*>(&v), sizeof(T));
  return b;
}

// The buffer takes its size from the effect, and the type is passed as unknown, so this reads a
// property without the caller knowing what it holds. The type is checked separately through
// GetType.
std::vector<uint8_t> ValueOf(const ID2D1Effect& e, uint32_t i) {
  std::vector<uint8_t> b(e->GetValueSize(i));
  EXPECT_EQ(e->GetValue(i, D2D1_PROPERTY_TYPE_UNKNOWN, b.data(), uint32_t(b.size())), S_OK);
  return b;
}

}  // namespace

// ----- the graph -------------------------------------------------------------------------------------

TEST(EffectGraph, BuiltInEffectsStartWithTheirDefaults) {
  TFx fx;
  using V2 = D2D1_VECTOR_2F;
  using V3 = D2D1_VECTOR_3F;
  using V4 = D2D1_VECTOR_4F;
  // Props is in index order: the position in the vector is the property's index. The Gaussian
  // blur's {F(3), E(1), E(0)} thus puts the deviation 3 at index 0 and the soft border mode at
  // index 2.
  struct TCase {
    const char* Name;
    CLSID Id;
    uint32_t Inputs;
    std::vector<std::pair<D2D1_PROPERTY_TYPE, std::vector<uint8_t>>> Props;
  };
  const auto F = [](float v) { return std::make_pair(D2D1_PROPERTY_TYPE_FLOAT, Raw(v)); };
  const auto E = [](uint32_t v) { return std::make_pair(D2D1_PROPERTY_TYPE_ENUM, Raw(v)); };
  const TCase cases[] = {
      {"gaussian blur", CLSID_D2D1GaussianBlur, 1, {F(3), E(1), E(0)}},
      {"directional blur", CLSID_D2D1DirectionalBlur, 1, {F(3), F(0), E(1), E(0)}},
      {"shadow", CLSID_D2D1Shadow, 1, {F(3), {D2D1_PROPERTY_TYPE_VECTOR4, Raw(V4{0, 0, 0, 1})}, E(1)}},
      {"2d affine",
       CLSID_D2D12DAffineTransform,
       1,
       {E(1), E(0), {D2D1_PROPERTY_TYPE_MATRIX_3X2, Raw(D2D1_MATRIX_3X2_F{})}, F(1)}},
      {"3d", CLSID_D2D13DTransform, 1, {E(1), E(0), {D2D1_PROPERTY_TYPE_MATRIX_4X4, Raw(D2D1_MATRIX_4X4_F{})}}},
      {"3d perspective",
       CLSID_D2D13DPerspectiveTransform,
       1,
       {E(1),
        E(0),
        F(1000),
        {D2D1_PROPERTY_TYPE_VECTOR2, Raw(V2{})},
        {D2D1_PROPERTY_TYPE_VECTOR3, Raw(V3{})},
        {D2D1_PROPERTY_TYPE_VECTOR3, Raw(V3{})},
        {D2D1_PROPERTY_TYPE_VECTOR3, Raw(V3{})},
        {D2D1_PROPERTY_TYPE_VECTOR3, Raw(V3{})}}},
      {"composite", CLSID_D2D1Composite, 2, {E(0)}},
      {"scale",
       CLSID_D2D1Scale,
       1,
       {{D2D1_PROPERTY_TYPE_VECTOR2, Raw(V2{1, 1})}, {D2D1_PROPERTY_TYPE_VECTOR2, Raw(V2{})}, E(1), E(0), F(0)}},
      {"saturation", CLSID_D2D1Saturation, 1, {F(0.5f)}},
      {"flood", CLSID_D2D1Flood, 0, {{D2D1_PROPERTY_TYPE_VECTOR4, Raw(V4{0, 0, 0, 1})}}},
      {"turbulence",
       CLSID_D2D1Turbulence,
       0,
       {{D2D1_PROPERTY_TYPE_VECTOR2, Raw(V2{})},
        {D2D1_PROPERTY_TYPE_VECTOR2, Raw(V2{})},
        {D2D1_PROPERTY_TYPE_VECTOR2, Raw(V2{0.01f, 0.01f})},
        {D2D1_PROPERTY_TYPE_UINT32, Raw(uint32_t(1))},
        {D2D1_PROPERTY_TYPE_INT32, Raw(int32_t(0))},
        E(0),
        {D2D1_PROPERTY_TYPE_BOOL, Raw(int32_t(0))}}},
      {"displacement map", CLSID_D2D1DisplacementMap, 2, {F(0), E(3), E(3)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ID2D1Effect e = fx.Make(c.Id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClassId(), c.Id);
    EXPECT_EQ(e->GetInputCount(), c.Inputs);
    // This has to stop the test on a mismatch, because the loop below uses one index for both the
    // table and the effect.
    ASSERT_EQ(e->GetPropertyCount(), c.Props.size());
    for (uint32_t i = 0; i < c.Props.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(e->GetType(i), c.Props[i].first);
      // Comparing the vectors also checks the size the effect reports, since vectors of different
      // lengths are unequal.
      EXPECT_EQ(ValueOf(e, i), c.Props[i].second);
    }
  }
  ID2D1Effect none;
  // An id nobody registered must give this particular error and leave the caller's pointer empty.
  EXPECT_EQ(fx.C->CreateEffect(D2DGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}"), &none),
            D2DERR_EFFECT_IS_NOT_REGISTERED);
  EXPECT_FALSE(none);
}

TEST(EffectGraph, PropertiesAreSetAndReadByIndexAndBadValuesAreRefused) {
  TFx fx;
  ID2D1Effect blur = fx.Make(CLSID_D2D1GaussianBlur);
  EXPECT_EQ(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 7.5f), S_OK);
  // Set through the named constant and read back by number, which pins the constant to its index.
  // 7.5 is exact in binary, so equality is fair.
  EXPECT_EQ(blur->GetValue<float>(0), 7.5f);
  EXPECT_EQ(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD), S_OK);
  EXPECT_EQ(blur->GetValue<uint32_t>(2), 1u);
  // a read with the wrong size leaves the buffer alone
  uint8_t buf[8];
  std::memset(buf, 0xAB, sizeof buf);
  EXPECT_NE(blur->GetValue(0, D2D1_PROPERTY_TYPE_FLOAT, buf, 8), S_OK);
  for (uint8_t b : buf) EXPECT_EQ(b, 0xAB);
  // wrong type, wrong index, values that are not finite, enumerations out of range
  EXPECT_NE(blur->SetValue(0, D2D1_VECTOR_2F{1, 2}), S_OK);
  // The blur has the indices 0 to 2, so 9 lies past the end, and this case must be told apart from
  // a bad value by its own error code.
  EXPECT_EQ(blur->SetValue(9, 1.f), D2DERR_INVALID_PROPERTY);
  EXPECT_NE(blur->SetValue(0, NAN), S_OK);
  EXPECT_NE(blur->SetValue(0, INFINITY), S_OK);
  EXPECT_NE(blur->SetValue(2, 7), S_OK);
  // The refused calls above must not have written anything: the deviation and the hard border mode
  // set at the start are still there.
  EXPECT_EQ(blur->GetValue<float>(0), 7.5f);
  EXPECT_EQ(blur->GetValue<uint32_t>(2), 1u);
  // names
  EXPECT_EQ(blur->GetPropertyName(0), QStringLiteral("StandardDeviation"));
  EXPECT_EQ(blur->GetPropertyIndex(QStringLiteral("BorderMode")), 2u);
  ID2D1Effect persp = fx.Make(CLSID_D2D13DPerspectiveTransform);
  D2D1_MATRIX_4X4_F bad;
  // One element that is not a number is enough for the whole matrix to be refused.
  bad.m[1][2] = NAN;
  ID2D1Effect t3 = fx.Make(CLSID_D2D13DTransform);
  EXPECT_NE(t3->SetValue(D2D1_3DTRANSFORM_PROP_TRANSFORM_MATRIX, bad), S_OK);
  EXPECT_EQ(persp->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, D2D1_VECTOR_3F{10, 20, 30}), S_OK);
  // Rotation is the last of the eight properties, hence index 7. A vector is stored and returned
  // as a whole.
  EXPECT_EQ(persp->GetValue<D2D1_VECTOR_3F>(7), (D2D1_VECTOR_3F{10, 20, 30}));
  EXPECT_NE(persp->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_DEPTH, NAN), S_OK);
  // The depth was not set successfully before, so after the refusal its default must still be
  // readable.
  EXPECT_EQ(persp->GetValue<float>(2), 1000.f);
}

TEST(EffectGraph, AnEffectWithoutItsInputHasNothingToShow) {
  TFx fx;
  ID2D1Effect blur = fx.Make(CLSID_D2D1GaussianBlur);
  ID2D1Image out = blur->GetOutput();
  const D2D1_RECT_F b = out->GetImageLocalBounds();
  // Written as "not wider than nothing" so that a zero-width rectangle and an inverted one both
  // count as empty.
  EXPECT_FALSE(b.right > b.left);
  // Drawing an empty output is no error: Draw expects S_OK, and the cleared target must stay
  // untouched.
  const QImage drawn = fx.Draw(out, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(drawn.pixel(x, y), 0u);
  // an empty bitmap as input gives nothing either
  blur->SetInput(0, fx.C->CreateBitmap({0, 0}, nullptr, 0, {}));
  const D2D1_RECT_F e = blur->GetOutput()->GetImageLocalBounds();
  EXPECT_FALSE(e.right > e.left);
}

TEST(EffectGraph, ChainedEffectsKeepTheOutputOriginAcrossNegativeCoordinates) {
  TFx fx;
  ID2D1Bitmap dot = fx.Bitmap(10, 10, [](int x, int y) { return x == 5 && y == 5 ? Px(255, 255, 255, 255) : 0u; });
  ID2D1Effect blur = fx.Make(CLSID_D2D1GaussianBlur);
  blur->SetInput(0, dot);
  blur->SetValue(0, 2.f);
  // The bounds grow from the bitmap's edges, not from the one visible dot: three deviations of 2
  // make 6, so 0..10 becomes -6..16.
  EXPECT_EQ(blur->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-6, -6, 16, 16}));
  ID2D1Effect move = fx.Make(CLSID_D2D12DAffineTransform);
  move->SetInputEffect(0, blur);
  move->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F::Translation(-9, 4));
  // The blurred bounds moved by (-9, 4): -6 - 9 = -15, -6 + 4 = -2, 16 - 9 = 7 and 16 + 4 = 20.
  EXPECT_EQ(move->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-15, -2, 7, 20}));
  const TD2DPixels blurred = TFx::Pixels(blur->GetOutput(), {-6, -6, 16, 16});
  const TD2DPixels moved = TFx::Pixels(move->GetOutput(), {-15, -2, 7, 20});
  // A move by whole pixels puts pixel centres on pixel centres, so the filter has nothing to mix
  // and the values must be equal, not merely close. The assertion stops at the first difference
  // instead of reporting up to 484 of them.
  for (int y = -6; y < 16; ++y)
    for (int x = -6; x < 16; ++x) ASSERT_EQ(moved.At(x - 9, y + 4), blurred.At(x, y)) << x << "," << y;
  // drawn 20 to the right and 10 down, the dot lands at (5 - 9 + 20, 5 + 4 + 10)
  const QImage drawn = fx.Draw(move->GetOutput(), 40, 40, {20, 10});
  EXPECT_EQ(drawn.pixel(16, 19), blurred.At(5, 5));
  // Without this the comparison above would also hold if both pictures were blank.
  EXPECT_GT(A(blurred.At(5, 5)), 0);
}

TEST(EffectGraph, AnEffectFedWithItsOwnOutputDrawsNothing) {
  TFx fx;
  ID2D1Effect a = fx.Make(CLSID_D2D1GaussianBlur);
  ID2D1Effect b = fx.Make(CLSID_D2D1Saturation);
  b->SetInputEffect(0, a);
  a->SetInputEffect(0, b);
  // Following the inputs of a cycle would not end by itself. The evaluation has to notice it and
  // yield transparent pixels, from whichever of the two effects it is entered.
  EXPECT_TRUE(TFx::Pixels(a->GetOutput(), {0, 0, 4, 4}).At(1, 1) == 0u);
  fx.Draw(b->GetOutput(), 4, 4);
  a->SetInput(0, nullptr);  // breaks the cycle so that both can go
}

// ----- flood, composite, saturation ---------------------------------------------------------------

TEST(Flood, FillsEverythingWithThePremultipliedColour) {
  TFx fx;
  ID2D1Effect flood = fx.Make(CLSID_D2D1Flood);
  flood->SetValue(D2D1_FLOOD_PROP_COLOR, D2D1_VECTOR_4F{1, 0.5f, 0, 0.5f});
  const D2D1_RECT_F b = flood->GetOutput()->GetImageLocalBounds();
  // A flood has no edges, so its bounds are infinite. Whoever realises it must bring a finite
  // rectangle, as the next line does with one far to the left of the origin.
  EXPECT_TRUE(std::isinf(b.left) && std::isinf(b.right));
  const TD2DPixels p = TFx::Pixels(flood->GetOutput(), {-1000, 5, -990, 7});
  // 255 × 0.5 = 127.5 → 128, 255 × 0.5 × 0.5 = 63.75 → 64
  EXPECT_EQ(p.At(-995, 6), Px(128, 128, 64, 0));
  // Here the target supplies the limit: drawing has to cut the infinite image down to 5 x 5 pixels
  // before computing it.
  const QImage drawn = fx.Draw(flood->GetOutput(), 5, 5);
  EXPECT_EQ(drawn.pixel(4, 4), Px(128, 128, 64, 0));
  flood->SetValue(D2D1_FLOOD_PROP_COLOR, D2D1_VECTOR_4F{2, -1, 0.2f, 1});
  // Channels are clamped to 0..1 before they become bytes: 2 counts as 1 and gives 255, -1 gives
  // 0, and 0.2 x 255 is 51.
  EXPECT_EQ(TFx::Pixels(flood->GetOutput(), {0, 0, 1, 1}).At(0, 0), Px(255, 255, 0, 51));
}

TEST(Composite, PorterDuffModesOnKnownPixels) {
  TFx fx;
  const uint32_t d = Px(200, 100, 50, 20), s = Px(100, 80, 10, 60);
  ID2D1Bitmap dst = fx.Bitmap(4, 4, [&](int, int) { return d; });
  ID2D1Bitmap src = fx.Bitmap(2, 2, [&](int, int) { return s; });
  // the definitions in real numbers, rounded
  auto mix = [&](double fs, double fd) {
    // One channel of the general formula, source x fs + destination x fd, rounded half up. The cap
    // is needed for PLUS, where the alphas 100 + 200 would make 300. For source-over, alpha is 100
    // + 200 x 155 / 255 = 221.6, so 222.
    auto ch = [&](int S, int D) { return int(std::min(255.0, std::floor(S * fs + D * fd + 0.5))); };
    return Px(ch(A(s), A(d)), ch(R(s), R(d)), ch(G(s), G(d)), ch(B(s), B(d)));
  };
  const double as = A(s) / 255.0, ad = A(d) / 255.0;
  // The 2 x 2 source lies on the corner of the 4 x 4 destination, so (1, 1) is covered by both and
  // (3, 3) by the destination alone. The two copy modes differ just there: SOURCE_COPY clears what
  // the source does not cover, while the bounded one leaves it.
  struct {
    D2D1_COMPOSITE_MODE Mode;
    uint32_t Both, DestOnly, SourceOnly;
    D2D1_RECT_F Bounds;
  } cases[] = {
      {D2D1_COMPOSITE_MODE_SOURCE_OVER, mix(1, 1 - as), d, s, {0, 0, 4, 4}},
      {D2D1_COMPOSITE_MODE_DESTINATION_OVER, mix(1 - ad, 1), d, s, {0, 0, 4, 4}},
      {D2D1_COMPOSITE_MODE_SOURCE_IN, mix(ad, 0), 0, 0, {0, 0, 2, 2}},
      {D2D1_COMPOSITE_MODE_DESTINATION_IN, mix(0, as), 0, 0, {0, 0, 2, 2}},
      {D2D1_COMPOSITE_MODE_DESTINATION_OUT, mix(0, 1 - as), d, 0, {0, 0, 4, 4}},
      {D2D1_COMPOSITE_MODE_SOURCE_ATOP, mix(ad, 1 - as), d, 0, {0, 0, 4, 4}},
      {D2D1_COMPOSITE_MODE_XOR, mix(1 - ad, 1 - as), d, s, {0, 0, 4, 4}},
      {D2D1_COMPOSITE_MODE_PLUS, mix(1, 1), d, s, {0, 0, 4, 4}},
      {D2D1_COMPOSITE_MODE_SOURCE_COPY, s, 0, s, {0, 0, 4, 4}},
      {D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY, s, d, s, {0, 0, 4, 4}},
  };
  ID2D1Effect c = fx.Make(CLSID_D2D1Composite);
  // Input 0 is the destination and input 1 the source laid on it; swapping them would swap the
  // roles in each mode.
  c->SetInput(0, dst);
  c->SetInput(1, src);
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.Mode));
    ASSERT_EQ(c->SetValue(D2D1_COMPOSITE_PROP_MODE, int32_t(k.Mode)), S_OK);
    EXPECT_EQ(c->GetOutput()->GetImageLocalBounds(), k.Bounds);
    const TD2DPixels p = TFx::Pixels(c->GetOutput(), {0, 0, 4, 4});
    EXPECT_EQ(p.At(1, 1), k.Both);
    // For SOURCE_IN and DESTINATION_IN the output ends at x = 2, so (3, 3) lies outside it and
    // must read as transparent.
    EXPECT_EQ(p.At(3, 3), k.Bounds.right > 2 ? k.DestOnly : 0u);
  }
  // more inputs: each laid over what the earlier ones made
  ASSERT_EQ(c->SetValue(D2D1_COMPOSITE_PROP_MODE, int32_t(D2D1_COMPOSITE_MODE_SOURCE_OVER)), S_OK);
  // The third slot has to exist before an input can be put in it, so a refusal ends the test here.
  ASSERT_EQ(c->SetInputCount(3), S_OK);
  c->SetInput(2, fx.Bitmap(1, 1, [](int, int) { return Px(255, 1, 2, 3); }));
  EXPECT_EQ(TFx::Pixels(c->GetOutput(), {0, 0, 1, 1}).At(0, 0), Px(255, 1, 2, 3));
  // The third input is a single pixel at (0, 0). At (1, 1) it adds nothing, and the result of the
  // first two inputs must come through unchanged.
  EXPECT_EQ(TFx::Pixels(c->GetOutput(), {1, 1, 2, 2}).At(1, 1), mix(1, 1 - as));
  // The composite accepts a changed number of inputs; the blur is fixed at one and must refuse.
  EXPECT_NE(fx.Make(CLSID_D2D1GaussianBlur)->SetInputCount(2), S_OK);
}

TEST(Saturation, TurnsKnownColoursGreyByTheirLuminance) {
  TFx fx;
  // At 0 the grey is about 0.21 R + 0.72 G + 0.07 B, so pure red gives 54. The sum is linear and
  // works on premultiplied values too: red at alpha 128 gives 27. At 0.5 the result lies halfway
  // between grey and colour: (54 + 255) / 2 rounds to 155, and the empty channels get 27.
  struct {
    float Saturation;
    uint32_t In, Out;
  } cases[] = {
      {0, Px(255, 255, 0, 0), Px(255, 54, 54, 54)},    {0, Px(255, 0, 255, 0), Px(255, 182, 182, 182)},
      {0, Px(255, 0, 0, 255), Px(255, 18, 18, 18)},    {0, Px(255, 255, 255, 255), Px(255, 255, 255, 255)},
      {0, Px(128, 128, 0, 0), Px(128, 27, 27, 27)},    {1, Px(255, 12, 200, 99), Px(255, 12, 200, 99)},
      {1, Px(90, 12, 80, 89), Px(90, 12, 80, 89)},     {0.5f, Px(255, 255, 0, 0), Px(255, 155, 27, 27)},
      {7, Px(255, 12, 200, 99), Px(255, 12, 200, 99)},  // beyond 1 counts as 1
  };
  ID2D1Effect sat = fx.Make(CLSID_D2D1Saturation);
  for (const auto& c : cases) {
    sat->SetInput(0, fx.Bitmap(1, 1, [&](int, int) { return c.In; }));
    sat->SetValue(0, c.Saturation);
    EXPECT_EQ(TFx::Pixels(sat->GetOutput(), {0, 0, 1, 1}).At(0, 0), c.Out) << c.Saturation << " " << std::hex << c.In;
  }
}

// ----- transforms ------------------------------------------------------------------------------------

TEST(Transform, AffineMapsKnownPixels) {
  TFx fx;
  // every pixel its own colour
  ID2D1Bitmap pic = fx.Bitmap(4, 3, [](int x, int y) { return Px(255, 10 + x, 20 + y, 30); });
  ID2D1Effect a = fx.Make(CLSID_D2D12DAffineTransform);
  a->SetInput(0, pic);
  // Nearest neighbour copies a source pixel without mixing, so the colours that encode x and y
  // come out intact and show where each pixel came from.
  a->SetValue(D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE,
              int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_NEAREST_NEIGHBOR));
  // a quarter turn: (x, y) → (−y, x), so pixel (x, y) lands on (−y − 1, x)
  a->SetValue(2, D2D1_MATRIX_3X2_F::Rotation(90));
  // The turn takes the corner (4, 3) to (-3, 4), so the 4 x 3 picture becomes 3 wide and 4 high,
  // to the left of the origin.
  EXPECT_EQ(a->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-3, 0, 0, 4}));
  TD2DPixels p = TFx::Pixels(a->GetOutput(), {-3, 0, 0, 4});
  // The mapping goes by pixel centres: the centre of (3, 2) is (3.5, 2.5), which turns to (-2.5,
  // 3.5) and lies in pixel (-3, 3). Mapping corners instead would be off by one in x.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.At(-y - 1, x), Px(255, 10 + x, 20 + y, 30)) << x << "," << y;
  // twice the size: each pixel becomes a 2 × 2 block
  a->SetValue(2, D2D1_MATRIX_3X2_F::Scale(2, 2));
  p = TFx::Pixels(a->GetOutput(), {0, 0, 8, 6});
  // Going back from the target, the centre (5.5, 3.5) comes from (2.75, 1.75), which is pixel (2,
  // 1), as 5 / 2 and 3 / 2 give in whole numbers.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, y), Px(255, 10 + x / 2, 20 + y / 2, 30));
  // half a pixel to the right with linear filtering: each pixel the mean of two neighbours
  a->SetValue(D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_LINEAR));
  ID2D1Bitmap two = fx.Bitmap(2, 1, [](int x, int) { return x == 0 ? Px(255, 100, 0, 0) : Px(255, 200, 0, 0); });
  a->SetInput(0, two);
  a->SetValue(2, D2D1_MATRIX_3X2_F::Translation(0.5f, 0));
  // The moved picture spans 0.5 to 2.5, and the bounds are rounded outwards to whole pixels.
  EXPECT_EQ(a->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{0, 0, 3, 1}));
  p = TFx::Pixels(a->GetOutput(), {0, 0, 3, 1});
  // The centre of this pixel comes from x = 0, midway between the transparent outside and the
  // first pixel: half of 255 rounds to 128, and half of 100 is 50.
  EXPECT_EQ(p.At(0, 0), Px(128, 50, 0, 0));
  EXPECT_EQ(p.At(1, 0), Px(255, 150, 0, 0));
  EXPECT_EQ(p.At(2, 0), Px(128, 100, 0, 0));
  // hard edges: the same place, but the edge pixels are not faded
  a->SetValue(D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_HARD));
  EXPECT_EQ(a->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{0, 0, 3, 1}));
  p = TFx::Pixels(a->GetOutput(), {0, 0, 3, 1});
  // With a hard border a sample outside the picture takes the nearest edge pixel instead of
  // transparency, so there is nothing to fade towards.
  EXPECT_EQ(p.At(0, 0), Px(255, 100, 0, 0));
  EXPECT_EQ(p.At(1, 0), Px(255, 150, 0, 0));
  EXPECT_EQ(p.At(2, 0), Px(255, 200, 0, 0));
  a->SetValue(D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_SOFT));
  // a singular matrix shows nothing
  a->SetValue(2, D2D1_MATRIX_3X2_F::Scale(0, 1));
  // Scaling x by 0 has no inverse, so no source point can be worked out for a target pixel; the
  // output must be empty rather than an error.
  const D2D1_RECT_F e = a->GetOutput()->GetImageLocalBounds();
  EXPECT_FALSE(e.right > e.left);
  EXPECT_EQ(fx.Draw(a->GetOutput(), 4, 4).pixel(0, 0), 0u);
}

TEST(Transform, ScaleAndThreeDTransformMapKnownPixels) {
  TFx fx;
  ID2D1Bitmap pic = fx.Bitmap(10, 10, [](int x, int y) { return Px(255, x * 20, y * 20, 7); });
  ID2D1Effect s = fx.Make(CLSID_D2D1Scale);
  s->SetInput(0, pic);
  s->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{2, 2});
  s->SetValue(D2D1_SCALE_PROP_CENTER_POINT, D2D1_VECTOR_2F{5, 5});
  s->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_NEAREST_NEIGHBOR));
  // Each edge moves away from the centre point: 5 + (0 - 5) x 2 = -5 and 5 + (10 - 5) x 2 = 15.
  EXPECT_EQ(s->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-5, -5, 15, 15}));
  const TD2DPixels sp = TFx::Pixels(s->GetOutput(), {-5, -5, 15, 15});
  EXPECT_EQ(sp.At(-5, -5), Px(255, 0, 0, 7));
  EXPECT_EQ(sp.At(5, 6), Px(255, 100, 100, 7));  // (5.5, 6.5) comes from (5.25, 5.75): pixel (5, 5)
  EXPECT_EQ(sp.At(14, 14), Px(255, 180, 180, 7));
  // the flips of the image models: x → W − x through a turn about y with a translation
  D2D1_MATRIX_4X4_F flip = D2D1_MATRIX_4X4_F::RotationY(-180);
  // The half turn sends x to -x and keeps y; the last row of the matrix holds the translation, so
  // adding 10 there brings the picture back to 0..10.
  flip.m[3][0] = 10;
  ID2D1Effect t = fx.Make(CLSID_D2D13DTransform);
  t->SetInput(0, pic);
  t->SetValue(D2D1_3DTRANSFORM_PROP_TRANSFORM_MATRIX, flip);
  t->SetValue(D2D1_3DTRANSFORM_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
  // A half turn worked out in floating point leaves tiny errors in sine and cosine. They must
  // neither push the outward rounding to an extra pixel here nor keep the cubic filter below from
  // hitting the centres exactly.
  EXPECT_EQ(t->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{0, 0, 10, 10}));
  const TD2DPixels tp = TFx::Pixels(t->GetOutput(), {0, 0, 10, 10});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(tp.At(x, y), Px(255, (9 - x) * 20, y * 20, 7)) << x << "," << y;
}

TEST(Transform, PerspectiveProjectsKnownPointsAndCutsWhatIsBehindTheViewer) {
  TFx fx;
  const int W = 200, H = 100;
  // one marked pixel on a faint card
  const int mx = 150, my = 30;
  // The card has no red, so the marked pixel can be found by its red channel even after it has
  // been filtered into its neighbours.
  ID2D1Bitmap card =
      fx.Bitmap(W, H, [&](int x, int y) { return x == mx && y == my ? Px(255, 255, 0, 0) : Px(40, 0, 0, 40); });
  ID2D1Effect p = fx.Make(CLSID_D2D13DPerspectiveTransform);
  p->SetInput(0, card);
  const float depth = 500, angle = 40;
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_DEPTH, depth);
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_PERSPECTIVE_ORIGIN, D2D1_VECTOR_2F{W / 2.f, H / 2.f});
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION_ORIGIN, D2D1_VECTOR_3F{W / 2.f, H / 2.f, 0});
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, D2D1_VECTOR_3F{0, angle, 0});
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_GLOBAL_OFFSET, D2D1_VECTOR_3F{7, -3, 0});
  // where the marked pixel's centre goes, worked out in three dimensions: turned about the
  // vertical axis through the centre, moved, and seen from depth in front of the centre
  const double a = angle * M_PI / 180, x0 = mx + 0.5 - W / 2.0, y0 = my + 0.5 - H / 2.0;
  const double x1 = x0 * std::cos(a) + 7, z1 = -x0 * std::sin(a), y1 = y0 - 3;
  // Points turned away have a negative z and shrink. The mark has x0 = 50.5 and z1 = -32.5, so k
  // is 500 / 532.5 = 0.939 and it is expected near (142.9, 28.9).
  const double k = depth / (depth - z1);
  const double ex = W / 2.0 + x1 * k, ey = H / 2.0 + y1 * k;
  const D2D1_RECT_L box = D2DOuterRect(p->GetOutput()->GetImageLocalBounds());
  const TD2DPixels out = TFx::Pixels(p->GetOutput(), box);
  double sx = 0, sy = 0, sw = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      // The position is the mean of the pixel centres weighted by red, which finds the mark to a
      // fraction of a pixel however the filter spreads it. Taking off 10 ignores faint traces.
      const double w = std::max(0, R(out.At(x, y)) - 10);
      sx += w * (x + 0.5), sy += w * (y + 0.5), sw += w;
    }
  // Stops the test before a division by zero if the mark does not show at all.
  ASSERT_GT(sw, 0);
  EXPECT_NEAR(sx / sw, ex, 0.35);
  EXPECT_NEAR(sy / sw, ey, 0.35);
  // turned this way the right half moves away from the viewer: the left edge is the taller
  auto height = [&](int x) {
    // The card's alpha is 40, so counting pixels above 20 ignores those that an edge covers less
    // than half.
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y) n += A(out.At(x, y)) > 20;
    return n;
  };
  // The edges lie 100 from the axis, which makes them about 115 and 89 pixels high, well over the
  // 10 asked for. The columns are taken a little inside the bounds, where soft edges do not
  // disturb the count.
  EXPECT_GT(height(box.left + 2), height(box.right - 3) + 10);
  // Nearly edge-on and close: the left half lies behind the viewer. Only the front is drawn.
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_DEPTH, 60.f);
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, D2D1_VECTOR_3F{0, -89, 0});
  const D2D1_RECT_F b = p->GetOutput()->GetImageLocalBounds();
  // Turned by 89 degrees, the card reaches a z of almost 100, past the viewer at 60. There depth /
  // (depth - z) grows without limit and then changes sign, so bounds taken from the projected
  // corners alone would be meaningless.
  EXPECT_TRUE(std::isfinite(b.left) && std::isfinite(b.right) && b.right > b.left);
  const QImage drawn = fx.Draw(p->GetOutput(), 300, 200);
  EXPECT_TRUE(PremultipliedEverywhere(drawn));
  // an edge-on card shows nothing
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_DEPTH, 1000.f);
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, D2D1_VECTOR_3F{0, 90, 0});
  // Rounding outwards may still leave a column or two, since the cosine of 90 degrees is not
  // exactly zero in floating point.
  const D2D1_RECT_L edge = D2DOuterRect(p->GetOutput()->GetImageLocalBounds());
  EXPECT_LE(edge.right - edge.left, 2);
}

TEST(Transform, PerspectiveGolden) {
  TFx fx;
  ID2D1Effect p = fx.Make(CLSID_D2D13DPerspectiveTransform);
  p->SetInput(0, TestPattern(fx, 64, 48));
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_DEPTH, 150.f);
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_PERSPECTIVE_ORIGIN, D2D1_VECTOR_2F{32, 24});
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION_ORIGIN, D2D1_VECTOR_3F{32, 24, 0});
  // Turning about all three axes at once makes the picture depend on the order in which the turns
  // are applied, so the golden picture pins that order as well.
  p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, D2D1_VECTOR_3F{25, -35, 10});
  const QImage img = fx.Draw(p->GetOutput(), 80, 64, {8, 8});
  EXPECT_TRUE(PremultipliedEverywhere(img));
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("effect-perspective"), 2, 0));
}

// ----- blurs and shadow -----------------------------------------------------------------------------

TEST(GaussianBlur, BoundsGrowByThreeDeviationsUnlessTheBorderIsHard) {
  TFx fx;
  ID2D1Bitmap square = fx.Bitmap(10, 10, [](int, int) { return Px(255, 40, 80, 120); });
  ID2D1Effect blur = fx.Make(CLSID_D2D1GaussianBlur);
  blur->SetInput(0, square);
  // The growth is three deviations rounded up: 2.5 gives 7.5, hence 8. The last row shows the
  // deviation capped at 250, hence 750 on each side.
  struct {
    float Deviation;
    D2D1_BORDER_MODE Mode;
    D2D1_RECT_F Bounds;
  } cases[] = {
      {2, D2D1_BORDER_MODE_SOFT, {-6, -6, 16, 16}},
      {2.5f, D2D1_BORDER_MODE_SOFT, {-8, -8, 18, 18}},
      {0, D2D1_BORDER_MODE_SOFT, {0, 0, 10, 10}},
      {2, D2D1_BORDER_MODE_HARD, {0, 0, 10, 10}},
      {1e6f, D2D1_BORDER_MODE_SOFT, {-750, -750, 760, 760}},  // at most 250
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Deviation);
    blur->SetValue(0, c.Deviation);
    blur->SetValue(2, int32_t(c.Mode));
    EXPECT_EQ(blur->GetOutput()->GetImageLocalBounds(), c.Bounds);
  }
  // deviation 0: the input itself; hard edges: a uniform picture stays exactly as it was
  for (float dev : {0.f, 3.f}) {
    blur->SetValue(0, dev);
    blur->SetValue(2, int32_t(dev == 0 ? D2D1_BORDER_MODE_SOFT : D2D1_BORDER_MODE_HARD));
    // With a hard border each sample of this uniform picture is the same colour, so the blur's
    // weights must add up to exactly one; rounding may not shift a channel by even one level.
    const TD2DPixels p = TFx::Pixels(blur->GetOutput(), {0, 0, 10, 10});
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(p.At(x, y), Px(255, 40, 80, 120)) << x << "," << y;
  }
  // one pixel grows by three deviations and keeps most of its coverage in the middle
  blur->SetInput(0, fx.Bitmap(1, 1, [](int, int) { return Px(255, 255, 255, 255); }));
  blur->SetValue(0, 1.f);
  blur->SetValue(2, int32_t(D2D1_BORDER_MODE_SOFT));
  EXPECT_EQ(blur->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-3, -3, 4, 4}));
  const TD2DPixels one = TFx::Pixels(blur->GetOutput(), {-3, -3, 4, 4});
  EXPECT_NEAR(A(one.At(0, 0)), 255 * 0.4 * 0.4, 3);  // the centre weight of a unit Gaussian, squared
  EXPECT_EQ(one.At(-1, 0), one.At(1, 0));
  // a huge deviation still draws (what of it is visible) without trouble
  blur->SetInput(0, fx.Bitmap(400, 400, [](int, int) { return Px(255, 40, 80, 120); }));
  blur->SetValue(0, 1e6f);
  blur->SetValue(2, int32_t(D2D1_BORDER_MODE_SOFT));
  // The offset brings the point (200, 200), the middle of the big square, to pixel (10, 10) of the
  // target.
  const QImage wide = fx.Draw(blur->GetOutput(), 20, 20, {-190, -190});
  // a Gaussian gives 255 × erf(200 / (250 √2))² = 85; the boxes stay within a few per cent
  EXPECT_NEAR(A(wide.pixel(10, 10)), 85, 8);
  EXPECT_TRUE(PremultipliedEverywhere(wide));
}

TEST(GaussianBlur, FollowsTheGaussianCurveAndKeepsTheCoverage) {
  TFx fx;
  // a step edge, opaque white on the left half, far from the picture's other edges
  ID2D1Bitmap edge = fx.Bitmap(400, 160, [](int x, int) { return x < 200 ? Px(255, 255, 255, 255) : 0u; });
  ID2D1Effect blur = fx.Make(CLSID_D2D1GaussianBlur);
  blur->SetInput(0, edge);
  for (float sigma : {0.6f, 2.f, 3.f, 4.f, 8.f, 23.f}) {
    SCOPED_TRACE(sigma);
    blur->SetValue(0, sigma);
    // One row from the middle is enough. Even at deviation 23 the blur reaches 69 rows, less than
    // the 80 to the top or bottom edge, so the vertical pass sees only uniform columns.
    const TD2DPixels p = TFx::Pixels(blur->GetOutput(), {0, 80, 400, 81});
    // the step convolved with the sampled, normalised Gaussian
    const int k = int(std::ceil(5 * sigma));
    // The reference kernel extends five deviations each way, where the Gaussian has practically
    // vanished, and it is divided by its own sum so that it adds up to one.
    std::vector<double> w(size_t(2 * k + 1));
    double total = 0;
    for (int i = -k; i <= k; ++i) total += w[size_t(i + k)] = std::exp(-0.5 * i * i / (double(sigma) * sigma));
    int worst = 0;
    // 70 pixels on either side of the step take in the whole transition, which is at most 3 x 23 =
    // 69 wide on each side.
    for (int x = 130; x < 270; ++x) {
      double expect = 0;
      for (int i = -k; i <= k; ++i) expect += (x + i < 200 ? 255.0 : 0.0) * w[size_t(i + k)] / total;
      worst = std::max(worst, int(std::fabs(A(p.At(x, 80)) - expect) + 0.5));
      // For white, blue and alpha should be the same; blue must at least not round above alpha, or
      // the pixel would no longer be premultiplied.
      ASSERT_LE(B(p.At(x, 80)), A(p.At(x, 80)));
    }
    EXPECT_LE(worst, 3);
  }
  // a small square spreads out but keeps its coverage
  ID2D1Bitmap dot = fx.Bitmap(5, 5, [](int, int) { return Px(255, 255, 255, 255); });
  blur->SetInput(0, dot);
  blur->SetValue(0, 1.5f);
  // The output reaches 5 pixels beyond the square (4.5 rounded up), and the region read is wider
  // than that, so no coverage is missed in the sum.
  const TD2DPixels p = TFx::Pixels(blur->GetOutput(), {-8, -8, 13, 13});
  int sum = 0;
  for (int y = -8; y < 13; ++y)
    for (int x = -8; x < 13; ++x) sum += A(p.At(x, y));
  EXPECT_NEAR(sum, 25 * 255, 25 * 255 / 100);
  // The square's middle is column 2, and both of these columns are 4 away from it.
  EXPECT_EQ(p.At(-2, 2), p.At(6, 2));  // symmetric
}

TEST(GaussianBlur, Golden) {
  TFx fx;
  ID2D1Effect blur = fx.Make(CLSID_D2D1GaussianBlur);
  blur->SetInput(0, TestPattern(fx, 64, 48));
  blur->SetValue(0, 3.f);
  const QImage soft = fx.Draw(blur->GetOutput(), 80, 64, {8, 8});
  EXPECT_TRUE(PremultipliedEverywhere(soft));
  EXPECT_TRUE(MatchesGolden(soft, QStringLiteral("effect-blur"), 2, 0));
}

TEST(DirectionalBlur, BlursOnlyAlongItsAngle) {
  TFx fx;
  // a vertical and a horizontal line crossing at (20, 20)
  ID2D1Bitmap cross = fx.Bitmap(41, 41, [](int x, int y) { return x == 20 || y == 20 ? Px(255, 255, 255, 255) : 0u; });
  ID2D1Effect d = fx.Make(CLSID_D2D1DirectionalBlur);
  d->SetInput(0, cross);
  d->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, 3.f);
  // angle 0: along x only; the bounds grow on x only
  EXPECT_EQ(d->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-9, 0, 50, 41}));
  TD2DPixels p = TFx::Pixels(d->GetOutput(), {-9, 0, 50, 41});
  EXPECT_EQ(p.At(20, 5), p.At(20, 35));  // the vertical line is spread the same on every row
  EXPECT_GT(A(p.At(22, 5)), 0);
  EXPECT_EQ(p.At(30, 20), Px(255, 255, 255, 255));  // the horizontal line keeps its rows
  EXPECT_EQ(p.At(30, 19), 0u);
  d->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, 90.f);
  EXPECT_EQ(d->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{0, -9, 41, 50}));
  p = TFx::Pixels(d->GetOutput(), {0, -9, 41, 50});
  EXPECT_EQ(p.At(20, 30), Px(255, 255, 255, 255));
  EXPECT_EQ(p.At(19, 30), 0u);
  EXPECT_GT(A(p.At(5, 22)), 0);
  // 45 degrees turns counterclockwise on screen: a dot spreads up-right and down-left
  ID2D1Bitmap dot = fx.Bitmap(21, 21, [](int x, int y) { return x == 10 && y == 10 ? Px(255, 255, 255, 255) : 0u; });
  d->SetInput(0, dot);
  d->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, 45.f);
  d->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, 2.f);
  p = TFx::Pixels(d->GetOutput(), {0, 0, 21, 21});
  // y grows downwards, so (12, 8) is two right and two up from the dot, and (12, 12) lies on the
  // other diagonal, which the blur must leave empty.
  EXPECT_GT(A(p.At(12, 8)), 0);
  EXPECT_EQ(A(p.At(12, 12)), 0);
  EXPECT_NEAR(A(p.At(12, 8)), A(p.At(8, 12)), 1);
}

TEST(DirectionalBlur, Golden) {
  TFx fx;
  ID2D1Effect d = fx.Make(CLSID_D2D1DirectionalBlur);
  d->SetInput(0, TestPattern(fx, 64, 48));
  d->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, 4.f);
  d->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, 30.f);
  const QImage img = fx.Draw(d->GetOutput(), 80, 64, {8, 8});
  EXPECT_TRUE(PremultipliedEverywhere(img));
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("effect-directional-blur"), 2, 0));
}

TEST(Shadow, HasTheColourTimesTheCoverageAndMovesByItsOffset) {
  TFx fx;
  ID2D1Bitmap pic = fx.Bitmap(3, 1, [](int x, int) {
    return x == 0 ? Px(255, 255, 255, 255) : x == 1 ? Px(100, 10, 20, 30) : 0u;
  });
  ID2D1Effect s = fx.Make(CLSID_D2D1Shadow);
  s->SetInput(0, pic);
  // Without a blur the shadow's colour arithmetic can be checked exactly. The picture's own
  // colours play no part; only its alpha is used.
  s->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, 0.f);
  s->SetValue(D2D1_SHADOW_PROP_COLOR, D2D1_VECTOR_4F{1, 0.5f, 0, 0.5f});
  TD2DPixels p = TFx::Pixels(s->GetOutput(), {0, 0, 3, 1});
  EXPECT_EQ(p.At(0, 0), Px(128, 128, 64, 0));  // 127.5 → 128, 63.75 → 64
  EXPECT_EQ(p.At(1, 0), Px(50, 50, 25, 0));    // coverage 100 × 0.5
  EXPECT_EQ(p.At(2, 0), 0u);
  // blurred: the bounds grow, the middle of a large shape keeps the full colour
  ID2D1Bitmap big = fx.Bitmap(60, 60, [](int, int) { return Px(255, 9, 9, 9); });
  s->SetInput(0, big);
  s->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, 4.f);
  s->SetValue(D2D1_SHADOW_PROP_COLOR, D2D1_VECTOR_4F{0, 0, 1, 1});
  EXPECT_EQ(s->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-12, -12, 72, 72}));
  p = TFx::Pixels(s->GetOutput(), {-12, -12, 72, 72});
  // The middle is 30 pixels from each edge and the blur reaches 12, so it sees nothing but full
  // coverage.
  EXPECT_EQ(p.At(30, 30), Px(255, 0, 0, 255));
  // Just outside a straight edge the coverage must be below half but not yet gone.
  EXPECT_LT(A(p.At(-2, 30)), 128);
  EXPECT_GT(A(p.At(-2, 30)), 0);
  // the shadow models move it with an affine transform: the middle of mass moves by the offset
  ID2D1Effect move = fx.Make(CLSID_D2D12DAffineTransform);
  move->SetInputEffect(0, s);
  const float off = 10 * std::cos(float(M_PI) / 4);
  move->SetValue(2, D2D1_MATRIX_3X2_F::Translation(off, off));
  // The blurred and moved shadow ends near 79, so this region holds it whole; cutting part of it
  // off would shift the centre of mass.
  const TD2DPixels q = TFx::Pixels(move->GetOutput(), {-20, -20, 90, 90});
  double sx = 0, sy = 0, sw = 0;
  for (int y = -20; y < 90; ++y)
    for (int x = -20; x < 90; ++x)
      sw += A(q.At(x, y)), sx += A(q.At(x, y)) * (x + 0.5), sy += A(q.At(x, y)) * (y + 0.5);
  // The square's middle is 30 and the offset about 7.07. The centre of mass shows this fractional
  // move, which no single pixel could.
  EXPECT_NEAR(sx / sw, 30 + off, 0.05);
  EXPECT_NEAR(sy / sw, 30 + off, 0.05);
}

TEST(Shadow, Golden) {
  TFx fx;
  ID2D1Effect s = fx.Make(CLSID_D2D1Shadow);
  s->SetInput(0, TestPattern(fx, 64, 48));
  s->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, 2.5f);
  s->SetValue(D2D1_SHADOW_PROP_COLOR, D2D1_VECTOR_4F{0.1f, 0.2f, 0.6f, 0.8f});
  const QImage img = fx.Draw(s->GetOutput(), 80, 64, {8, 8});
  EXPECT_TRUE(PremultipliedEverywhere(img));
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("effect-shadow"), 2, 0));
}

// ----- turbulence and displacement ------------------------------------------------------------------

TEST(Turbulence, CoversItsSizeAtItsOffsetAndComputesOnlyWhatIsDrawn) {
  TFx fx;
  ID2D1Effect t = fx.Make(CLSID_D2D1Turbulence);
  const D2D1_RECT_F none = t->GetOutput()->GetImageLocalBounds();
  EXPECT_FALSE(none.right > none.left) << "size 0: nothing";
  t->SetValue(D2D1_TURBULENCE_PROP_OFFSET, D2D1_VECTOR_2F{-10, 5});
  t->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{7680, 7680});
  EXPECT_EQ(t->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-10, 5, 7670, 7685}));
  // the whole request would be 59 million pixels; drawing a small target computes only that
  const QImage small = fx.Draw(t->GetOutput(), 32, 32, {-4000, -4000});
  // Target pixel (5, 5) shows the noise at (4005, 4005), well inside its rectangle.
  EXPECT_GT(A(small.pixel(5, 5)), 0);
  EXPECT_TRUE(PremultipliedEverywhere(small));
  // the same point gives the same colour whatever region it is computed in
  EXPECT_EQ(TFx::Pixels(t->GetOutput(), {4000, 4000, 4010, 4010}).At(4005, 4005),
            TFx::Pixels(t->GetOutput(), {4005, 4005, 4006, 4006}).At(4005, 4005));
  // a different seed gives a different picture
  const uint32_t before = TFx::Pixels(t->GetOutput(), {0, 10, 1, 11}).At(0, 10);
  t->SetValue(D2D1_TURBULENCE_PROP_SEED, 77);
  EXPECT_NE(TFx::Pixels(t->GetOutput(), {0, 10, 1, 11}).At(0, 10), before);
}

TEST(Turbulence, Golden) {
  TFx fx;
  ID2D1Effect t = fx.Make(CLSID_D2D1Turbulence);
  t->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{64, 32});
  t->SetValue(D2D1_TURBULENCE_PROP_BASE_FREQUENCY, D2D1_VECTOR_2F{0.05f, 0.08f});
  // The suffix matters: this property is unsigned while the seed is signed, and the setter is
  // typed. The three octaves and the two different frequencies bring layering and direction into
  // the golden picture.
  t->SetValue(D2D1_TURBULENCE_PROP_NUM_OCTAVES, 3u);
  const QImage fractal = TFx::Picture(t->GetOutput(), {0, 0, 64, 32});
  t->SetValue(D2D1_TURBULENCE_PROP_NOISE, int32_t(D2D1_TURBULENCE_NOISE_TURBULENCE));
  t->SetValue(D2D1_TURBULENCE_PROP_SEED, 3);
  const QImage turb = TFx::Picture(t->GetOutput(), {0, 0, 64, 32});
  QImage both(64, 64, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, so it is cleared before the two kinds of noise are
  // drawn into its upper and lower halves.
  both.fill(0);
  QPainter(&both).drawImage(0, 0, fractal);
  QPainter(&both).drawImage(0, 32, turb);
  EXPECT_TRUE(PremultipliedEverywhere(both));
  EXPECT_TRUE(MatchesGolden(both, QStringLiteral("effect-turbulence"), 2, 0));
}

TEST(DisplacementMap, ShiftsByTheScaledChannelAndMatchesItsGolden) {
  TFx fx;
  ID2D1Bitmap pic = fx.Bitmap(8, 8, [](int x, int y) { return Px(255, x * 30, y * 30, 0); });
  ID2D1Effect d = fx.Make(CLSID_D2D1DisplacementMap);
  d->SetInput(0, pic);
  ID2D1Effect flood = fx.Make(CLSID_D2D1Flood);
  flood->SetValue(0, D2D1_VECTOR_4F{0, 0, 0, 1});
  d->SetInputEffect(1, flood);
  // scale 0: no move
  TD2DPixels p = TFx::Pixels(d->GetOutput(), {0, 0, 8, 8});
  EXPECT_EQ(p.At(3, 4), Px(255, 90, 120, 0));
  // alpha 1 on both axes with scale 2: every pixel shows the one at (+1, +1)
  d->SetValue(D2D1_DISPLACEMENTMAP_PROP_SCALE, 2.f);
  // The shift is scale x (channel - 0.5), at most half the scale either way, so scale 2 widens the
  // bounds by one pixel on each side.
  EXPECT_EQ(d->GetOutput()->GetImageLocalBounds(), (D2D1_RECT_F{-1, -1, 9, 9}));
  p = TFx::Pixels(d->GetOutput(), {0, 0, 8, 8});
  EXPECT_EQ(p.At(3, 4), Px(255, 120, 150, 0));
  // This pixel would show (8, 8), which is outside the picture.
  EXPECT_EQ(p.At(7, 7), 0u);
  // red of a straight colour on x: red 0 moves by −scale/2
  flood->SetValue(0, D2D1_VECTOR_4F{0, 1, 0, 0.5f});
  d->SetValue(D2D1_DISPLACEMENTMAP_PROP_X_CHANNEL_SELECT, int32_t(D2D1_CHANNEL_SELECTOR_R));
  d->SetValue(D2D1_DISPLACEMENTMAP_PROP_Y_CHANNEL_SELECT, int32_t(D2D1_CHANNEL_SELECTOR_G));
  p = TFx::Pixels(d->GetOutput(), {0, 0, 8, 8});
  // Red 0 shifts x by -1, so column 2 gives 60; green 1 shifts y by +1, so row 5 gives 150. The
  // map is half transparent: with its premultiplied green of 0.5 there would be no shift in y and
  // the value would be 120.
  EXPECT_EQ(p.At(3, 4), Px(255, 60, 150, 0));
  // with noise as the map
  ID2D1Effect t = fx.Make(CLSID_D2D1Turbulence);
  t->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{80, 64});
  t->SetValue(D2D1_TURBULENCE_PROP_BASE_FREQUENCY, D2D1_VECTOR_2F{0.06f, 0.06f});
  // The noise takes the flood's place in the same slot; scale and channel choices stay with the
  // effect and apply to the new map.
  d->SetInputEffect(1, t);
  d->SetInput(0, TestPattern(fx, 64, 48));
  d->SetValue(D2D1_DISPLACEMENTMAP_PROP_SCALE, 12.f);
  const QImage img = fx.Draw(d->GetOutput(), 80, 64, {8, 8});
  EXPECT_TRUE(PremultipliedEverywhere(img));
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("effect-displacement"), 2, 0));
}

// ----- kernels ---------------------------------------------------------------------------------------

namespace {

// A fixed seed makes the picture repeatable, so two contexts can be given the same input without
// sharing a bitmap. The upper limit of bounded() is exclusive, so a + 1 lets a colour reach its
// alpha but not pass it.
ID2D1Bitmap Noise(const TFx& fx, int w, int h, uint32_t seed) {
  QRandomGenerator rng(seed);
  return fx.Bitmap(w, h, [&](int, int) {
    const int a = int(rng.bounded(256));
    return Px(a, int(rng.bounded(a + 1)), int(rng.bounded(a + 1)), int(rng.bounded(a + 1)));
  });
}

// The largest difference in any single channel, so 0 means equal to the bit. It walks over a's
// rectangle, so b has to cover at least that; what b holds beyond it is not looked at.
int Worst(const TD2DPixels& a, const TD2DPixels& b) {
  int worst = 0;
  for (int y = a.Rect.top; y < a.Rect.bottom; ++y)
    for (int x = a.Rect.left; x < a.Rect.right; ++x) {
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      for (int c = 0; c < 32; c += 8) worst = std::max(worst, std::abs(int((p >> c) & 0xff) - int((q >> c) & 0xff)));
    }
  return worst;
}

// The SIMD level and thread count are set through free functions, not through the fixture, so they
// would outlast the test. Restoring them in a destructor also works when an assertion returns
// early.
struct TLevelGuard {
  ~TLevelGuard() {
    D2DSetSimdLevel(D2DBestSimdLevel());
    D2DSetKernelThreads(0);
  }
};

}  // namespace

TEST(Kernels, VectorPathsAgreeWithTheScalarPathWithinRounding) {
  TFx fx;
  TLevelGuard guard;
  // Neither 97 nor 61 is a multiple of 4 or 8, so rows and columns leave pixels over after the
  // last whole vector.
  ID2D1Bitmap pic = Noise(fx, 97, 61, 5);
  std::vector<std::pair<const char*, ID2D1Effect>> effects;
  // Each effect gets the same noise as input and is configured once. The comparison loop then
  // changes only the SIMD level and thread count, so any difference comes from those.
  auto add = [&](const char* name, const CLSID& id, const std::function<void(const ID2D1Effect&)>& set) {
    ID2D1Effect e = fx.Make(id);
    e->SetInput(0, pic);
    set(e);
    effects.emplace_back(name, e);
  };
  add("blur", CLSID_D2D1GaussianBlur, [](const ID2D1Effect& e) { e->SetValue(0, 3.7f); });
  add("blur hard", CLSID_D2D1GaussianBlur, [](const ID2D1Effect& e) {
    e->SetValue(0, 9.f);
    e->SetValue(2, int32_t(D2D1_BORDER_MODE_HARD));
  });
  add("directional", CLSID_D2D1DirectionalBlur, [](const ID2D1Effect& e) {
    e->SetValue(0, 5.f);
    e->SetValue(1, 33.f);
  });
  add("shadow", CLSID_D2D1Shadow, [](const ID2D1Effect& e) { e->SetValue(0, 6.f); });
  for (int mode : {1, 2, 0}) {
    add(mode == 2   ? "cubic"
        : mode == 1 ? "linear"
                    : "nearest",
        CLSID_D2D12DAffineTransform, [mode](const ID2D1Effect& e) {
          e->SetValue(0, int32_t(mode));
          // A turn followed by unequal scaling puts the sample points at ever different fractions
          // of a pixel, which exercises the filter weights far more than a plain shift.
          e->SetValue(2, D2D1_MATRIX_3X2_F::Rotation(17, {40, 30}) * D2D1_MATRIX_3X2_F::Scale(1.3f, 0.8f));
        });
  }
  add("downscale", CLSID_D2D1Scale, [](const ID2D1Effect& e) { e->SetValue(0, D2D1_VECTOR_2F{0.2f, 0.3f}); });
  for (auto& [name, e] : effects) {
    SCOPED_TRACE(name);
    const D2D1_RECT_L r = D2DOuterRect(e->GetOutput()->GetImageLocalBounds());
    D2DSetSimdLevel(TD2DSimdLevel::Scalar);
    D2DSetKernelThreads(1);
    // The reference is the scalar path on a single thread, computed anew for each effect.
    const TD2DPixels ref = TFx::Pixels(e->GetOutput(), r);
    for (TD2DSimdLevel level : {TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
      // The setter returns the level really in force. Where the processor lacks the requested one,
      // skipping avoids testing another level under its name.
      if (D2DSetSimdLevel(level) != level) continue;
      D2DSetKernelThreads(0);
      EXPECT_LE(Worst(ref, TFx::Pixels(e->GetOutput(), r)), 1) << int(level);
    }
    // split over threads, the result is the same to the bit
    D2DSetKernelThreads(1);
    // Both sides of this comparison run at whatever level the loop left in force and differ only
    // in thread count, so no rounding difference is accepted, unlike against the scalar reference.
    const TD2DPixels one = TFx::Pixels(e->GetOutput(), r);
    D2DSetKernelThreads(7);
    EXPECT_EQ(Worst(one, TFx::Pixels(e->GetOutput(), r)), 0);
  }
  // the chroma-key row kernel, with the lanes that a vector leaves over at the end
  std::vector<uint32_t> in(37), ref(37), out(37);
  QRandomGenerator rng(9);
  for (auto& p : in) {
    const int a = int(rng.bounded(256));
    p = Px(a, int(rng.bounded(a + 1)), int(rng.bounded(a + 1)), int(rng.bounded(a + 1)));
  }
  in[3] = Px(255, 0, 200, 0);
  // The key colour at half coverage: 100 x 255 / 128 is about 199, so it must be recognised by its
  // straight colour although the stored green is only 100.
  in[30] = Px(128, 0, 100, 0);
  const float key[3] = {0, 200, 0};
  for (bool invert : {false, true}) {
    D2DKernelTableScalar().ChromaKey(in.data(), 37, key, 3 * 40.f * 40.f, invert, ref.data());
    for (TD2DSimdLevel level : {TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
      D2DKernelsFor(level).ChromaKey(in.data(), 37, key, 3 * 40.f * 40.f, invert, out.data());
      // This kernel has to agree with the scalar one exactly. 37 pixels leave one over after
      // vectors of four and five after vectors of eight.
      EXPECT_EQ(out, ref);
    }
    // Pixels of the key colour are cleared, or with invert are the ones kept as they were.
    EXPECT_EQ(ref[3], invert ? in[3] : 0u);
    EXPECT_EQ(ref[30], invert ? in[30] : 0u);
  }
}

TEST(Threads, AWorkerThreadDrawsWithItsOwnContextWhileTheMainThreadDrawsWithAnother) {
  // what each side should get, computed first one after the other
  auto blurOn = [](TFx& fx) {
    // The effect and its bitmap come from the same fixture, so nothing is shared between contexts,
    // while the fixed seed keeps the input identical for the expected picture and the later ones.
    ID2D1Effect b = fx.Make(CLSID_D2D1GaussianBlur);
    b->SetInput(0, Noise(fx, 120, 90, 1));
    b->SetValue(0, 6.f);
    return b;
  };
  auto perspectiveOn = [](TFx& fx) {
    ID2D1Effect p = fx.Make(CLSID_D2D13DPerspectiveTransform);
    p->SetInput(0, Noise(fx, 120, 90, 2));
    p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, D2D1_VECTOR_3F{20, 30, 0});
    p->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION_ORIGIN, D2D1_VECTOR_3F{60, 45, 0});
    return p;
  };
  const D2D1_RECT_L r{-20, -20, 140, 110};
  TFx a, b;
  const TD2DPixels wantBlur = TFx::Pixels(blurOn(a)->GetOutput(), r);
  const TD2DPixels wantPersp = TFx::Pixels(perspectiveOn(b)->GetOutput(), r);
  // The worker only counts differing pictures, and the count is judged on the main thread. It
  // needs no lock because it is read only after join.
  int workerBad = 0;
  std::thread worker([&] {
    TFx own;  // a factory and context of the worker's own
    ID2D1Effect e = blurOn(own);
    for (int i = 0; i < 15; ++i) workerBad += Worst(wantBlur, TFx::Pixels(e->GetOutput(), r)) != 0;
  });
  TFx main;
  ID2D1Effect e = perspectiveOn(main);
  int mainBad = 0;
  for (int i = 0; i < 15; ++i) mainBad += Worst(wantPersp, TFx::Pixels(e->GetOutput(), r)) != 0;
  // Joining before the checks makes the worker's count visible here, and a thread object still
  // joinable at the end of its scope would terminate the program.
  worker.join();
  EXPECT_EQ(workerBad, 0);
  EXPECT_EQ(mainBad, 0);
}

TEST(GaussianBlur, AWideBlurOrShadowOnASmallerCopyStaysCloseToTheFullComputation) {
  TFx fx;
  // hard edges of several colours and coverages, and noise: the hardest cases for the
  // interpolation back
  const ID2D1Bitmap pictures[] = {TestPattern(fx, 97, 61), Noise(fx, 97, 61, 3)};
  for (const CLSID& id : {CLSID_D2D1GaussianBlur, CLSID_D2D1Shadow}) {
    const bool shadow = id == CLSID_D2D1Shadow;
    // fast keeps the default optimization while full is set to quality below; apart from that the
    // two receive the same input, deviation and border mode.
    ID2D1Effect fast = fx.Make(id);
    ID2D1Effect full = fx.Make(id);
    const uint32_t optimization =
        shadow ? uint32_t(D2D1_SHADOW_PROP_OPTIMIZATION) : uint32_t(D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION);
    // The blur's constant serves the shadow as well, as both enumerations use the same number for
    // quality.
    ASSERT_EQ(full->SetValue(optimization, int32_t(D2D1_GAUSSIANBLUR_OPTIMIZATION_QUALITY)), S_OK);
    for (size_t i = 0; i < 2; ++i)
      for (const float sigma : {3.f, 4.f, 4.5f, 5.f, 6.5f, 16.f, 31.f})
        for (const D2D1_BORDER_MODE mode : {D2D1_BORDER_MODE_SOFT, D2D1_BORDER_MODE_HARD}) {
          if (shadow && mode == D2D1_BORDER_MODE_HARD) continue;  // a shadow has no border mode
          SCOPED_TRACE(testing::Message() << (shadow ? "shadow" : "blur") << ", picture " << i << ", deviation "
                                          << sigma << ", mode " << mode);
          for (const ID2D1Effect& e : {fast, full}) {
            e->SetInput(0, pictures[i]);
            e->SetValue(0, sigma);
            if (!shadow) e->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, int32_t(mode));
          }
          // Below about 5 the blur of the smaller copy is so narrow that its boxes (or the sampled
          // Gaussian itself) differ from the full computation's boxes by a few levels; both follow
          // the Gaussian curve (above).
          const int tolerance = sigma < 5 ? 6 : 2;
          const D2D1_RECT_L r = D2DOuterRect(full->GetOutput()->GetImageLocalBounds());
          // the whole output, and a part at odd offsets, as a clipped drawing asks for
          for (const D2D1_RECT_L part : {r, D2D1_RECT_L{r.left + 13, r.top + 7, r.right - 22, r.bottom - 9}}) {
            // The part does not begin on the grid of the whole output. If the smaller copy were
            // laid out from the requested corner instead, clipped drawings could differ visibly
            // from complete ones.
            const TD2DPixels a = TFx::Pixels(fast->GetOutput(), part);
            EXPECT_LE(Worst(a, TFx::Pixels(full->GetOutput(), part)), tolerance);
            EXPECT_TRUE(PremultipliedEverywhere(a.ToImage()));
          }
        }
  }
}

namespace {

// Linux lists one directory per live thread of the process here, so the number of entries is the
// number of threads, the main one included.
int ProcessThreads() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Every item of [0, ACount) done exactly once.
bool RunsEveryItemOnce(int ACount) {
  // The counters are atomic because several threads may add at the same time. Counting instead of
  // setting a flag exposes an item that was done twice as well as one left out.
  std::vector<std::atomic<int>> hits(static_cast<size_t>(ACount));
  D2DParallelFor(ACount, 1, [&](int ABegin, int AEnd) {
    for (int i = ABegin; i < AEnd; ++i) hits[size_t(i)].fetch_add(1);
  });
  // Reading the counters straight away relies on D2DParallelFor returning only when all its ranges
  // are finished; the callback also refers to locals of this function.
  return std::all_of(hits.begin(), hits.end(), [](const std::atomic<int>& h) { return h.load() == 1; });
}

}  // namespace

TEST(KernelThreads, ReleasedWorkersEndAndNewOnesTakeTheNextJob) {
  const int saved = D2DKernelThreads();
  D2DSetKernelThreads(4);
  // Workers left from earlier work would otherwise be counted in the baseline taken on the next
  // line.
  D2DReleaseKernelWorkers();
  const int none = ProcessThreads();
  ASSERT_TRUE(RunsEveryItemOnce(1000));
  EXPECT_EQ(ProcessThreads(), none + 3);  // the caller took part; three workers helped it
  D2DReleaseKernelWorkers();
  // Checked without any waiting, so the release must not return until the threads have really
  // ended.
  EXPECT_EQ(ProcessThreads(), none);
  // Starting and stopping repeatedly would show state that survives a release, such as a stop flag
  // that keeps new workers from taking a job.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(RunsEveryItemOnce(1000));
    D2DReleaseKernelWorkers();
  }
  D2DReleaseKernelWorkers();  // with none left, nothing to wait for
  // A short job right after a release with nothing to do: workers must be created again, and seven
  // items shared among up to four threads still run once each.
  EXPECT_TRUE(RunsEveryItemOnce(7));
  D2DSetKernelThreads(saved);
}
