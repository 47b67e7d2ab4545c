#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "media/UMFEncoderH264.h"
#include "recording/UKComposeFrame.h"
#include "tests/recording/ClickRingOptions.h"
#include "platform/screen/XScreenGrabber.h"
#include "tests/support/TestSupport.h"

// Xlib's short macros come last.
#include "tests/platform/screen/XTestSupport.h"

namespace {

// A composer with its output, made and drawn on the test's thread.
struct TComposed {
  explicit TComposed(const TKVideoRecorderOptions& AData) : Layout(VideoLayoutOf(AData)) {
    Output.assign(size_t(Layout.VideoWidth) * Layout.VideoHeight * 4, 0);
    Composer = std::make_unique<TKFrameComposer>(AData, Layout, Output.data());
    Composer->InitGraphics();
  }
  // Every pixel of the screen or camera picture as AColor (0xRRGGBB).
  void Fill(uint8_t* APixels, int AW, int AH, uint32_t AColor) {
    for (int i = 0; i < AW * AH; ++i) reinterpret_cast<uint32_t*>(APixels)[i] = 0xFF000000u | AColor;
  }
  // The pixel (x, y) of the output as 0xRRGGBB.
  uint32_t At(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(Output.data())[size_t(y) * Layout.VideoWidth + x] & 0xFFFFFF;
  }
  TKVideoLayout Layout;
  std::vector<uint8_t> Output;
  std::unique_ptr<TKFrameComposer> Composer;
};

int Red(uint32_t c) { return int(c >> 16) & 0xFF; }
int Green(uint32_t c) { return int(c >> 8) & 0xFF; }

TKVideoRecorderOptions ScreenOptions(int w, int h) {
  TKVideoRecorderOptions o;
  o.RecordScreen = true;
  o.ScreenWidth = w;
  o.ScreenHeight = h;
  o.OutputBkColor = 0;
  return o;
}

// A screen with the left click's ring: red, opaque, 20 across, 2 thick, for 300 ms.
TKVideoRecorderOptions RingOptions(int w, int h) {
  TKVideoRecorderOptions o = ScreenOptions(w, h);
  SetClickRing(o);
  return o;
}

TKVideoRecorderOptions CameraOptions(int w, int h, int scale, int mask) {
  TKVideoRecorderOptions o;
  o.RecordCamera = true;
  o.CameraWidth = w;
  o.CameraHeight = h;
  o.CameraScale = scale;
  o.CameraMask = mask;
  o.CameraOpacity = 100;
  return o;
}

QString SavePicture(const QTemporaryDir& ADir, const QString& AName, int w, int h, QRgb AColor) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(AColor);
  const QString path = ADir.filePath(AName);
  EXPECT_TRUE(img.save(path));
  return path;
}

}  // namespace

TEST(ComposeFrameTest, OutputSizeFollowsTheSources) {
  struct Case {
    const char* Name;
    TKVideoRecorderOptions Data;
    int W, H, CameraX, CameraY;
    bool Video;
  };
  TKVideoRecorderOptions none;
  const Case cases[] = {
      {"odd capture", ScreenOptions(1365, 767), 1364, 766, 0, 0, true},
      {"camera only", CameraOptions(640, 480, 4, 0), 320, 240, 0, 0, true},
      {"camera in a circle", CameraOptions(640, 480, 4, 3), 240, 240, -40, 0, true},
      {"camera in a tall circle", CameraOptions(480, 640, 4, 3), 240, 240, 0, -40, true},
      {"no source", none, 0, 0, 0, 0, false},
      {"camera of no size", CameraOptions(0, 480, 4, 0), 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TKVideoLayout l = VideoLayoutOf(c.Data);
    EXPECT_EQ(l.VideoWidth, c.W);
    EXPECT_EQ(l.VideoHeight, c.H);
    EXPECT_EQ(l.CameraX, c.CameraX);
    EXPECT_EQ(l.CameraY, c.CameraY);
    EXPECT_EQ(l.Video, c.Video);
  }
  // The screen bitmap keeps the full capture: an odd last column is drawn off the output.
  TKVideoRecorderOptions odd = ScreenOptions(1365, 767);
  TComposed f(odd);
  ASSERT_NE(f.Composer->ScreenPixels(), nullptr);
  f.Fill(f.Composer->ScreenPixels(), 1365, 767, 0x204060);
  f.Composer->ComposeFrame(0, TKCursorFrame());
  EXPECT_EQ(f.At(1363, 765), 0x204060u);
}

TEST(ComposeFrameTest, ClickRingGrowsAndFades) {
  struct Case {
    int t, Click;
    bool Visible;
    float Radius, Alpha, Stop0;
  };
  // LESize 20, LEThickness 2, LEDuration 300, LEOpacity 1.
  const Case cases[] = {
      {150, 0, true, 14, 1, 0.6f},        // half way: r 10, h 0.1
      {270, 0, true, 22, 0.5f, 0.778f},   // d / D = 0.9: half the opacity
      {301, 0, false, 0, 0, 0},           // the ring's life is over
      {100, -1000, false, 0, 0, 0},       // no click yet
      {100, -1, false, 0, 0, 0},          // fewer than two samples
      {1000, 1020, false, 0, 0, 0},       // a frame before the click
      {1033, 1020, true, 4.8667f, 1, 0},  // d = 13
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t << " click " << c.Click);
    const TKClickRing ring = ClickRingOf(c.t, c.Click, 1, 20, 2, 300);
    ASSERT_EQ(ring.Visible, c.Visible);
    if (!c.Visible) continue;
    EXPECT_NEAR(ring.Radius, c.Radius, 1e-3);
    EXPECT_NEAR(ring.Alpha, c.Alpha, 1e-5);
    if (c.t == 150) {
      EXPECT_NEAR(ring.Stops[0], 0.6f, 1e-6);
      EXPECT_NEAR(ring.Stops[1], 0.7f, 1e-6);
      EXPECT_NEAR(ring.Stops[2], 0.9f, 1e-6);
      EXPECT_EQ(ring.Stops[3], 1.0f);
    }
  }
  // The ring on a frame: coloured between the stops, not at its centre nor beyond its edge.
  TKVideoRecorderOptions o = RingOptions(200, 200);  // red
  TComposed f(o);
  TKCursorFrame cursor;
  cursor.HasPosition = true;
  cursor.Cursor.Position = {50, 50};
  cursor.LastLeft.Time = 0;
  cursor.LastLeft.Position = {100, 100};
  f.Composer->ComposeFrame(150, cursor);
  EXPECT_GT(Red(f.At(111, 100)), 200);  // 0.8 of ρ = 14
  EXPECT_EQ(f.At(100, 100), 0u);
  EXPECT_EQ(f.At(116, 100), 0u);
  f.Composer->ComposeFrame(270, cursor);
  EXPECT_NEAR(Red(f.At(119, 100)), 128, 12);  // 0.86 of ρ = 22, at half alpha
  for (const int t : {301, 1000}) {
    f.Composer->ComposeFrame(t, cursor);
    EXPECT_EQ(f.At(119, 100), 0u) << t;
  }
  cursor.LastLeft.Time = -1000;
  f.Composer->ComposeFrame(150, cursor);
  EXPECT_EQ(f.At(111, 100), 0u);
}

// A frame is drawn again only when its picture can differ from the one in the output: a new screen
// picture, the pointer moved or changed shape, a click, a ring that is growing or has just gone;
// a camera layer is always drawn.
TEST(ComposeFrameTest, ChangedFramesOnlyAreDrawnAgain) {
  TKVideoRecorderOptions o = RingOptions(200, 200);
  o.ShowCursor = true;
  o.ScaleCursor = 100;
  TComposed f(o);
  f.Fill(f.Composer->ScreenPixels(), 200, 200, 0x204060);
  TKCursorFrame cursor;
  cursor.HasPosition = true;
  cursor.Cursor.Position = {50, 50};
  QByteArray shape(8 * 8 * 4, char(0xFF));
  cursor.Pointer.Width = cursor.Pointer.Height = 8;
  cursor.Pointer.Pitch = 32;
  cursor.Pointer.PointerShapeBufferSize = uint32_t(shape.size());
  cursor.Pointer.PointerShapeBuffer = shape;

  struct Step {
    const char* Name;
    int t;
    bool ScreenChanged;
    std::function<void(TKCursorFrame&)> Change;
    bool Drawn;
  };
  const Step steps[] = {
      {"first frame", 0, false, nullptr, true},
      {"nothing changed", 33, false, nullptr, false},
      {"the sample's time alone", 66, false, [](TKCursorFrame& c) { c.Cursor.Time = 66; }, false},
      {"new screen picture", 100, true, nullptr, true},
      {"still again", 133, false, nullptr, false},
      {"pointer moved", 166, false,
       [](TKCursorFrame& c) {
         c.Cursor.Position = {60, 50};
       },
       true},
      {"pointer shape", 200, false,
       [](TKCursorFrame& c) { c.Pointer.PointerShapeBuffer = QByteArray(8 * 8 * 4, char(0x80)); }, true},
      {"pointer hidden", 233, false, [](TKCursorFrame& c) { c.HasPosition = false; }, true},
      {"pointer back", 266, false, [](TKCursorFrame& c) { c.HasPosition = true; }, true},
      {"click: a ring grows", 300, false,
       [](TKCursorFrame& c) {
         c.LastLeft.Time = 290;
         c.LastLeft.Position = {100, 100};
       },
       true},
      {"ring still growing", 333, false, nullptr, true},
      {"ring at its end", 590, false, nullptr, true},
      {"ring just gone", 620, false, nullptr, true},
      {"still after the ring", 653, false, nullptr, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    if (s.Change) s.Change(cursor);
    if (s.ScreenChanged) f.Fill(f.Composer->ScreenPixels(), 200, 200, 0x406020);
    EXPECT_EQ(f.Composer->ComposeChangedFrame(s.t, cursor, s.ScreenChanged), s.Drawn);
  }
  // What a skipped frame leaves in the output is the picture a drawn one would give.
  const std::vector<uint8_t> kept = f.Output;
  f.Composer->ComposeFrame(686, cursor);
  EXPECT_EQ(f.Output, kept);

  TComposed camera(CameraOptions(64, 48, 9, 0));
  for (int t : {0, 33, 66}) EXPECT_TRUE(camera.Composer->ComposeChangedFrame(t, TKCursorFrame(), false)) << t;
}

// A frame with nothing over the screen is the screen's own block, not drawn; one with a pointer or a
// small ring is the screen's block and the output drawn in a part around them, in whole blocks of the
// 4:2:0 kernel; a large ring draws the whole output. Every frame's picture (the block, the block
// with the part, the output, or the last one again) is what drawing the whole frame gives, also at
// the pointer's scaled and smoothed edges and when it comes back to where it was drawn before.
TEST(ComposeFrameTest, TakesTheScreenAsItIsWhereNothingGoesOverIt) {
  TKVideoRecorderOptions o = RingOptions(64, 48);
  o.ShowCursor = true;
  o.ScaleCursor = 150;
  TComposed f(o), reference(o);
  f.Fill(f.Composer->ScreenPixels(), 64, 48, 0x204060);
  TKCursorFrame cursor;
  cursor.Cursor.Position = {21, 19};
  QByteArray shape(8 * 8 * 4, char(0xFF));
  cursor.Pointer.Width = cursor.Pointer.Height = 8;
  cursor.Pointer.Pitch = 32;
  cursor.Pointer.HotSpot = {3, 3};
  cursor.Pointer.PointerShapeBufferSize = uint32_t(shape.size());
  cursor.Pointer.PointerShapeBuffer = shape;

  using F = TKFrameComposer::TFrame;
  struct Step {
    const char* Name;
    int t;
    bool ScreenChanged;
    std::function<void(TKCursorFrame&)> Change;
    F Frame;
  };
  const Step steps[] = {
      {"first frame, no pointer yet", 0, false, nullptr, F::Screen},
      {"nothing changed", 33, false, nullptr, F::Unchanged},
      {"new screen picture", 66, true, nullptr, F::Screen},
      {"pointer appears", 100, false, [](TKCursorFrame& c) { c.HasPosition = true; }, F::ScreenAndPart},
      {"still", 133, false, nullptr, F::Unchanged},
      {"new screen under the pointer", 150, true, nullptr, F::ScreenAndPart},
      {"pointer hidden", 166, false, [](TKCursorFrame& c) { c.HasPosition = false; }, F::Screen},
      {"pointer back where it was drawn", 200, false, [](TKCursorFrame& c) { c.HasPosition = true; }, F::ScreenAndPart},
      {"a pointer without a picture", 233, false, [](TKCursorFrame& c) { c.Pointer.Width = 0; }, F::Screen},
      {"it moves", 266, false,
       [](TKCursorFrame& c) {
         c.Cursor.Position = {30, 30};
       },
       F::Unchanged},
      {"click: a small ring", 300, false,
       [](TKCursorFrame& c) {
         c.LastLeft.Time = 290;
         c.LastLeft.Position = {30, 30};
       },
       F::ScreenAndPart},
      {"the ring grown over most of it", 580, false, nullptr, F::Output},
      {"ring gone", 620, false, nullptr, F::Screen},
      {"new screen picture again", 653, true, nullptr, F::Screen},
  };
  std::vector<uint8_t> shown;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    if (s.Change) s.Change(cursor);
    if (s.ScreenChanged) f.Fill(f.Composer->ScreenPixels(), 64, 48, 0x406020 + uint32_t(s.t));
    const F frame = f.Composer->ComposeOrTakeScreen(s.t, cursor, s.ScreenChanged);
    EXPECT_EQ(int(frame), int(s.Frame));
    if (frame == F::Screen || frame == F::ScreenAndPart)
      shown.assign(f.Composer->ScreenPixels(), f.Composer->ScreenPixels() + 64 * 48 * 4);
    if (frame == F::ScreenAndPart) {
      const TKPart& p = f.Composer->DrawnPart();
      EXPECT_TRUE(p.X % 16 == 0 && p.W % 16 == 0 && p.Y % 2 == 0 && p.H % 2 == 0 && p.W > 0 && p.H > 0);
      EXPECT_LE(int64_t(p.W) * p.H * 2, 64 * 48);
      for (int y = p.Y; y < p.Y + p.H; ++y)
        std::memcpy(&shown[size_t(y * 64 + p.X) * 4], &f.Output[size_t(y * 64 + p.X) * 4], size_t(p.W) * 4);
    }
    if (frame == F::Output) shown = f.Output;
    std::memcpy(reference.Composer->ScreenPixels(), f.Composer->ScreenPixels(), 64 * 48 * 4);
    reference.Composer->ComposeFrame(s.t, cursor);
    // Alpha aside (the encoder reads colour only), the same picture.
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i % 4 == 3) continue;
      ASSERT_EQ(shown[i], reference.Output[i]) << "byte " << i << " (" << i / 4 % 64 << ", " << i / 4 / 64 << ")";
    }
  }

  // Whatever goes over the screen, or an output of another size, is drawn.
  TKCursorFrame at;
  at.HasPosition = true;
  at.Cursor.Position = {10, 10};
  QTemporaryDir dir;
  struct Case {
    const char* Name;
    std::function<void(TKVideoRecorderOptions&)> Set;
    bool Alone;
    F Base;  // what the frame is made of
  };
  const Case cases[] = {
      {"plain screen", nullptr, true, F::Screen},
      {"pointer effect", [](TKVideoRecorderOptions& p) { p.CursorEffect = true, p.CESize = 5; }, false,
       F::ScreenAndPart},
      {"large pointer effect", [](TKVideoRecorderOptions& p) { p.CursorEffect = true, p.CESize = 30; }, false,
       F::Output},
      {"logo",
       [&](TKVideoRecorderOptions& p) {
         p.Logo = true;
         p.LogoFileName = SavePicture(dir, QStringLiteral("logo.png"), 8, 8, qRgb(255, 0, 0));
       },
       false, F::Output},
      {"odd width", [](TKVideoRecorderOptions& p) { p.ScreenWidth = 65; }, false, F::Output},
      {"camera too",
       [](TKVideoRecorderOptions& p) {
         p.RecordCamera = true;
         p.CameraWidth = 32;
         p.CameraHeight = 24;
       },
       false, F::Output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKVideoRecorderOptions p = ScreenOptions(64, 48);
    if (c.Set) c.Set(p);
    TComposed g(p);
    EXPECT_EQ(g.Composer->ScreenAlone(0, at), c.Alone);
    EXPECT_EQ(int(g.Composer->ComposeOrTakeScreen(0, at, true)), int(c.Base));
  }
}

TEST(ComposeFrameTest, PointerLandsByItsHotSpotAndScale) {
  const D2D1_RECT_F r = PointerRectOf(100, 100, {4, 2}, 32, 32, 200);
  EXPECT_FLOAT_EQ(r.left, 92);
  EXPECT_FLOAT_EQ(r.top, 96);
  EXPECT_FLOAT_EQ(r.right, 156);
  EXPECT_FLOAT_EQ(r.bottom, 160);

  TKVideoRecorderOptions o = ScreenOptions(200, 200);
  o.ShowCursor = true;
  o.ScaleCursor = 200;
  o.CursorEffect = true;
  o.CEId = 0;
  o.CEColor = 0x00FF00;
  o.CEOpacity = 1;
  o.CESize = 10;
  TComposed f(o);
  TKCursorFrame cursor;
  cursor.Cursor.Position = {100, 100};
  cursor.Pointer.Width = cursor.Pointer.Height = 32;
  cursor.Pointer.Pitch = 128;
  cursor.Pointer.HotSpot = {4, 2};
  cursor.Pointer.PointerShapeBuffer = QByteArray(32 * 128, char(0xFF));
  cursor.Pointer.PointerShapeBufferSize = 32 * 128;
  // Before the cursor thread gives a position neither the pointer nor its effect is drawn.
  f.Composer->ComposeFrame(0, cursor);
  EXPECT_EQ(f.At(100, 100), 0u);
  EXPECT_EQ(f.At(120, 120), 0u);
  cursor.HasPosition = true;
  f.Composer->ComposeFrame(0, cursor);
  EXPECT_EQ(f.At(94, 98), 0xFFFFFFu);
  EXPECT_EQ(f.At(154, 158), 0xFFFFFFu);
  EXPECT_EQ(f.At(90, 150), 0u);
  EXPECT_EQ(f.At(158, 158), 0u);
  // A shape whose bytes fall short of its size is not drawn.
  cursor.Pointer.PointerShapeBuffer.truncate(100);
  f.Composer->ComposeFrame(0, cursor);
  EXPECT_EQ(f.At(150, 150), 0u);
  // The highlight disc around the pointer shows without the pointer over it.
  EXPECT_GT(Green(f.At(100, 100)), 200);
  EXPECT_EQ(f.At(100, 112), 0u);
}

TEST(ComposeFrameTest, LogoByPositionScaleAndOpacity) {
  QTemporaryDir dir;
  TKVideoRecorderOptions o = ScreenOptions(1920, 1080);
  o.Logo = true;
  o.LogoFileName = SavePicture(dir, QStringLiteral("logo.png"), 200, 100, qRgb(255, 0, 0));
  o.LogoScale = 10;
  o.LogoPosition = 4;
  o.LogoMarginsX = o.LogoMarginsY = 10;
  o.LogoOpacity = 4;
  TComposed f(o);
  ASSERT_TRUE(f.Composer->HasLogo());
  f.Composer->ComposeFrame(0, TKCursorFrame());
  // (1660, 945) to (1910, 1070), at half opacity over black.
  EXPECT_NEAR(Red(f.At(1661, 946)), 128, 3);
  EXPECT_NEAR(Red(f.At(1908, 1068)), 128, 3);
  EXPECT_EQ(f.At(1657, 946), 0u);
  EXPECT_EQ(f.At(1912, 1072), 0u);

  // Indexes out of range and files that are no pictures.
  struct Case {
    const char* Name;
    QString File;
    int Scale, Opacity;
    bool Shown;
  };
  QFile broken(dir.filePath(QStringLiteral("broken.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("\x89PNG not really");
  broken.close();
  const Case cases[] = {
      {"scale beyond the table", o.LogoFileName, 99, 4, true},
      {"opacity beyond the table", o.LogoFileName, 10, 99, true},
      {"missing file", dir.filePath(QStringLiteral("none.png")), 10, 4, false},
      {"broken file", broken.fileName(), 10, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKVideoRecorderOptions p = o;
    p.LogoFileName = c.File;
    p.LogoScale = c.Scale;
    p.LogoOpacity = c.Opacity;
    TComposed g(p);
    EXPECT_EQ(g.Composer->HasLogo(), c.Shown);
    g.Composer->ComposeFrame(0, TKCursorFrame());
    if (c.Shown) {
      EXPECT_GT(Red(g.At(1800, 1000)), 100);
    }
  }
  // Scale index 99 counts as 1: 200 × 100 at (1710, 970).
  TKVideoRecorderOptions p = o;
  p.LogoScale = 99;
  p.LogoOpacity = 9;
  TComposed g(p);
  g.Composer->ComposeFrame(0, TKCursorFrame());
  EXPECT_EQ(g.At(1711, 971), 0xFF0000u);
  EXPECT_EQ(g.At(1708, 971), 0u);
}

TEST(ComposeFrameTest, CameraLayerMaskBorderAndMirror) {
  // Camera only, 320 × 240 from 640 × 480: left quarter blue, the rest green.
  auto paint = [](TComposed& f, int w, int h) {
    uint32_t* p = reinterpret_cast<uint32_t*>(f.Composer->CameraPixels());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p[y * w + x] = x < w / 4 ? 0xFF0000FFu : 0xFF00FF00u;
  };
  {
    SCOPED_TRACE("circle");
    TComposed f(CameraOptions(640, 480, 4, 3));
    paint(f, 640, 480);
    f.Composer->ComposeFrame(0, TKCursorFrame());
    // 240 × 240, the camera's middle at (−40, 0): the blue quarter reaches x = 40 − 40 = 40.
    EXPECT_EQ(f.At(120, 120), 0x00FF00u);
    EXPECT_EQ(f.At(30, 120), 0x0000FFu);
    EXPECT_EQ(f.At(3, 3), 0u);  // outside the circle
  }
  {
    SCOPED_TRACE("border faded with the camera");
    TKVideoRecorderOptions o = CameraOptions(640, 480, 4, 0);
    o.CameraBorderWidth = 4;
    o.CameraBorderColor = 0xFFFFFF;
    TComposed f(o);
    paint(f, 640, 480);
    f.Composer->ComposeFrame(0, TKCursorFrame());
    EXPECT_EQ(f.At(200, 0), 0xFFFFFFu);
    EXPECT_EQ(f.At(200, 3), 0xFFFFFFu);
    EXPECT_EQ(f.At(200, 4), 0x00FF00u);
    EXPECT_EQ(f.At(316, 120), 0xFFFFFFu);
    EXPECT_EQ(f.At(315, 120), 0x00FF00u);
    o.CameraOpacity = 50;
    TComposed g(o);
    paint(g, 640, 480);
    g.Composer->ComposeFrame(0, TKCursorFrame());
    EXPECT_NEAR(Red(g.At(200, 2)), 128, 3);
    EXPECT_NEAR(Green(g.At(200, 100)), 128, 3);
  }
  // Mirrored with and without the key: the camera lands in the same place.
  for (const int mask : {0, 3}) {
    SCOPED_TRACE(mask);
    std::vector<uint8_t> outputs[2];
    for (const bool key : {false, true}) {
      TKVideoRecorderOptions o = CameraOptions(640, 480, 4, mask);
      o.CameraFlipH = true;
      o.CameraFlipV = true;
      o.CameraChroma = key;
      o.CameraChColor = 0xFF00FF;  // a colour the picture does not hold
      o.CameraChTol = 0;
      TComposed f(o);
      ASSERT_TRUE(f.Composer->HasChromaKey());
      paint(f, 640, 480);
      f.Composer->ComposeFrame(0, TKCursorFrame());
      outputs[key] = f.Output;
      // mirrored: the blue quarter is on the right now
      EXPECT_EQ(f.At(f.Layout.VideoWidth - 10, 100), 0x0000FFu);
      EXPECT_EQ(f.At(10, 100), 0x00FF00u);
    }
    int differ = 0;
    for (size_t i = 0; i < outputs[0].size(); i += 4)
      if (std::abs(int(outputs[0][i]) - int(outputs[1][i])) > 8 ||
          std::abs(int(outputs[0][i + 1]) - int(outputs[1][i + 1])) > 8)
        ++differ;
    EXPECT_EQ(differ, 0);
  }
}

TEST(ComposeFrameTest, BackgroundFitsBehindTheKeyedCamera) {
  struct Case {
    int Mode, Left, Top, W, H;
  };
  const Case cases[] = {{0, 0, 0, 640, 640},
                        {2, 0, 140, 640, 360},
                        {3, -249, 0, 1138, 640},
                        {1, -320, -40, 1280, 720},
                        {7, 0, 0, 640, 640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode);
    const TKBackgroundPlacement p = PlaceBackground(c.Mode, 1280, 720, 640, 640);
    EXPECT_EQ(p.Left, c.Left);
    EXPECT_EQ(p.Top, c.Top);
    EXPECT_EQ(p.Width, c.W);
    EXPECT_EQ(p.Height, c.H);
  }
  EXPECT_EQ(BackgroundVideoTime(5300, 2000), 1300);
  EXPECT_EQ(BackgroundVideoTime(1500, 2000), 1500);
  EXPECT_EQ(BackgroundVideoTime(700, 0), 0);  // no duration: the first frame

  // A green camera keyed out entirely over a yellow picture fitted into 640 × 640.
  QTemporaryDir dir;
  for (const int blur : {0, 6}) {
    SCOPED_TRACE(blur);
    TKVideoRecorderOptions o = CameraOptions(640, 640, 9, 0);
    o.OutputBkColor = 0x000000;
    o.CameraChroma = true;
    o.CameraChColor = 0x00FF00;
    o.CameraChTol = 10;
    o.CameraBack = true;
    o.CameraBackFile = SavePicture(dir, QStringLiteral("back.png"), 1280, 720, qRgb(255, 255, 0));
    o.CameraBackScaleMode = 2;
    o.CameraBackBlur = blur;
    TComposed f(o);
    ASSERT_TRUE(f.Composer->HasBackground());
    EXPECT_FALSE(f.Composer->BackgroundIsVideo());
    f.Fill(f.Composer->CameraPixels(), 640, 640, 0x00FF00);
    f.Composer->ComposeFrame(0, TKCursorFrame());
    EXPECT_EQ(f.At(320, 320), 0xFFFF00u);
    EXPECT_EQ(f.At(320, 100), 0u);
    EXPECT_EQ(f.At(320, 139), 0u);
    EXPECT_EQ(f.At(320, 141 + 3 * blur), 0xFFFF00u);
    if (blur == 0) {
      EXPECT_EQ(f.At(320, 498), 0xFFFF00u);
    }
  }
  // A background file that is no picture is left out: the camera shows keyed over nothing.
  TKVideoRecorderOptions o = CameraOptions(640, 640, 9, 0);
  o.CameraChroma = true;
  o.CameraBack = true;
  o.CameraBackFile = dir.filePath(QStringLiteral("missing.png"));
  TComposed f(o);
  EXPECT_FALSE(f.Composer->HasBackground());
}

// A background video of 2 s, red in its first second and blue in its second, loops behind the keyed
// camera: at 5,300 ms it shows its frame of 1,300.
TEST(ComposeFrameTest, BackgroundVideoLoops) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("back"));
  {
    TMFEncoderH264Ex enc;
    enc.SetParams(64, 64, 10, 90, false, 44100, 16000, name);
    ASSERT_EQ(enc.StartEncode(), 0);
    std::vector<uint32_t> frame(64 * 64);
    for (int i = 0; i < 20; ++i) {
      std::fill(frame.begin(), frame.end(), i < 10 ? 0xFFFF0000u : 0xFF0000FFu);
      ASSERT_EQ(enc.AddVideoFrame(reinterpret_cast<const uint8_t*>(frame.data())), 0);
    }
    ASSERT_EQ(enc.StopEncode(), 0);
  }
  TKVideoRecorderOptions o = CameraOptions(64, 64, 9, 0);
  o.CameraChroma = true;
  o.CameraChColor = 0x00FF00;
  o.CameraChTol = 10;
  o.CameraBack = true;
  o.CameraBackFile = name + QStringLiteral(".mp4");
  TComposed f(o);
  ASSERT_TRUE(f.Composer->HasBackground());
  ASSERT_TRUE(f.Composer->BackgroundIsVideo());
  f.Fill(f.Composer->CameraPixels(), 64, 64, 0x00FF00);
  const struct {
    int t;
    bool Blue;
  } cases[] = {{300, false}, {1300, true}, {4500, false}, {5300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    f.Composer->ComposeFrame(c.t, TKCursorFrame());
    const uint32_t p = f.At(32, 32);
    EXPECT_EQ(Red(p) > 200, !c.Blue);
    EXPECT_EQ((p & 0xFF) > 200, c.Blue);
  }
}

// A screen picture handed out by the grabber is the server's shared image, whose fourth byte the
// server may leave 0; drawing reads the screen as opaque, so a frame drawn over such a picture (a
// lens, the whole output) shows the same colours as over an opaque one.
TEST(ComposeFrameTest, ASharedPictureWithoutAlphaDrawsAsOpaque) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "scripts/test starts the X display";
  TPrivateXServer server;
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  TXScreenGrabber grabber(server.Name());
  ASSERT_TRUE(grabber.Open({0, 0, 64, 48})) << grabber.ErrorText.toStdString();
  TScreenPicture shared = grabber.Grab();
  ASSERT_TRUE(shared);
  ASSERT_TRUE(shared.Shared());

  struct Case {
    const char* Name;
    int Effect;  // -1: none, the whole output drawn; 1: magnifier; 2: fisheye lens
  };
  for (const Case c : {Case{"whole output", -1}, Case{"magnifier", 1}, Case{"fisheye lens", 2}}) {
    SCOPED_TRACE(c.Name);
    TKVideoRecorderOptions o = ScreenOptions(64, 48);
    o.CursorEffect = c.Effect > 0;
    o.CEId = std::max(c.Effect, 0);
    o.CESize = 12;
    o.CEZoom = 2;
    TKCursorFrame cursor;
    cursor.HasPosition = true;
    cursor.Cursor.Position = {32, 24};
    // The same colours, one picture opaque, the other with the fourth byte 0.
    TComposed opaque(o), bare(o);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint32_t colour = uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x40;
        reinterpret_cast<uint32_t*>(opaque.Composer->ScreenPixels())[y * 64 + x] = 0xFF000000u | colour;
        reinterpret_cast<uint32_t*>(shared.Data())[y * 64 + x] = colour;
      }
    TScreenPicture* block = bare.Composer->ScreenBlock();
    ASSERT_TRUE(block);
    block->Swap(shared);
    bare.Composer->ScreenBlockSwapped();
    opaque.Composer->ComposeFrame(0, cursor);
    bare.Composer->ComposeFrame(0, cursor);
    int differ = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) differ += opaque.At(x, y) != bare.At(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_NE(bare.At(32, 24), 0u);
    // Drawn in the lens's part only, over a picture not made opaque by a whole frame yet.
    if (c.Effect > 0) {
      // The same picture as newly read: its fourth byte 0 again.
      for (int i = 0; i < 64 * 48; ++i) reinterpret_cast<uint32_t*>(block->Data())[i] &= 0xFFFFFFu;
      bare.Composer->ScreenBlockSwapped();
      cursor.Cursor.Position = {20, 16};
      ASSERT_EQ(opaque.Composer->ComposeOrTakeScreen(33, cursor, true), TKFrameComposer::TFrame::ScreenAndPart);
      ASSERT_EQ(bare.Composer->ComposeOrTakeScreen(33, cursor, true), TKFrameComposer::TFrame::ScreenAndPart);
      const TKPart p = bare.Composer->DrawnPart();
      differ = 0;
      for (int y = p.Y; y < p.Y + p.H; ++y)
        for (int x = p.X; x < p.X + p.W; ++x) differ += opaque.At(x, y) != bare.At(x, y);
      EXPECT_EQ(differ, 0);
    }
    // The grabber's picture goes back for the next case.
    block->Swap(shared);
  }
}
