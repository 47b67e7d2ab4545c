// The panel's screenshot button in a session on an X display of the test's own
// (scripts/private-display): what is listed for the editor, the camera's own picture, the
// pictures still being written when the session ends, and the capture frame kept out of the picture.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>

#include "PreviewCameraFixture.h"
#include "RecorderFixture.h"
#include "foundation/UKFolders.h"
#include "foundation/UKLimits.h"
#include "platform/d2d/D2DHeif.h"
#include "platform/d2d/D2DImaging.h"
#include "platform/screen/XScreenGrabber.h"
#include "recorder/UKHotkeys.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKScreenCapture.h"

// Xlib comes last: it defines short macros.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
// clang-format on

namespace {

// Reads the pixels now on the display inside ARect. The grabber writes straight into the image's
// memory, which works because rows of a 32-bit image carry no padding. A failed open or grab gives
// a null image, so callers test isNull() before they read a pixel.
QImage ScreenAt(const TRect& ARect) {
  TXScreenGrabber grabber;
  QImage picture(ARect.Width(), ARect.Height(), QImage::Format_RGB32);
  if (!grabber.Open({ARect.Left, ARect.Top, ARect.Width(), ARect.Height()}) || !grabber.Grab(picture.bits())) return {};
  return picture;
}

class RecorderScreenshotX : public RecorderFixture {
protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    // A fatal failure here makes the test framework skip the test body but still run TearDown,
    // which then finds Frame empty.
    ASSERT_TRUE(qEnvironmentVariableIsSet("ORL_PRIVATE_DISPLAY")) << "runs on a display of its own (recorder_screenshot)";
    Images = Home->File(QStringLiteral("images"));
    QDir().mkpath(Images);
    AddImagesFolder(Settings, Images);
    Settings.ScreenshotSound = false;
    Settings.ScreenshotFormat = 1;
    Frame = std::make_unique<TrecordWindow>();
    // The global only borrows the window; Frame owns it.
    recordWindow = Frame.get();
  }
  // The panel goes first, while the global frame pointer still leads to a live window. The pointer
  // is then cleared before the window is freed, so it never dangles.
  void TearDown() override {
    Panel.reset();
    recordWindow = nullptr;
    Frame.reset();
    RecorderFixture::TearDown();
  }
  // Sorted by name, which puts a "Camera ..." file ahead of a "Screenshot ..." one; the first test
  // relies on that when it looks at files[0].
  QStringList Files() const { return QDir(Images).entryList(QDir::Files, QDir::Name); }

  std::unique_ptr<TrecordWindow> Frame;
  QString Images;
};

TEST_F(RecorderScreenshotX, ListsTheScreenPictureAndKeepsTheCameraShotBeside) {
  struct TCase {
    const char* Name;
    bool Frame;
    bool CameraShot;
    int Files;
  };
  // The second file needs both a camera frame and the setting: with both there are 1 + 1 = 2
  // files, with either one lacking just the screen picture.
  const TCase cases[] = {{"camera shot", true, true, 2},
                         {"no camera frame yet", false, true, 1},
                         {"camera shot off", true, false, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Emptied for each case, since the files are counted and a leftover would raise the count.
    QDir(Images).removeRecursively();
    QDir().mkpath(Images);
    Settings.ScreenshotCameraShot = c.CameraShot;
    Sources(true, true, false, false);
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(qRgb(10, 120, 200));
    Run(false, [&] {
      // The frame has to arrive before the click, as the camera shot can only be made from a
      // picture already delivered.
      if (c.Frame) Engines.Engine(QStringLiteral("camera"))->OnFrame(frame);
      EXPECT_TRUE(Panel->btnScreenshot->isEnabled());
      Panel->btnScreenshot->click();
      Panel->close();
    });
    // One entry is expected even when two files were written: the camera's file lies in the folder
    // but is not listed.
    const TKScreenShotsArray list = Panel->screenshotslist();
    ASSERT_EQ(list.size(), 1);
    const QRegularExpression name(QStringLiteral("^Screenshot \\d\\d-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-\\d{1,3}\\.png$"));
    EXPECT_TRUE(name.match(QFileInfo(list[0].FileName).fileName()).hasMatch()) << list[0].FileName.toStdString();
    EXPECT_EQ(QFileInfo(list[0].FileName).absolutePath(), QFileInfo(Images).absoluteFilePath());
    const QStringList files = Files();
    ASSERT_EQ(files.size(), c.Files) << files.join(QLatin1Char(',')).toStdString();
    if (c.Files == 2) {
      EXPECT_TRUE(files[0].startsWith(QStringLiteral("Camera "))) << files[0].toStdString();
      // 640 x 480 is the size of the frame handed in above, which shows the file holds the
      // camera's picture at its own size.
      EXPECT_EQ(QImage(JoinPath(Images, files[0])).size(), QSize(640, 480));
    }
  }
}

TEST_F(RecorderScreenshotX, SessionEndsOnceEveryPictureIsWrittenAndListsOnlyThoseWritten) {
  Settings.ScreenshotFormat = 5;
  Sources(true, false, false, false);
  Run(false, [&] {
    // the button, then the screenshot key
    Panel->btnScreenshot->click();
    Panel->HotkeyPressed(hkScreenShot);
    EXPECT_FALSE(Panel->btnScreenshot->isDown());
    // Closes straight after two shots, with no wait for their files. The list and the files are
    // read once Run has returned, so a session that ended too early would show up as a missing
    // entry or an unreadable picture.
    Panel->close();
  });
  const TKScreenShotsArray list = Panel->screenshotslist();
  ASSERT_EQ(list.size(), 2);
  // Both shots can fall within the same second, and the second must not take the name of the
  // first.
  EXPECT_NE(list[0].FileName, list[1].FileName);
  for (const TKScreenShotRecord& r : list)
    EXPECT_FALSE(TD2DImagingFactory({limits::kMaxPictureSide, limits::kMaxPicturePixels}).LoadFrame(r.FileName).isNull());
  EXPECT_FALSE(Engines.Log.join(QLatin1Char('\n')).contains(QStringLiteral("box:")));

  // a folder that takes no files: reported, not listed
  Panel->ClearScreenshots();
  // Starting again from the defaults drops what SetUp and the first half had set, so the sound,
  // the capture rectangle and the folder are set anew.
  Settings = TKSettings{};
  SetDefaultSettings(Settings);
  Settings.ScreenshotSound = false;
  Settings.RecentCaptureRects[0] = TRect{10, 20, 650, 500};
  // This folder exists, but the kernel lets nobody create a file in it, not even root, so saving
  // fails whoever runs the test.
  AddImagesFolder(Settings, QStringLiteral("/proc/self"));
  for (const int format : {1, 5}) {
    SCOPED_TRACE(format);
    Settings.ScreenshotFormat = format;
    // Without this the message from the first format would satisfy the check for the second.
    Engines.Log.clear();
    Sources(true, false, false, false);
    Run(false, [&] {
      Panel->btnScreenshotMouseUp();
      Panel->close();
    });
    EXPECT_TRUE(Panel->screenshotslist().isEmpty());
    EXPECT_TRUE(Engines.Log.join(QLatin1Char('\n')).contains(QStringLiteral("box:The screenshot could not be saved.")))
        << Engines.Log.join(QLatin1Char('\n')).toStdString();
  }
}

TEST_F(RecorderScreenshotX, StartPageKeepsTheFrameOutOfThePicture) {
  Sources(true, false, false, false);
  // the inside of the frame's top-left handle, which lies inside the capture rectangle, is white
  const TRect handle{10, 20, 16, 26};
  auto handleShown = [&] {
    const QImage s = ScreenAt(handle);
    // The mask drops the top byte, which carries no colour in this format. Pixel (2, 2) of the
    // handle is the display's pixel (12, 22).
    return !s.isNull() && (s.pixel(2, 2) & 0xFFFFFF) == 0xFFFFFF;
  };
  bool shownBefore = false, shownAfter = false;
  Run(false, [&] {
    // Painting reaches the display some time after the window is shown, so the handle is polled
    // for. Seeing it first proves that its absence from the picture means something.
    shownBefore = WaitUntil(handleShown);
    Panel->btnScreenshotMouseUp();
    shownAfter = WaitUntil(handleShown);
    Panel->close();
  });
  EXPECT_TRUE(shownBefore);
  EXPECT_TRUE(shownAfter);
  EXPECT_FALSE(Frame->screenshotmode);
  ASSERT_EQ(Panel->screenshotslist().size(), 1);
  const QImage picture(Panel->screenshotslist()[0].FileName);
  ASSERT_FALSE(picture.isNull());
  // The picture starts at the capture rectangle's corner, so this is the same display pixel (12,
  // 22) that was white before and after the shot.
  EXPECT_NE(picture.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
}

// What another client sees happen to one window: its shape changed, unmapped, mapped, moved or
// resized.
class TWindowWatch {
public:
  // Watches over a connection of its own, so its event selection leaves the program's untouched.
  // If the display cannot be opened or lacks the shape extension, FShapeEvent stays -1 and
  // Usable() is false.
  explicit TWindowWatch(WId AWindow) : FDisplay(XOpenDisplay(nullptr)) {
    int error = 0;
    if (!FDisplay || !XShapeQueryExtension(FDisplay, &FShapeEvent, &error)) return;
    XSelectInput(FDisplay, Window(AWindow), StructureNotifyMask);
    // Shape changes belong to an extension and are not covered by the structure mask above.
    XShapeSelectInput(FDisplay, Window(AWindow), ShapeNotifyMask);
    // Throws away what happened up to now and makes sure the server has the selections before the
    // test goes on.
    Take();
  }
  ~TWindowWatch() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  bool Usable() const { return FDisplay && FShapeEvent >= 0; }
  // What happened since the last call, once the server has carried out what the program asked so far.
  QStringList Take() {
    QStringList seen;
    if (!FDisplay) return seen;
    // The order matters: first the program's requests are carried out by the server, then the
    // round trip on this connection brings in the events they caused. The other way round, late
    // events would be missed.
    QGuiApplication::sync();
    XSync(FDisplay, False);
    while (XPending(FDisplay) > 0) {
      XEvent e;
      XNextEvent(FDisplay, &e);
      // The server assigns extension event numbers at run time, so the shape event is known only
      // as base plus offset.
      if (e.type == FShapeEvent + ShapeNotify)
        seen << QStringLiteral("shape");
      else if (e.type == UnmapNotify)
        seen << QStringLiteral("unmap");
      else if (e.type == MapNotify)
        seen << QStringLiteral("map");
      else if (e.type == ConfigureNotify)
        seen << QStringLiteral("configure");
    }
    return seen;
  }

private:
  Display* FDisplay;
  int FShapeEvent = -1;
};

TEST_F(RecorderScreenshotX, WhileRecordingTheFrameIsLeftAlone) {
  Sources(true, false, false, false);
  struct TCase {
    const char* Name;
    bool Recording;
  };
  for (const TCase& c : {TCase{"start page", false}, TCase{"recording", true}}) {
    SCOPED_TRACE(c.Name);
    // Both cases share one panel, and each expects exactly one entry.
    Panel->ClearScreenshots();
    QRect before, after;
    QStringList seen;
    Run(false, [&] {
      if (c.Recording) {
        Panel->btnRec->click();
        ASSERT_TRUE(WaitUntil([&] { return Panel->ActivePage() == 1; }));
      }
      ASSERT_TRUE(Frame->isVisible());
      // Created once the frame is visible, so that its first appearance is not counted as a
      // change.
      TWindowWatch watch(Frame->winId());
      ASSERT_TRUE(watch.Usable());
      before = Frame->geometry();
      Panel->btnScreenshotMouseUp();
      seen = watch.Take();
      after = Frame->geometry();
      EXPECT_TRUE(Frame->isVisible());
      // Each page is left its own way: Stop ends the recording, while closing the panel ends the
      // start page.
      if (c.Recording)
        Panel->btnStop->click();
      else
        Panel->close();
    });
    EXPECT_EQ(Panel->screenshotslist().size(), 1);
    EXPECT_EQ(after, before);
    // the start page takes the frame out of the picture and back (the test sees that it would
    // notice); a recording's frame is not touched at all
    if (c.Recording) {
      EXPECT_TRUE(seen.isEmpty()) << seen.join(QLatin1Char(',')).toStdString();
    } else {
      EXPECT_TRUE(seen.contains(QStringLiteral("shape"))) << seen.join(QLatin1Char(',')).toStdString();
      // The frame is hidden by its shape alone; it is neither unmapped nor moved or resized.
      EXPECT_FALSE(seen.contains(QStringLiteral("unmap")) || seen.contains(QStringLiteral("configure")))
          << seen.join(QLatin1Char(',')).toStdString();
    }
  }
}

TEST_F(RecorderScreenshotX, MissingHeifEncoderIsReportedAndNothingIsListed) {
  // The destructor switches the encoder back on however the test ends, so a failed check cannot
  // spill over into later tests.
  struct TMissingEncoder {
    TMissingEncoder() { SetHeifEncoderMissingForTests(true); }
    ~TMissingEncoder() { SetHeifEncoderMissingForTests(false); }
  } missing;
  Settings.ScreenshotFormat = 5;
  Sources(true, false, false, false);
  Run(false, [&] {
    Panel->btnScreenshot->click();
    Panel->close();
  });
  EXPECT_TRUE(Panel->screenshotslist().isEmpty());
  // No empty or half-written file may stay behind either.
  EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(',')).toStdString();
  const QString log = Engines.Log.join(QLatin1Char('\n'));
  EXPECT_EQ(log.count(QStringLiteral("box:")), 1) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("box:The screenshot could not be saved.\r"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("the HEIF library (libheif) of this system has no HEVC encoder")))
      << log.toStdString();
}

TEST_F(RecorderScreenshotX, OnlyTheCameraTakesThePreviewWindow) {
  ASSERT_TRUE(preview::GraphicsUp());
  KRecorder = Panel.get();
  auto preview = std::make_unique<TpreviewCamera>();
  previewCamera = preview.get();
  Settings.CameraWidth = 320;
  Settings.CameraHeight = 240;
  Settings.CameraOverlayScale = 9;
  Settings.CameraPreview = true;
  Settings.CameraWindowBounds = TRect{40, 50, 360, 290};
  Settings.ScreenshotCameraShot = false;
  Sources(false, true, false, false);
  QRect bounds;
  Run(false, [&] {
    // All four quadrants have the same colour, so the checks need not care which part of the
    // preview a pixel comes from.
    Engines.Engine(QStringLiteral("camera"))->OnFrame(preview::Quadrants(320, 240, 0xFFC80A0A, 0xFFC80A0A, 0xFFC80A0A, 0xFFC80A0A));
    // Taken from the window itself, not from the settings, because the picture is compared with
    // where the preview really is.
    bounds = previewCamera->frameGeometry();
    // Right and bottom are exclusive, so adding 1 gives a rectangle of one pixel.
    const TRect middle{bounds.center().x(), bounds.center().y(), bounds.center().x() + 1, bounds.center().y() + 1};
    EXPECT_TRUE(WaitUntil([&] {
      const QImage s = ScreenAt(middle);
      return !s.isNull() && (s.pixel(0, 0) & 0xFFFFFF) == 0xC80A0A;
    }));
    EXPECT_TRUE(Panel->btnScreenshot->isEnabled());
    Panel->btnScreenshot->click();
    Panel->close();
  });
  // The globals are cleared by hand: this one before its window is destroyed, KRecorder while the
  // panel still exists.
  previewCamera = nullptr;
  preview.reset();
  KRecorder = nullptr;
  ASSERT_EQ(Panel->screenshotslist().size(), 1);
  EXPECT_EQ(Files().size(), 1);
  const QImage picture(Panel->screenshotslist()[0].FileName);
  // The picture has the size of the preview window on the display, as expected of a shot of that
  // window.
  ASSERT_EQ(picture.size(), bounds.size());
  EXPECT_EQ(picture.pixel(bounds.width() / 2, bounds.height() / 2) & 0xFFFFFF, 0xC80A0Au);
}

}  // namespace
