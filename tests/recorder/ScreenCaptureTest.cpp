// Still pictures: the formats written back and read again, the pointer, the logo, the camera shot,
// and the pictures that cannot be written. The screen tests draw and move the pointer on an X
// display of their own (scripts/private-display); the others need no display.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>

#include "PreviewCameraFixture.h"
#include "TestSupport.h"
#include "foundation/UKFolders.h"
#include "foundation/UKLimits.h"
#include "foundation/UKSettings.h"
#include "platform/d2d/D2DImaging.h"
#include "recorder/UKScreenCapture.h"

#include "../platform/screen/XTestSupport.h"

// clang-format off
#include <X11/Xutil.h>
// clang-format on

namespace {

// A picture of 16-pixel blocks in 216 colours, none of them black: every format but JPEG and HEIF
// keeps it exactly.
QImage Pattern(int AW, int AH) {
  QImage img(AW, AH, QImage::Format_RGB32);
  for (int y = 0; y < AH; ++y)
    for (int x = 0; x < AW; ++x) {
      const int bx = x / 16, by = y / 16;
      // Each channel is 40 + 43 * k with k from 0 to 5, so it lies between 40 and 255. Pixel (100,
      // 20) is in block 6, 1: red 40, green 83 and, since 6 / 6 + 1 / 6 is 1, blue 83. With at
      // most 216 colours the picture fits the 256-entry palette of a GIF.
      img.setPixel(x, y, qRgb(40 + 43 * (bx % 6), 40 + 43 * (by % 6), 40 + 43 * ((bx / 6 + by / 6) % 6)));
    }
  return img;
}

// Gives the likeness of two pictures in decibels, from the mean squared error over the three
// channels. An error of 8 levels everywhere gives 10 * log10(65025 / 64), about 30, the limit the
// tests use. Equal pictures would divide by zero and get 99 instead. B must be at least as large
// as A.
double Psnr(const QImage& A, const QImage& B) {
  double sum = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) sum += double(d) * d;
    }
  const double mse = sum / (3.0 * A.width() * A.height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The first pixel where the colours differ, or an empty text.
std::string FirstDifference(const QImage& A, const QImage& B) {
  // The sizes are compared first so that the loops stay inside both pictures; a file that could
  // not be decoded ends here too. The loops mask off the alpha byte, which AllOpaque looks at
  // separately.
  if (A.size() != B.size()) return "sizes differ";
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if ((A.pixel(x, y) & 0xFFFFFF) != (B.pixel(x, y) & 0xFFFFFF))
        return QStringLiteral("(%1, %2): %3 against %4")
            .arg(x)
            .arg(y)
            .arg(A.pixel(x, y), 8, 16)
            .arg(B.pixel(x, y), 8, 16)
            .toStdString();
  return {};
}

// A picture without pixels counts as opaque, so this says nothing about whether there is a
// picture.
bool AllOpaque(const QImage& AImage) {
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (qAlpha(AImage.pixel(x, y)) != 255) return false;
  return true;
}

// Each format is read back by the same decoder, with the side and pixel limits of the program, so
// a written file must also be one that these limits let in.
QImage Decode(const QString& AFile) {
  return TD2DImagingFactory({limits::kMaxPictureSide, limits::kMaxPicturePixels}).LoadFrame(AFile);
}

// Reports counts the calls, so that a missing report and a doubled one both show up, not just a
// wrong file or error.
struct TShot {
  QString File;
  QString Error;
  int Reports = 0;
};

class ScreenCaptureTest : public TTempHomeTest {
protected:
  // The base class comes first because Home is used below. Settings outlives a single test, so it
  // is reset here, and the pointer is switched off so that pictures hold just what a test puts
  // there.
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    Settings.ScreenshotSound = false;
    Settings.ScreenshotCursor = false;
    Images = Home->File(QStringLiteral("images"));
    QDir().mkpath(Images);
    AddImagesFolder(Settings, Images);
  }

  // The callback holds a reference to the caller's shot, which therefore has to live until the
  // report has come: until Capture returns, or until WaitAll when a writer is used.
  TKShotDone Into(TShot& AShot) {
    return [&AShot](const QString& AFile, const QString& AError) {
      AShot.File = AFile;
      AShot.Error = AError;
      ++AShot.Reports;
    };
  }

  // One picture; its report must have come before the capture returns.
  TShot Take(const TRect& ARect, bool ADrawLogo, const QImage& ACamera = QImage(), QImage* APicture = nullptr,
             const QString& AName = QStringLiteral("Shot 24-03-07 09-05-03-7")) {
    TShot shot;
    // No writer is passed, so nothing is left to finish later and the result can be checked right
    // after Capture.
    TKScreenCapture capture;
    capture.SetParams(ARect, ADrawLogo);
    capture.Capture(AName, ACamera, Into(shot));
    EXPECT_EQ(shot.Reports, 1);
    // Holds for failures as well: the empty rectangle is taken through here and expects an empty
    // file name in its report.
    EXPECT_EQ(shot.File, capture.FileName);
    if (APicture) *APicture = capture.Picture();
    return shot;
  }

  // Hidden files are listed too, so a leftover whose name starts with a dot would also be noticed.
  QStringList Files() const { return QDir(Images).entryList(QDir::Files | QDir::Hidden); }

  QString Images;
};

// ---- without a display ----

TEST_F(ScreenCaptureTest, PlacesTheLogoByPositionScaleAndOpacity) {
  ASSERT_TRUE(preview::GraphicsUp());
  const QString logoFile = Home->File(QStringLiteral("logo.png"));
  struct TCase {
    const char* Name;
    int W, H, LogoW, LogoH, Position, Scale, Opacity;
    bool Direct;
    QRect Expected;  // empty: no logo
  };
  // With a margin of 10, the first logo shrinks to 100 x 50 and lands at 1280 - 100 - 10 = 1170
  // and 720 - 50 - 10 = 660. Centred, (101 - 50) / 2 = 25.5 is cut to 25. Position 0 is the top
  // left and 3 the bottom left, where 200 - 30 - 10 = 160. Scale 9 is the logo's own size and
  // opacity 9 is opaque; 15 and 12 lie past the tables and give the same.
  const TCase cases[] = {
      {"bottom-right at half size", 1280, 720, 200, 100, 4, 4, 9, true, QRect(1170, 660, 100, 50)},
      {"centre of an odd width", 101, 60, 50, 20, 2, 9, 9, true, QRect(25, 20, 50, 20)},
      {"scale past the table: own size", 300, 200, 40, 30, 0, 15, 9, true, QRect(10, 10, 40, 30)},
      {"opacity past the table: opaque", 300, 200, 40, 30, 3, 9, 12, true, QRect(10, 160, 40, 30)},
      {"a project-mode picture has none", 300, 200, 40, 30, 0, 9, 9, false, QRect()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage logo(c.LogoW, c.LogoH, QImage::Format_RGB32);
    logo.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(logo.save(logoFile));
    Settings.ScreenshotLogo = true;
    Settings.ScreenshotLogoFile.Set(logoFile);
    Settings.ScreenshotLogoPosition = c.Position;
    Settings.ScreenshotLogoScale = c.Scale;
    Settings.ScreenshotLogoOpacity = c.Opacity;
    Settings.ScreenshotLogoMarginX = Settings.ScreenshotLogoMarginY = 10;
    // The frame is handed in as a camera picture, so no screen is read and the test runs without a
    // display. Its even dark blue makes each changed pixel part of the logo.
    QImage frame(c.W, c.H, QImage::Format_RGB32);
    frame.fill(qRgb(0, 0, 80));
    QImage picture;
    const TShot shot = Take({0, 0, c.W, c.H}, c.Direct, frame, &picture);
    ASSERT_TRUE(shot.Error.isEmpty()) << shot.Error.toStdString();
    ASSERT_EQ(picture.size(), QSize(c.W, c.H));
    QRect drawn;
    // Joins the changed pixels into their bounding rectangle. When nothing was drawn it stays the
    // null rectangle, which is what the last case expects.
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x)
        if (picture.pixel(x, y) != qRgb(0, 0, 80)) drawn |= QRect(x, y, 1, 1);
    EXPECT_EQ(drawn, c.Expected);
    if (!c.Expected.isEmpty()) {
      // Pure red in the middle shows that the logo is opaque: blending would have let some of the
      // blue through.
      EXPECT_EQ(picture.pixel(c.Expected.center()), qRgb(255, 0, 0));
    }
  }
}

TEST_F(ScreenCaptureTest, CameraShotIsTheFrameAsItIs) {
  const QImage frame = Pattern(640, 480);
  Settings.ScreenshotFormat = 1;
  Settings.ScreenshotCursor = true;  // a camera picture never has the pointer
  // a logo that cannot be read leaves the picture without one
  const QString broken = Home->File(QStringLiteral("broken.png"));
  // The PNG signature followed by junk: the file exists and looks like a picture at its start, but
  // cannot be decoded. That must not turn into an error for the shot.
  ASSERT_TRUE(WriteBytes(broken, QByteArray("\x89PNG\r\n\x1a\n broken")));
  Settings.ScreenshotLogo = true;
  Settings.ScreenshotLogoFile.Set(broken);
  const TShot shot = Take({0, 0, 640, 480}, true, frame, nullptr, QStringLiteral("Camera 24-03-07 09-05-03-7"));
  ASSERT_TRUE(shot.Error.isEmpty()) << shot.Error.toStdString();
  EXPECT_EQ(shot.File, JoinPath(Images, QStringLiteral("Camera 24-03-07 09-05-03-7.png")));
  EXPECT_EQ(FirstDifference(Decode(shot.File), frame), "");
}

TEST_F(ScreenCaptureTest, SameNameTwiceKeepsBothPictures) {
  QImage first(64, 48, QImage::Format_RGB32), second(64, 48, QImage::Format_RGB32);
  first.fill(qRgb(200, 10, 10));
  second.fill(qRgb(10, 200, 10));
  // 1 writes PNG and 5 HEIF. The second pass starts at "Shot 1" again although the PNG files are
  // still there, since a name is taken only together with its extension.
  for (const int format : {1, 5}) {
    SCOPED_TRACE(format);
    Settings.ScreenshotFormat = format;
    // HEIF through the writer: both names are taken while neither file is there yet
    TKScreenshotWriter writer;
    TShot a, b;
    for (auto [frame, shot] : {std::pair{&first, &a}, std::pair{&second, &b}}) {
      // The capture object is gone at the end of each loop pass, before the writer is waited for,
      // so a picture still queued must not depend on it.
      TKScreenCapture capture(&writer);
      capture.SetParams({0, 0, 64, 48}, false);
      capture.Capture(QStringLiteral("Shot 1"), *frame, Into(*shot));
    }
    // Has to come before the shots are read: until then a queued picture may not have filled in
    // its file, error and count.
    writer.WaitAll();
    ASSERT_EQ(a.Reports, 1);
    ASSERT_EQ(b.Reports, 1);
    ASSERT_TRUE(a.Error.isEmpty() && b.Error.isEmpty()) << a.Error.toStdString() << b.Error.toStdString();
    const QString ext = ScreenshotExtension(format);
    EXPECT_EQ(a.File, JoinPath(Images, QStringLiteral("Shot 1") + ext));
    EXPECT_EQ(b.File, JoinPath(Images, QStringLiteral("Shot 1 (2)") + ext));
    // The two colours tell the pictures apart, so this also shows that the second did not
    // overwrite the first. HEIF does not keep pixels exactly, hence a likeness and not equality.
    EXPECT_GT(Psnr(Decode(a.File), first), 30);
    EXPECT_GT(Psnr(Decode(b.File), second), 30);
  }
}

TEST_F(ScreenCaptureTest, FailuresAreReportedAndLeaveNoFile) {
  const QImage frame = Pattern(32, 32);
  {
    SCOPED_TRACE("an empty rectangle");
    // Left and right are both 10, so the width is 0. The rectangle is refused even though a good
    // frame is supplied.
    const TShot shot = Take({10, 10, 10, 50}, false, frame);
    EXPECT_FALSE(shot.Error.isEmpty());
    EXPECT_TRUE(shot.File.isEmpty());
  }
  {
    SCOPED_TRACE("a folder that takes no files");
    // /proc/self is a folder in which nobody, not even root, can make a file.
    Settings = TKSettings{};
    // Starting from fresh defaults drops the folder that SetUp added, which leaves /proc/self as
    // the folder added by the test.
    SetDefaultSettings(Settings);
    AddImagesFolder(Settings, QStringLiteral("/proc/self"));
    for (const int format : {0, 5}) {
      Settings.ScreenshotFormat = format;
      TKScreenshotWriter writer;
      TShot shot;
      TKScreenCapture capture(&writer);
      capture.SetParams({0, 0, 32, 32}, false);
      capture.Capture(QStringLiteral("Shot"), frame, Into(shot));
      writer.WaitAll();
      EXPECT_EQ(shot.Reports, 1);
      EXPECT_FALSE(shot.Error.isEmpty()) << format;
    }
  }
  // Looks in the folder from SetUp: the failed captures must not have fallen back on it or left a
  // partial file there.
  EXPECT_EQ(Files(), QStringList());
}

// ---- on a display of the test's own ----

// A window of one client at the top-left corner showing Pattern, with a 9 × 9 black pointer whose
// hot spot is its middle.
class TPatternWindow {
public:
  TPatternWindow(Display* ADisplay, const QImage& APattern) : FDisplay(ADisplay) {
    const int w = APattern.width(), h = APattern.height();
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or framing the window, so that window and screen
    // coordinates are the same.
    attributes.override_redirect = True;
    FWindow = XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, unsigned(w), unsigned(h), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    // A one-bit picture filled with ones serves as both the shape and the mask of the pointer,
    // which makes a solid square in the foreground colour, black. Its graphics context is made on
    // the pixmap itself, because X requires the two to have the same depth. The hot spot (4, 4) is
    // the middle of 0 to 8.
    const Pixmap shape = XCreatePixmap(FDisplay, FWindow, 9, 9, 1);
    GC one = XCreateGC(FDisplay, shape, 0, nullptr);
    XSetForeground(FDisplay, one, 1);
    XFillRectangle(FDisplay, shape, one, 0, 0, 9, 9);
    XFreeGC(FDisplay, one);
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    FCursor = XCreatePixmapCursor(FDisplay, shape, shape, &black, &white, 4, 4);
    XFreePixmap(FDisplay, shape);
    XDefineCursor(FDisplay, FWindow, FCursor);
    XMapRaised(FDisplay, FWindow);
    // Waits until the server has handled the mapping. What is drawn into a window that is not yet
    // mapped is normally lost.
    XSync(FDisplay, False);
    // the pixels go up once the window is mapped
    FPixels = APattern.convertToFormat(QImage::Format_RGB32);
    // The XImage does not copy the pixels but points into FPixels, with 32 bits for each pixel and
    // the row length that QImage uses.
    XImage* image = XCreateImage(FDisplay, DefaultVisual(FDisplay, DefaultScreen(FDisplay)), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(FPixels.bits()), unsigned(w), unsigned(h), 32,
                                 int(FPixels.bytesPerLine()));
    GC gc = XCreateGC(FDisplay, FWindow, 0, nullptr);
    XPutImage(FDisplay, FWindow, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
    XFreeGC(FDisplay, gc);
    // XDestroyImage would free the data as well, but those bytes belong to FPixels, so the pointer
    // is taken out first.
    image->data = nullptr;
    XDestroyImage(image);
    XSync(FDisplay, False);
  }
  ~TPatternWindow() {
    XDestroyWindow(FDisplay, FWindow);
    XFreeCursor(FDisplay, FCursor);
    // Waits until the server has removed the window, so that the next window or picture does not
    // meet the old one.
    XSync(FDisplay, False);
  }

private:
  // Borrowed from the driver and not closed here, so the driver has to outlive the window.
  Display* FDisplay;
  Window FWindow = 0;
  Cursor FCursor = 0;
  QImage FPixels;
};

class ScreenCaptureX : public ScreenCaptureTest {
protected:
  void SetUp() override {
    ScreenCaptureTest::SetUp();
    // These tests move the pointer and cover the corner of the screen, so they refuse to run
    // unless the variable says that the display is their own.
    ASSERT_TRUE(qEnvironmentVariableIsSet("ORL_PRIVATE_DISPLAY")) << "runs on a display of its own (recorder_screenshot)";
    Driver = std::make_unique<TXTestDriver>();
    ASSERT_TRUE(Driver->Usable());
    Shown = std::make_unique<TPatternWindow>(Driver->Handle(), Desk);
    // Parks the pointer well outside the 320 x 240 pattern, so it lies in a picture only when a
    // test moves it there.
    Driver->Move(1000, 900);
  }
  // The reverse of SetUp: the window goes first because its destructor still uses the driver's
  // display connection.
  void TearDown() override {
    Shown.reset();
    Driver.reset();
    ScreenCaptureTest::TearDown();
  }
  const QImage Desk = Pattern(320, 240);
  std::unique_ptr<TXTestDriver> Driver;
  std::unique_ptr<TPatternWindow> Shown;
};

TEST_F(ScreenCaptureX, EachFormatReadsBack) {
  struct TCase {
    int Format;
    const char* Extension;
    bool Exact;
  };
  // Format 9 is past the table and expects a BMP like format 0. The format number is part of the
  // file name, so the two do not clash.
  const TCase cases[] = {{0, ".bmp", true}, {1, ".png", true},  {2, ".gif", true}, {3, ".jpg", false},
                         {4, ".tif", true}, {5, ".heif", false}, {9, ".bmp", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    Settings.ScreenshotFormat = c.Format;
    QImage picture;
    const TShot shot = Take({0, 0, 320, 240}, false, QImage(), &picture, QStringLiteral("Shot ") + QString::number(c.Format));
    ASSERT_TRUE(shot.Error.isEmpty()) << shot.Error.toStdString();
    EXPECT_EQ(shot.File, JoinPath(Images, QStringLiteral("Shot ") + QString::number(c.Format) + c.Extension));
    // The picture in memory is checked before the file is, which tells a wrong grab from a wrong
    // encoding.
    EXPECT_EQ(FirstDifference(picture, Desk), "");
    EXPECT_TRUE(AllOpaque(picture));
    const QImage back = Decode(shot.File);
    ASSERT_EQ(back.size(), Desk.size());
    EXPECT_TRUE(AllOpaque(back));
    if (c.Exact)
      EXPECT_EQ(FirstDifference(back, Desk), "");
    else
      EXPECT_GT(Psnr(back, Desk), 30);
  }
}

TEST_F(ScreenCaptureX, RectanglePartlyOffTheScreenIsOpaqueBlackThere) {
  Settings.ScreenshotFormat = 1;
  QImage picture;
  const TShot shot = Take({-40, -20, 160, 120}, false, QImage(), &picture);
  ASSERT_TRUE(shot.Error.isEmpty()) << shot.Error.toStdString();
  ASSERT_EQ(picture.size(), QSize(200, 140));
  EXPECT_TRUE(AllOpaque(picture));
  // The rectangle starts 40 columns left of the screen and 20 rows above it, so it is 160 + 40 =
  // 200 by 120 + 20 = 140. Column 39 and row 19 are the last ones off the screen and the desk
  // begins at (40, 20). The pattern has no black, so black here cannot come from the desk.
  EXPECT_EQ(picture.pixel(39, 70), qRgb(0, 0, 0));
  EXPECT_EQ(picture.pixel(100, 19), qRgb(0, 0, 0));
  EXPECT_EQ(FirstDifference(picture.copy(40, 20, 160, 120), Desk.copy(0, 0, 160, 120)), "");
}

// A session keeps its grabber open between pictures: each picture still shows the screen as it
// is then, and what lies off the screen is opaque black on every picture, not what the memory held.
TEST_F(ScreenCaptureX, KeptGrabberReadsTheScreenAsItIsNow) {
  Settings.ScreenshotFormat = 1;
  TXScreenGrabber kept;
  // Each call builds a new capture, while the grabber passed to it is the same one throughout.
  const auto take = [&](const TRect& ARect, QImage& APicture) {
    TShot shot;
    TKScreenCapture capture(nullptr, nullptr, &kept);
    capture.SetParams(ARect, false);
    capture.Capture(QStringLiteral("Kept"), QImage(), Into(shot));
    APicture = capture.Picture();
    return shot.Error.toStdString();
  };
  QImage picture;
  ASSERT_EQ(take({0, 0, 320, 240}, picture), "");
  EXPECT_EQ(FirstDifference(picture, Desk), "");
  // Mirrored left to right, the pattern differs from the first one, so a picture left over in the
  // grabber would be noticed.
  const QImage other = Desk.mirrored(true, false);
  // Assigning alone would build the new window before destroying the old one; the reset makes sure
  // that the old one has gone first.
  Shown.reset();
  Shown = std::make_unique<TPatternWindow>(Driver->Handle(), other);
  ASSERT_EQ(take({0, 0, 320, 240}, picture), "");
  EXPECT_EQ(FirstDifference(picture, other), "");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(take({-40, -20, 160, 120}, picture), "");
    EXPECT_TRUE(AllOpaque(picture));
    EXPECT_EQ(picture.pixel(39, 70), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(100, 19), qRgb(0, 0, 0));
    EXPECT_EQ(FirstDifference(picture.copy(40, 20, 160, 120), other.copy(0, 0, 160, 120)), "");
  }
  // One picture of the first window, one of the second and three from the loop. They were all
  // asked for under the name "Kept", so each must have been given a file of its own.
  EXPECT_EQ(Files().size(), 5);
}

TEST_F(ScreenCaptureX, PointerIsDrawnAtItsHotSpotInsideTheRectangleOnly) {
  struct TCase {
    const char* Name;
    QPoint Pointer;
    bool Setting;
    bool Drawn;
  };
  // The second pointer position is still over the pattern window, so the pointer is visible on the
  // screen, but it lies right of 220 and below 160, outside the rectangle taken.
  const TCase cases[] = {{"inside", {100, 70}, true, true},
                         {"outside the rectangle", {300, 200}, true, false},
                         {"setting off", {100, 70}, false, false}};
  const TRect rect{20, 10, 220, 160};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings.ScreenshotCursor = c.Setting;
    Driver->Move(c.Pointer.x(), c.Pointer.y());
    QImage picture;
    ASSERT_TRUE(Take(rect, false, QImage(), &picture).Error.isEmpty());
    QImage expected = Desk.copy(20, 10, 200, 150);
    if (c.Drawn) {
      // the hot spot (4, 4) on the pointer, in picture pixels
      const QPoint at = c.Pointer - QPoint(20, 10) - QPoint(4, 4);
      // For the pointer at (100, 70) the square starts at 100 - 20 - 4 = 76 and 70 - 10 - 4 = 56,
      // and ends at (84, 64). Leaving out the hot spot would shift it by 4 pixels each way.
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) expected.setPixel(at.x() + x, at.y() + y, qRgb(0, 0, 0));
    }
    EXPECT_EQ(FirstDifference(picture, expected), "");
  }
}

}  // namespace
