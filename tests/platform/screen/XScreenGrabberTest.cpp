#include <QProcess>

#include "platform/screen/XScreenGrabber.h"
#include "tests/support/TestSupport.h"

// Xlib's short macros come last.
#include "tests/platform/screen/XTestSupport.h"

namespace {

bool SetScreenSize(const QString& ADisplay, const char* ASize) {
  return QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("-display"), ADisplay, QStringLiteral("-s"),
                                                      QLatin1String(ASize)}) == 0;
}

}  // namespace

// The screen shrinks under a rectangle near its corner and grows again while it is read: the part
// that left the screen turns black, then shows again, and no read fails on the way for good.
TEST(XScreenGrabberTest, AScreenSizeChangeRemakesThePicture) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test";
  TPrivateXServer server({}, TPrivateXServer::Nested);
  ASSERT_TRUE(server.Running()) << "Xephyr did not start";
  TXTestDriver driver(server.Name());
  Display* d = driver.Handle();
  ASSERT_TRUE(d);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = WhitePixel(d, DefaultScreen(d));
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 600, 400, 64, 48, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, w);
  XSync(d, False);

  TXScreenGrabber grabber(server.Name());
  ASSERT_TRUE(grabber.Open({600, 400, 64, 48})) << grabber.ErrorText.toStdString();
  EXPECT_TRUE(grabber.Fast());
  std::vector<uint8_t> picture(size_t(64) * 48 * 4);
  const auto white = [&](int AX) {
    const uint8_t* p = &picture[(size_t(10) * 64 + size_t(AX)) * 4];
    return p[0] > 200 && p[1] > 200 && p[2] > 200 && p[3] == 255;
  };
  const auto black = [&](int AX) {
    const uint8_t* p = &picture[(size_t(10) * 64 + size_t(AX)) * 4];
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  };
  const auto shows = [&](const std::function<bool()>& AWanted) {
    return WaitFor([&] {
      grabber.WaitChange(100);
      return grabber.Grab(picture.data()) && AWanted();
    });
  };
  ASSERT_TRUE(shows([&] { return white(10) && white(50); }));

  ASSERT_TRUE(SetScreenSize(server.Name(), "640x480"));
  ASSERT_TRUE(shows([&] { return white(10) && black(50); }));
  ASSERT_EQ(grabber.Parts().size(), 1u);
  EXPECT_EQ(grabber.Parts()[0].Width, 40);

  ASSERT_TRUE(SetScreenSize(server.Name(), "800x600"));
  ASSERT_TRUE(shows([&] { return white(10) && white(50); }));
  EXPECT_FALSE(grabber.Lost());
  XDestroyWindow(d, w);
}
