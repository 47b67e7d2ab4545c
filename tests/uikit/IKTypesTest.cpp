/*
 * Pins down the value layer of the image kit: colours, pixel formats, geometry, blur weights,
 * dictionaries, and the variant value used to animate properties. Expected results are worked out
 * by hand and sit mostly on edges such as rounding ties, refused names and wrong kinds. Errors are
 * compared by message through ErrorOf, so the texts are part of the contract. The property tests
 * go through Qt's meta-object data on helper targets, then look at the target's fields to confirm
 * what was written. The style test changes the application's look for the whole process, so it
 * can't assume which state it starts in.
 */
#include <QApplication>
#include <QPalette>
#include <cmath>
#include <numeric>

#include "IKTestSupport.h"
#include "KitTestObjects.h"
#include "TestSupport.h"
#include "uikit/IKTypes.h"

using iktest::ErrorOf;

// ---- Base types ---------------------------------------------------------------------------------

TEST(IKTypes, ColourConversionsRoundHalfToEvenAndKeepTheLowByte) {
  EXPECT_EQ(IKColorFToARGB({1, 0.5f, 0, 1}), 0xFFFF8000u);         // 127.5 goes to 128
  EXPECT_EQ((IKColorFToARGB({1.2f, 0, 0, 1}) >> 16) & 0xFF, 50u);  // 306, low byte only
  // A TColor keeps red in its low byte and blue in its third, the reverse of the ARGB value above.
  // Alpha is dropped: the blue with alpha 0 still gives full blue.
  EXPECT_EQ(TIKColorF({1, 0, 0, 1}).ToColor(), 255u);
  EXPECT_EQ(TIKColorF({0, 0, 1, 0}).ToColor(), 0xFF0000u);
  const TIKColorF c = IKColorF(0x80FF4000);
  EXPECT_FLOAT_EQ(c.A, 128 / 255.0f);
  EXPECT_FLOAT_EQ(c.R, 1.0f);
  EXPECT_FLOAT_EQ(c.G, 64 / 255.0f);
  EXPECT_FLOAT_EQ(c.B, 0.0f);
}

TEST(IKTypes, PixelsAreReadWrittenAndConvertedInEachFormatsByteOrder) {
  using enum TIKPixelFormat;
  const uint8_t rgb[3] = {10, 20, 30};
  // Formats are named in memory order while the packed value is ARGB: bytes 10, 20, 30 become 0A,
  // 14, 1E below an alpha of FF, which is filled in because RGB stores none.
  EXPECT_EQ(IKReadPixel(rgb, pfRGB), 0xFF0A141Eu);
  uint8_t bgra[4] = {};
  IKWritePixel(IKReadPixel(rgb, pfRGB), bgra, pfBGRA);
  EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 4), (std::vector<uint8_t>{30, 20, 10, 255}));

  // The ignored byte stays; alpha is written only by the formats that store it.
  uint8_t rgbx[4] = {0, 0, 0, 77};
  IKWritePixel(0x11223344, rgbx, pfRGBX);
  EXPECT_EQ(std::vector<uint8_t>(rgbx, rgbx + 4), (std::vector<uint8_t>{0x22, 0x33, 0x44, 77}));
  const uint8_t bgrx[4] = {1, 2, 3, 9};
  EXPECT_EQ(IKReadPixel(bgrx, pfBGRX), 0xFF030201u);

  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  uint8_t dst[8] = {};
  IKConvertPixels(src, dst, 2, pfRGB, pfBGRA);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
  // Equal source and target formats must copy all 2 × 3 bytes unchanged.
  uint8_t same[6] = {};
  IKConvertPixels(src, same, 2, pfRGB, pfRGB);
  EXPECT_EQ(std::vector<uint8_t>(same, same + 6), std::vector<uint8_t>(src, src + 6));

  EXPECT_EQ(ErrorOf([&] { IKReadPixel(src, pfNone); }), "Invalid pixel format");
  // A valid source doesn't help: an invalid target format alone must raise too.
  EXPECT_EQ(ErrorOf([&] { IKConvertPixel(src, pfRGB, dst, pfNone); }), "Invalid pixel format");
  EXPECT_EQ(IKPixelsToBytes(pfBGR, 5), 15);
  std::vector<uint8_t> frame(400);
  uint8_t* base = frame.data();
  // The first form takes the row stride in bytes: 2 × 100 + 3 × 4 = 212. The packed form takes the
  // width in pixels and assumes no row padding: (2 × 10 + 3) × 3 = 69.
  EXPECT_EQ(IKPixelAt(base, pfRGBA, 100, 3, 2), base + 212);
  EXPECT_EQ(IKPackedPixelAt(base, pfRGB, 10, 3, 2), base + 69);
}

TEST(IKTypes, RectanglesAndMatrices) {
  struct Case {
    TIKRect A, B, Union;
  };
  // Covers overlap, separate rectangles given in reverse order, and one inside the other. Sizes
  // must come from the outer edges: in the second case the right edge is max(5 + 10, 0 + 2) = 15.
  const Case cases[] = {{{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}},
                        {{5, 5, 10, 10}, {0, 0, 2, 2}, {0, 0, 15, 15}},
                        {{0, 0, 4, 4}, {1, 1, 1, 1}, {0, 0, 4, 4}}};
  for (const Case& c : cases) EXPECT_TRUE(IKRectsEqual(IKUnionRect(c.A, c.B), c.Union));

  // The amounts are left, top, right, bottom. The origin moves back by the first two, and the size
  // grows by both sides: 5 + 1 + 3 = 9 wide, 5 + 2 + 4 = 11 high.
  EXPECT_TRUE(IKRectsEqual(IKInflateRect({10, 10, 5, 5}, 1, 2, 3, 4), {9, 8, 9, 11}));
  EXPECT_TRUE(IKRectsEqual(IKBoundsRect(std::vector<TIKPoint>{{3, -1}, {-2, 4}, {0, 0}}), {-2, -1, 5, 5}));
  // The gap of 0.05 passes because it is only 0.00005 of 1000, while the smaller gap of 0.001 on
  // the next line is a thousandth of its value and fails.
  EXPECT_TRUE(IKPointsEqual({1000, 0}, {1000.05f, 0}));  // relative tolerance
  EXPECT_FALSE(IKPointsEqual({1, 0}, {1.001f, 0}));

  // Angles are in degrees, and a positive quarter turn takes the X axis to the Y axis. The third
  // component of 1 is what lets a translation act on the vector.
  const TIKVector turned = IKTransformVector({1, 0, 1}, IKRotateMatrix(90));
  EXPECT_NEAR(turned.X, 0, 1e-6);
  EXPECT_NEAR(turned.Y, 1, 1e-6);
  EXPECT_NEAR(turned.W, 1, 1e-6);
  // Scale, then move: the product applies its left factor first.
  const TIKVector p = IKTransformVector({2, 3, 1}, IKMultiplyMatrix(IKScaleMatrix(2, 2), IKTranslateMatrix(10, 0)));
  // 2 × 2 + 10 = 14. With the factors swapped the move would be scaled as well, giving (2 + 10) ×
  // 2 = 24.
  EXPECT_FLOAT_EQ(p.X, 14);
  EXPECT_FLOAT_EQ(p.Y, 6);
}

TEST(IKTypes, GaussianKernelRadiusAndNormalisation) {
  const std::pair<float, int> cases[] = {{1.0f, 2}, {2.0f, 5}, {5.0f, 14}};
  for (const auto& [sigma, radius] : cases) {
    TIKGaussianKernel k;
    IKGaussianKernel(k, sigma);
    EXPECT_EQ(k.Radius, radius) << sigma;
    double sum = 0;
    // Weights are addressed from -Radius to Radius around the centre. They must add up to 1, or a
    // blur would brighten or darken the picture.
    for (int i = -k.Radius; i <= k.Radius; ++i) sum += k.Weight(i);
    EXPECT_NEAR(sum, 1.0, 1e-5) << sigma;
  }
  // No spread keeps the centre only instead of dividing by zero.
  TIKGaussianKernel k;
  IKGaussianKernel(k, 0);
  EXPECT_EQ(k.Radius, 1);
  EXPECT_FLOAT_EQ(k.Weight(0), 1);
  EXPECT_FLOAT_EQ(k.Weight(1), 0);
}

TEST(IKTypes, DictionariesIgnoreLetterCaseAndKeepTheFirstValue) {
  TIKDictionary d;
  int a = 1, b = 2;
  d.Add(QStringLiteral("Opacity"), &a);
  // A second Add under the same name in other letters neither replaces the entry nor raises, so
  // the lookup below still yields the address of a.
  d.Add(QStringLiteral("OPACITY"), &b);
  void* found = nullptr;
  ASSERT_TRUE(d.TryGetValue(QStringLiteral("opacity"), found));
  EXPECT_EQ(found, &a);
  EXPECT_EQ(d.Count(), 1);
  EXPECT_FALSE(d.ContainsKey(QStringLiteral("Angle")));

  // QPointer turns null when its object is destroyed, which is how the checks below tell deleting
  // an object from merely forgetting it.
  QPointer<QObject> first = new QObject, second = new QObject, third = new QObject;
  {
    // True makes the dictionary the owner: removing an entry deletes its object, and so does
    // leaving this block, which takes care of first.
    TIKObjectDictionary owned(true);
    EXPECT_TRUE(owned.Add(QStringLiteral("b"), first));
    EXPECT_TRUE(owned.Add(QStringLiteral("a"), second));
    EXPECT_FALSE(owned.Add(QStringLiteral("B"), third));  // not stored: still the caller's
    EXPECT_EQ(owned.Key(0), QStringLiteral("a"));         // sorted
    owned.RemoveByValue(second);
    EXPECT_TRUE(second.isNull());
    EXPECT_THROW(owned.Delete(5), std::out_of_range);
  }
  EXPECT_TRUE(first.isNull());
  ASSERT_FALSE(third.isNull());
  // False leaves ownership with the caller, so Clear only drops the entry and the test has to
  // delete the object itself.
  TIKObjectDictionary borrowed(false);
  borrowed.Add(QStringLiteral("x"), third);
  borrowed.Clear();
  EXPECT_FALSE(third.isNull());
  delete third.data();
}

TEST(IKTypes, StyleColorMapsSystemColoursOnlyWhileTheLookIsActive) {
  // The look is process-wide and an earlier test may have applied it already, so the unmapped
  // result can be checked only when it is still off.
  if (!CustomStyleActive()) {
    EXPECT_EQ(StyleColor(clBtnFace), clBtnFace);
  }
  ASSERT_TRUE(ApplyApplicationStyle());
  const QPalette p = QApplication::palette();
  EXPECT_EQ(StyleColor(clBtnFace), QColorToTColor(p.color(QPalette::Window)));
  EXPECT_EQ(StyleColor(clWindow), QColorToTColor(p.color(QPalette::Base)));
  EXPECT_EQ(StyleColor(clHighlight), QColorToTColor(p.color(QPalette::Highlight)));
  // Grey text comes from the palette's disabled group, not from a role of its own.
  EXPECT_EQ(StyleColor(clGrayText), QColorToTColor(p.color(QPalette::Disabled, QPalette::Text)));
  // Plain colours and unknown system indexes come back unchanged.
  EXPECT_EQ(StyleColor(0x123456), 0x123456u);
  EXPECT_EQ(StyleColor(clSystemColor | 25), clSystemColor | 25);
  EXPECT_EQ(StyleColor(clSystemColor | 200), clSystemColor | 200);
  EXPECT_EQ(TColorToQColor(0x0000FF), QColor(255, 0, 0));
  // The look is dark: text is light on the window colour.
  EXPECT_GT(p.color(QPalette::WindowText).lightness(), p.color(QPalette::Window).lightness());
  EXPECT_FALSE(qApp->styleSheet().isEmpty());
}

// ---- Animated values ----------------------------------------------------------------------------

TEST(IKValue, AccessorsConvertOrRaise) {
  // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4, and negative values
  // mirror this.
  EXPECT_EQ(TIKValue(2.5f).AsInt(), 2);
  EXPECT_EQ(TIKValue(3.5f).AsInt(), 4);
  EXPECT_EQ(TIKValue(-2.5f).AsInt(), -2);
  EXPECT_FLOAT_EQ(TIKValue(7).AsFloat(), 7.0f);
  EXPECT_EQ(TIKValue::Null().AsInt(), 0);
  EXPECT_FLOAT_EQ(TIKValue::Null().AsFloat(), 0.0f);
  // Out-of-range floats are clamped; a plain cast of 1e20 to int would be undefined behaviour in
  // C++.
  EXPECT_EQ(TIKValue(1e20f).AsInt(), std::numeric_limits<int32_t>::max());

  struct Case {
    std::function<void()> Access;
    const char* Message;
  };
  // Only int and float convert into each other. Null reads as zero for those two but raises for a
  // colour, and a 2D matrix isn't widened to a 3D one.
  const Case cases[] = {
      {[] { TIKValue(1).AsPoint(); }, "Invalid Point value"},
      {[] { TIKValue::Null().AsColor(); }, "Invalid color value"},
      {[] { TIKValue(TIKPoint{}).AsFloat(); }, "Invalid float value"},
      {[] { TIKValue(TIKRect{}).AsInt(); }, "Invalid int value"},
      {[] { TIKValue(1).AsObject(); }, "Invalid instance value"},
      {[] { TIKValue(1.0f).AsRect(); }, "Invalid Rect value"},
      {[] { TIKValue(1).AsSize(); }, "Invalid Size value"},
      {[] { TIKValue(1).AsMatrix(); }, "Invalid matrix value"},
      {[] { TIKValue(IdentityMatrix).AsMatrix3D(); }, "Invalid 3D matrix value"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.Access), c.Message);
}

TEST(IKValue, InterpolationFollowsTheStartValuesKind) {
  // 127.5 is a tie and goes to the even 128; the two lines after it check that the ends are hit
  // exactly.
  EXPECT_EQ(IKInterpolateValue(TIKValue(0), TIKValue(255), 0.5).AsInt(), 128);
  EXPECT_EQ(IKInterpolateValue(TIKValue(0), TIKValue(255), 0.0).AsInt(), 0);
  EXPECT_EQ(IKInterpolateValue(TIKValue(0), TIKValue(255), 1.0).AsInt(), 255);
  EXPECT_EQ(IKInterpolateValue(TIKValue(3), TIKValue(4), 0.5).AsInt(), 4);  // 3.5, ties to even
  // An integer start reads a float target rounded; a float start keeps fractions.
  const TIKValue i = IKInterpolateValue(TIKValue(0), TIKValue(10.6f), 1.0);
  EXPECT_EQ(i.Kind(), ivInt);
  EXPECT_EQ(i.AsInt(), 11);
  EXPECT_FLOAT_EQ(IKInterpolateValue(TIKValue(1.0f), TIKValue(2), 0.25).AsFloat(), 1.25f);
  const TIKColorF c = IKInterpolateValue(TIKValue(ColorFBlack), TIKValue(ColorFWhite), 0.5).AsColor();
  EXPECT_FLOAT_EQ(c.R, 0.5f);
  EXPECT_FLOAT_EQ(c.A, 1.0f);
  const TIKPoint p = IKInterpolateValue(TIKValue(TIKPoint{0, 10}), TIKValue(TIKPoint{10, 0}), 0.3).AsPoint();
  EXPECT_FLOAT_EQ(p.X, 3);
  EXPECT_FLOAT_EQ(p.Y, 7);
  TIKMatrix3D m{};
  m.m44 = 4;
  EXPECT_FLOAT_EQ(IKInterpolateValue(TIKValue(TIKMatrix3D{}), TIKValue(m), 0.5).AsMatrix3D().m44, 2);
  // Rectangles and sizes can't be interpolated. The result is null even at 0 and 1, so callers
  // can't count on getting the start or target value back at the ends.
  for (double t : {0.0, 0.5, 1.0}) {
    EXPECT_TRUE(IKInterpolateValue(TIKValue(TIKRect{}), TIKValue(TIKRect{1, 1, 1, 1}), t).IsNull());
    EXPECT_TRUE(IKInterpolateValue(TIKValue(TIKSize{}), TIKValue(TIKSize{1, 1}), t).IsNull());
    EXPECT_TRUE(IKInterpolateValue(TIKValue::Null(), TIKValue(1), t).IsNull());
  }
}

TEST(IKValue, PropertiesAreFoundByNameInAnyLetterCase) {
  TTestTarget t;
  EXPECT_EQ(IKGetValue(&t, QStringLiteral("height")).AsInt(), 40);
  EXPECT_EQ(IKGetValue(&t, QStringLiteral("HEIGHT")).Kind(), ivInt);
  EXPECT_TRUE(IKGetValue(&t, QStringLiteral("Nothing")).IsNull());
  // An unknown name is reported by the return value and a null object by a null value, neither by
  // an exception.
  EXPECT_FALSE(IKSetValue(&t, QStringLiteral("Nothing"), TIKValue(1)));
  EXPECT_TRUE(IKGetValue(nullptr, QStringLiteral("Height")).IsNull());

  QString found;
  // The callback receives the property as declared, so the caller learns the proper spelling from
  // a name typed in other letters.
  EXPECT_TRUE(IKFindProperty(&t, QStringLiteral("opacity"), [&](const QMetaProperty& p) { found = p.name(); }));
  EXPECT_EQ(found, QStringLiteral("Opacity"));
  EXPECT_TRUE(IKFindProperty(&t, QStringLiteral("objectName")));  // inherited ones count
}

TEST(IKValue, ReadingAndWritingDispatchOnThePropertyType) {
  TTestTarget t;
  QObject other;
  // Integers of every width, floats, objects.
  EXPECT_TRUE(IKSetValue(&t, QStringLiteral("Height"), TIKValue(2.5f)));
  EXPECT_EQ(t.FHeight, 2);
  EXPECT_TRUE(IKSetValue(&t, QStringLiteral("Alpha"), TIKValue(200)));
  EXPECT_EQ(t.FAlpha, 200);
  EXPECT_TRUE(IKSetValue(&t, QStringLiteral("Color"), TIKValue(0x00FF00)));
  EXPECT_EQ(IKGetValue(&t, QStringLiteral("Color")).AsInt(), 0x00FF00);
  EXPECT_TRUE(IKSetValue(&t, QStringLiteral("Scale"), TIKValue(3)));
  EXPECT_DOUBLE_EQ(t.FScale, 3.0);
  // The property's type decides the kind read back: an int was written, but a float comes out.
  EXPECT_EQ(IKGetValue(&t, QStringLiteral("Scale")).Kind(), ivFloat);
  EXPECT_TRUE(IKSetValue(&t, QStringLiteral("Link"), TIKValue(&other)));
  EXPECT_EQ(t.FLink, &other);
  EXPECT_EQ(IKGetValue(&t, QStringLiteral("Link")).AsObject(), &other);

  // Kit records: read by their type, written from the payload whatever the value's kind.
  EXPECT_TRUE(IKSetValue(&t, QStringLiteral("Bounds"), TIKValue(TIKRect{1, 2, 3, 4})));
  EXPECT_EQ(IKGetValue(&t, QStringLiteral("Bounds")).AsRect(), (TIKRect{1, 2, 3, 4}));
  // A rectangle is accepted for a point property, and its first two numbers, 5 and 6, become X and
  // Y. Number properties are stricter: writing a point to Height raises.
  EXPECT_TRUE(IKSetValue(&t, QStringLiteral("Origin"), TIKValue(TIKRect{5, 6, 7, 8})));
  EXPECT_EQ(t.FOrigin, (TIKPoint{5, 6}));
  EXPECT_EQ(IKGetValue(&t, QStringLiteral("Tint")).Kind(), ivColor);

  // Booleans, strings and foreign records are refused and nothing is written.
  EXPECT_EQ(ErrorOf([&] { IKGetValue(&t, QStringLiteral("Visible")); }), "Invalid property type");
  EXPECT_EQ(ErrorOf([&] { IKSetValue(&t, QStringLiteral("Visible"), TIKValue(0)); }), "Invalid property type");
  // The refused write offered 0, so a value that is still true shows that the setter wasn't
  // reached.
  EXPECT_TRUE(t.FVisible);
  EXPECT_EQ(ErrorOf([&] { IKSetValue(&t, QStringLiteral("Name"), TIKValue(1)); }), "Invalid property type");
  EXPECT_EQ(ErrorOf([&] { IKGetValue(&t, QStringLiteral("Area")); }), "Unsupported structure");
  EXPECT_EQ(ErrorOf([&] { IKSetValue(&t, QStringLiteral("Area"), TIKValue(TIKRect{})); }), "Unsupported structure");
  // A value of the wrong kind for the property, a read-only property, a failing setter.
  EXPECT_EQ(ErrorOf([&] { IKSetValue(&t, QStringLiteral("Height"), TIKValue(TIKPoint{})); }), "Invalid int value");
  EXPECT_EQ(ErrorOf([&] { IKSetValue(&t, QStringLiteral("Fixed"), TIKValue(1)); }), "Read-only property");
  // An exception thrown by the setter reaches the caller with its own message.
  EXPECT_EQ(ErrorOf([&] { IKSetValue(&t, QStringLiteral("Fragile"), TIKValue(1)); }), "setter failed");
}

TEST(IKValue, PersistentSetValueAndPropertyNames) {
  TDerivedTarget t;
  // A name without a property goes to the custom hook first, and the change notice follows. A
  // declared one, as with extra below, is written directly and gives the notice alone.
  t.SetValue(QStringLiteral("Missing"), TIKValue(5));
  EXPECT_EQ(t.Calls, (QStringList{QStringLiteral("custom:Missing"), QStringLiteral("changed")}));
  EXPECT_EQ(t.CustomValue.AsInt(), 5);
  t.Calls.clear();
  t.SetValue(QStringLiteral("extra"), TIKValue(9));
  EXPECT_EQ(t.Calls, QStringList{QStringLiteral("changed")});
  EXPECT_EQ(t.FExtra, 9);
  EXPECT_TRUE(t.PropertyExists(QStringLiteral("HEIGHT")));
  EXPECT_FALSE(t.PropertyExists(QStringLiteral("Missing")));

  const QStringList& names = t.PropertyNames();
  // Comparing addresses shows that the list is kept and handed out by reference, not rebuilt on
  // each call.
  EXPECT_EQ(&names, &t.PropertyNames());
  // The list is narrower than PropertyExists: Height is found above but isn't listed here.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Extra"), QStringLiteral("Weight")}));
}
