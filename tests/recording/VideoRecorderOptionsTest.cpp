/*
 * Pins down the recorder's options record and the functions that turn its stored numbers into
 * usable values. The first test fixes the order, number and types of the fields, mostly while
 * compiling, so a changed record stops the build rather than failing a run. The second feeds the
 * conversion functions list indexes and percentages, inside and outside their ranges. The third
 * puts a scale index, a position index and margins through the logo layout, which relies on the
 * same index meanings.
 */
#include <tuple>

#include "recording/UKVideoRecorderOptions.h"
#include "tests/support/TestSupport.h"

// The record's fields in their order and with their types: designated initialisers must follow the
// declaration order, and the structured binding needs exactly 59 fields.
TEST(VideoRecorderOptionsTest, FiftyNineFieldsInOrder) {
  // Each number or numeric string equals the field's place in the record, so a value read back
  // through a binding shows at once whether the fields have shifted: the 38th field holds "38",
  // the 59th holds 59. The flags can only be true, so for them the type checks below carry the
  // proof.
  const TKVideoRecorderOptions o{.RecordScreen = true,
                                 .ScreenWidth = 2,
                                 .ScreenHeight = 3,
                                 .ShowCursor = true,
                                 .ScaleCursor = 5,
                                 .CursorEffect = true,
                                 .CEId = 7,
                                 .CEColor = 8,
                                 .CEOpacity = 9,
                                 .CESize = 10,
                                 .CEZoom = 11,
                                 .LeftClick = true,
                                 .LEColor = 13,
                                 .LEOpacity = 14,
                                 .LESize = 15,
                                 .LEThickness = 16,
                                 .LEDuration = 17,
                                 .RightClick = true,
                                 .REColor = 19,
                                 .REOpacity = 20,
                                 .RESize = 21,
                                 .REThickness = 22,
                                 .REDuration = 23,
                                 .RecordCamera = true,
                                 .CameraWidth = 25,
                                 .CameraHeight = 26,
                                 .CameraScale = 27,
                                 .CameraMask = 28,
                                 .CameraBorderWidth = 29,
                                 .CameraBorderColor = 30,
                                 .CameraFlipH = true,
                                 .CameraFlipV = true,
                                 .CameraOpacity = 33,
                                 .CameraChroma = true,
                                 .CameraChColor = 35,
                                 .CameraChTol = 36,
                                 .CameraBack = true,
                                 .CameraBackFile = QStringLiteral("38"),
                                 .CameraBackScaleMode = 39,
                                 .CameraBackBlur = 40,
                                 .RecordMic = true,
                                 .RecordSC = true,
                                 .OutputFileName = QStringLiteral("43"),
                                 .OutputFormat = 44,
                                 .OutputFramePS = 45,
                                 .OutputFrameMode = 46,
                                 .OutputVideoQuality = 47,
                                 .OutputBkColor = 48,
                                 .OutputAudioBitrate = 49,
                                 .OutputFrameGIF = 50,
                                 .OutputGifOptimize = 51,
                                 .OutputGifColor = 52,
                                 .Logo = true,
                                 .LogoFileName = QStringLiteral("54"),
                                 .LogoPosition = 55,
                                 .LogoMarginsX = 56,
                                 .LogoMarginsY = 57,
                                 .LogoOpacity = 58,
                                 .LogoScale = 59};
  // The binding is by reference, so fN is another name for the Nth field of o, not a copy. One
  // field more or fewer in the record makes this line fail to compile.
  const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23,
               f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44,
               f45, f46, f47, f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58, f59] = o;
  using TBool = bool;
  using TInt = int32_t;
  using TSingle = float;
  // The values alone cannot tell an int32_t from a float, as 5 initialises both, so the types are
  // compared here. decltype of a binding gives the field's type without a reference, and const
  // comes from o itself. A single differing type makes the two tuples different types. This part
  // covers fields 1 to 23, where the cursor and click measures are floats.
  static_assert(std::is_same_v<
                std::tuple<decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6),
                           decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12),
                           decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18),
                           decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23)>,
                std::tuple<const TBool, const TInt, const TInt, const TBool, const TSingle, const TBool, const TInt,
                           const TColor, const TSingle, const TSingle, const TSingle, const TBool, const TColor,
                           const TSingle, const TSingle, const TSingle, const TSingle, const TBool, const TColor,
                           const TSingle, const TSingle, const TSingle, const TSingle>>);
  // Fields 24 to 42: unlike the cursor's, the camera's scale and opacity are whole numbers, an
  // index and a percentage that the functions in the next test convert.
  static_assert(
      std::is_same_v<std::tuple<decltype(f24), decltype(f25), decltype(f26), decltype(f27), decltype(f28),
                                decltype(f29), decltype(f30), decltype(f31), decltype(f32), decltype(f33),
                                decltype(f34), decltype(f35), decltype(f36), decltype(f37), decltype(f38),
                                decltype(f39), decltype(f40), decltype(f41), decltype(f42)>,
                     std::tuple<const TBool, const TInt, const TInt, const TInt, const TInt, const TInt, const TColor,
                                const TBool, const TBool, const TInt, const TBool, const TColor, const TInt,
                                const TBool, const QString, const TInt, const TInt, const TBool, const TBool>>);
  // Fields 43 to 59: the logo's opacity and scale are integers too, since they hold list indexes
  // and not factors.
  static_assert(std::is_same_v<
                std::tuple<decltype(f43), decltype(f44), decltype(f45), decltype(f46), decltype(f47), decltype(f48),
                           decltype(f49), decltype(f50), decltype(f51), decltype(f52), decltype(f53), decltype(f54),
                           decltype(f55), decltype(f56), decltype(f57), decltype(f58), decltype(f59)>,
                std::tuple<const QString, const TInt, const TInt, const TInt, const TInt, const TColor, const TInt,
                           const TInt, const TInt, const TColor, const TBool, const QString, const TInt, const TInt,
                           const TInt, const TInt, const TInt>>);
  // A copy is a plain value copy.
  TKVideoRecorderOptions copy = o;
  // QString shares its data between copies until one is changed; appending must detach the copy
  // and leave the text in o as it was.
  copy.OutputFileName += QStringLiteral("x");
  EXPECT_EQ(o.OutputFileName, QStringLiteral("43"));
  EXPECT_EQ(f59, 59);
  EXPECT_EQ(f5, 5.0f);
  EXPECT_EQ(f38, QStringLiteral("38"));
}

TEST(VideoRecorderOptionsTest, IndexEncodings) {
  // Indexes 0 to 8 are tenths, (index + 1) / 10, so 4 gives 0.5; from 9 on the steps are uneven,
  // up to 3 at index 14. Past either end the factor is 1, not the nearest entry.
  const std::pair<int, double> scales[] = {{0, 0.1},   {4, 0.5}, {8, 0.9}, {9, 1},  {10, 1.25}, {11, 1.5},
                                           {12, 1.75}, {13, 2},  {14, 3},  {15, 1}, {-1, 1},    {1000, 1}};
  for (const auto& [index, scale] : scales) {
    SCOPED_TRACE(index);
    EXPECT_DOUBLE_EQ(LogoScaleFactor(index), scale);
  }
  // The tenths rule again, but with other edges: above 9 the value stays 1, -1 gives 0 and -2
  // gives 0.1, so negative indexes do not share one fallback.
  const std::pair<int, double> opacities[] = {{0, 0.1}, {4, 0.5}, {9, 1}, {10, 1}, {99, 1}, {-1, 0}, {-2, 0.1}};
  for (const auto& [index, opacity] : opacities) {
    SCOPED_TRACE(index);
    EXPECT_DOUBLE_EQ(LogoOpacityValue(index), opacity);
  }
  // Bytes, not bits: 12000 is 96 kbit/s and 24000 is 192 kbit/s. Each index adds 4000, and an
  // index outside 0 to 3 gets the highest rate.
  const std::pair<int, int32_t> rates[] = {{0, 12000}, {1, 16000}, {2, 20000}, {3, 24000}, {4, 24000}, {-1, 24000}};
  for (const auto& [index, rate] : rates) {
    SCOPED_TRACE(index);
    EXPECT_EQ(AudioBytesPerSecond(index), rate);
  }
  EXPECT_EQ(LogoPositionOf(4), TKLogoPosition::BottomRight);
  EXPECT_EQ(LogoPositionOf(2), TKLogoPosition::Center);
  // Unknown positions fall back to the top left corner, which the placement test relies on for its
  // position 9.
  EXPECT_EQ(LogoPositionOf(5), TKLogoPosition::TopLeft);
  EXPECT_EQ(LogoPositionOf(-1), TKLogoPosition::TopLeft);
  EXPECT_EQ(CameraMaskOf(3), TKCameraMask::Circle);
  EXPECT_EQ(CameraMaskOf(1), TKCameraMask::RoundedRectangle);
  EXPECT_EQ(CameraMaskOf(4), TKCameraMask::NoOutline);
  EXPECT_EQ(CameraMaskOf(-1), TKCameraMask::NoOutline);
  EXPECT_EQ(BackgroundFitOf(0), TKBackgroundFit::ScaleToFill);
  EXPECT_EQ(BackgroundFitOf(2), TKBackgroundFit::AspectFit);
  EXPECT_EQ(BackgroundFitOf(3), TKBackgroundFit::AspectFill);
  EXPECT_EQ(BackgroundFitOf(7), TKBackgroundFit::ScaleToFill);
  // Both ends of 10 to 100 are accepted. A value outside is not clamped to the nearer end: 9 and 0
  // give a fully opaque 100, not 10.
  for (const auto& [value, percent] :
       std::initializer_list<std::pair<int, int>>{{10, 10}, {55, 55}, {100, 100}, {9, 100}, {101, 100}, {0, 100}}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(CameraOpacityPercent(value), percent);
  }
  EXPECT_DOUBLE_EQ(CameraScaleFactor(4), 0.5);
  EXPECT_DOUBLE_EQ(CameraScaleFactor(9), 1.0);
}

TEST(VideoRecorderOptionsTest, LogoPlacement) {
  TKVideoRecorderOptions o;
  // An index, not a factor: entry 10 of the scale list is 1.25.
  o.LogoScale = 10;
  o.LogoMarginsX = 10;
  o.LogoMarginsY = 10;
  struct TCase {
    int Position;
    int X, Y;
  };
  // A 200 × 100 logo at 125 % on 1920 × 1080: 250 × 125.
  const TCase cases[] = {{0, 10, 10}, {1, 1660, 10}, {2, 835, 477}, {3, 10, 945}, {4, 1660, 945}, {9, 10, 10}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Position);
    o.LogoPosition = c.Position;
    // The frame size comes before the logo size. Right and bottom positions subtract the scaled
    // logo and the margin: 1920 - 250 - 10 = 1660 and 1080 - 125 - 10 = 945. The centre ignores
    // the margins: (1920 - 250) / 2 = 835, and (1080 - 125) / 2 = 477.5 drops its half to 477,
    // unlike the scaled size below, which rounds to even.
    const TKLogoPlacement p = PlaceLogo(o, 1920, 1080, 200, 100);
    EXPECT_EQ(p.X, c.X);
    EXPECT_EQ(p.Y, c.Y);
    EXPECT_EQ(p.Width, 250);
    EXPECT_EQ(p.Height, 125);
  }
  // Halves round to even: 0.5 × 5 = 2.5 → 2.
  o.LogoScale = 4;
  EXPECT_EQ(PlaceLogo(o, 100, 100, 5, 7).Width, 2);
  // 0.5 × 7 = 3.5 goes up to 4. Both cases are needed: cutting off would give 3 here, and rounding
  // halves up would give 3 for the width.
  EXPECT_EQ(PlaceLogo(o, 100, 100, 5, 7).Height, 4);
}
