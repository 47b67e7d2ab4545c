#include <QProcess>
#include <functional>
#include <set>

#include "platform/screen/XScreenGrabber.h"
#include "tests/support/TestSupport.h"

// Xlib's short macros come last.
#include "tests/platform/screen/XTestSupport.h"

namespace {

bool SetScreenSize(const QString& ADisplay, const char* ASize) {
  return QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("-display"), ADisplay, QStringLiteral("-s"),
                                                      QLatin1String(ASize)}) == 0;
}

// A white window over everything else, on the screen when this returns.
Window MapWhiteWindow(Display* ADisplay, int AX, int AY, int AWidth, int AHeight) {
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = WhitePixel(ADisplay, DefaultScreen(ADisplay));
  const Window w = XCreateWindow(ADisplay, DefaultRootWindow(ADisplay), AX, AY, unsigned(AWidth), unsigned(AHeight), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(ADisplay, w);
  XSync(ADisplay, False);
  return w;
}

}  // namespace

// The screen shrinks under a rectangle near its corner and grows again while it is read: the part
// that left the screen turns black, then shows again, and no read fails on the way for good.
TEST(XScreenGrabberTest, AScreenSizeChangeRemakesThePicture) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "scripts/test starts the X display";
  TPrivateXServer server({}, TPrivateXServer::Nested);
  ASSERT_TRUE(server.Running()) << "Xephyr did not start";
  TXTestDriver driver(server.Name());
  Display* d = driver.Handle();
  ASSERT_TRUE(d);
  const Window w = MapWhiteWindow(d, 600, 400, 64, 48);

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

// What no monitor covers is written black at every read, so it is worked out once per layout: the
// rest of the rectangle as rectangles that neither overlap each other nor a monitor, together
// exactly the uncovered pixels, for monitors side by side, apart, overlapping or none at all.
TEST(XScreenGrabberTest, TheUncoveredRestOfTheRectangle) {
  struct Case {
    const char* Name;
    int W, H;
    std::vector<TScreenArea> Parts;
    int Uncovered;  // pixels
  };
  const Case cases[] = {
      {"one monitor covers all", 40, 30, {{0, 0, 40, 30}}, 0},
      {"no monitor", 40, 30, {}, 1200},
      {"two side by side", 40, 30, {{0, 0, 20, 30}, {20, 0, 20, 30}}, 0},
      {"two of other heights", 40, 30, {{0, 0, 20, 30}, {20, 0, 20, 10}}, 400},
      {"apart, a gap between", 40, 30, {{0, 0, 10, 30}, {30, 5, 10, 20}}, 20 * 30 + 10 * 10},
      {"overlapping (mirrored)", 40, 30, {{0, 0, 30, 30}, {10, 0, 30, 20}}, 10 * 10},
      {"a corner only", 40, 30, {{30, 20, 10, 10}}, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TScreenArea> gaps = UncoveredAreas(c.W, c.H, c.Parts);
    std::vector<int> hits(size_t(c.W) * c.H, 0);
    for (const TScreenArea& g : gaps) {
      ASSERT_TRUE(g.Width > 0 && g.Height > 0 && g.X >= 0 && g.Y >= 0 && g.X + g.Width <= c.W && g.Y + g.Height <= c.H);
      for (int y = g.Y; y < g.Y + g.Height; ++y)
        for (int x = g.X; x < g.X + g.Width; ++x) ++hits[size_t(y) * c.W + x];
    }
    for (const TScreenArea& p : c.Parts)
      for (int y = p.Y; y < p.Y + p.Height; ++y)
        for (int x = p.X; x < p.X + p.Width; ++x) hits[size_t(y) * c.W + x] += 100;
    int uncovered = 0;
    for (int h : hits) {
      ASSERT_TRUE(h == 1 || h >= 100) << h;  // each pixel a gap once, or a monitor's and no gap's
      uncovered += h == 1;
    }
    EXPECT_EQ(uncovered, c.Uncovered);
  }
}

// Pictures pass between threads and come back holding anything: what lies off the screen is black
// after every read into such a picture, not only after the first, and the screen part is read.
TEST(XScreenGrabberTest, OffTheScreenIsBlackInEveryReadIntoAUsedPicture) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "scripts/test starts the X display";
  TPrivateXServer server;  // 640 x 480
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  TXScreenGrabber grabber(server.Name());
  ASSERT_TRUE(grabber.Open({600, 440, 64, 48})) << grabber.ErrorText.toStdString();
  std::vector<uint8_t> picture(size_t(64) * 48 * 4);
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    std::fill(picture.begin(), picture.end(), uint8_t(0x7F));
    ASSERT_TRUE(grabber.Grab(picture.data()));
    const auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(picture.data())[y * 64 + x]; };
    EXPECT_EQ(pixel(10, 10) >> 24, 0xFFu);  // on the screen: read, opaque
    for (auto [x, y] : {std::pair{50, 10}, std::pair{10, 45}, std::pair{63, 47}}) EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
  }
}

namespace {

// The pixel at (AX, AY) of a picture of AWidth columns: white or black, with any fourth byte.
bool IsWhite(const TScreenPicture& APicture, int AX, int AY) {
  const uint8_t* p = APicture.Data() + size_t(AY) * APicture.Stride() + size_t(AX) * 4;
  return p[0] > 200 && p[1] > 200 && p[2] > 200;
}
bool IsBlack(const TScreenPicture& APicture, int AX, int AY) {
  const uint8_t* p = APicture.Data() + size_t(AY) * APicture.Stride() + size_t(AX) * 4;
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

}  // namespace

// Pictures handed out without a copy are the server's shared images: one still held (waiting in a
// slot, or a file's held picture) is never read into again, however many reads follow and however
// many are held at once; one given back is read into again instead of new memory.
TEST(XScreenGrabberTest, AHeldPictureIsNotReadIntoAgain) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "scripts/test starts the X display";
  TPrivateXServer server;  // 640 x 480
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  TXTestDriver driver(server.Name());
  Display* d = driver.Handle();
  ASSERT_TRUE(d);
  const Window w = MapWhiteWindow(d, 100, 100, 64, 48);

  TXScreenGrabber grabber(server.Name());
  ASSERT_TRUE(grabber.Open({100, 100, 64, 48})) << grabber.ErrorText.toStdString();
  ASSERT_TRUE(grabber.Fast());
  TScreenPicture first;
  ASSERT_TRUE(WaitFor([&] {
    first = grabber.Grab();
    return first && IsWhite(first, 10, 10);
  }));
  EXPECT_TRUE(first.Shared());
  EXPECT_EQ(first.Width(), 64);
  EXPECT_EQ(first.Height(), 48);

  XSetWindowBackground(d, w, BlackPixel(d, DefaultScreen(d)));
  XClearWindow(d, w);
  XSync(d, False);
  TScreenPicture later;
  ASSERT_TRUE(WaitFor([&] {
    later = grabber.Grab();
    return later && IsBlack(later, 10, 10);
  }));
  EXPECT_NE(later.Data(), first.Data());
  EXPECT_TRUE(IsWhite(first, 10, 10)) << "the held picture was read into";

  // Many held at once: each its own memory and each the screen as it is, shared or copied.
  std::vector<TScreenPicture> held;
  std::set<const uint8_t*> memory = {first.Data(), later.Data()};
  for (int i = 0; i < 6; ++i) {
    held.push_back(grabber.Grab());
    ASSERT_TRUE(held.back());
    EXPECT_TRUE(IsBlack(held.back(), 10, 10)) << i;
    memory.insert(held.back().Data());
  }
  EXPECT_EQ(memory.size(), 8u);
  EXPECT_TRUE(IsWhite(first, 10, 10));

  // Given back at once, a picture's memory is what the next read uses.
  held.clear();
  first.Reset();
  later.Reset();
  std::set<const uint8_t*> reused;
  for (int i = 0; i < 10; ++i) {
    TScreenPicture p = grabber.Grab();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p.Shared());
    reused.insert(p.Data());
  }
  EXPECT_EQ(reused.size(), 1u);
  XDestroyWindow(d, w);
}

// The screen shrinks under a held picture: the held one stays as it was and readable, pictures of
// the smaller screen are black off it at every read, also in memory given back scribbled over, and
// once the screen grows again the pictures are shared images again.
TEST(XScreenGrabberTest, APictureHeldOverAChangeOfSize) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "scripts/test starts the X display";
  TPrivateXServer server({}, TPrivateXServer::Nested);
  ASSERT_TRUE(server.Running()) << "Xephyr did not start";
  TXTestDriver driver(server.Name());
  Display* d = driver.Handle();
  ASSERT_TRUE(d);
  const Window w = MapWhiteWindow(d, 600, 400, 64, 48);

  TXScreenGrabber grabber(server.Name());
  ASSERT_TRUE(grabber.Open({600, 400, 64, 48})) << grabber.ErrorText.toStdString();
  const auto shows = [&](TScreenPicture& APicture, const std::function<bool()>& AWanted) {
    return WaitFor([&] {
      grabber.WaitChange(100);
      APicture.Reset();
      APicture = grabber.Grab();
      return APicture && AWanted();
    });
  };
  TScreenPicture before;
  ASSERT_TRUE(shows(before, [&] { return IsWhite(before, 10, 10) && IsWhite(before, 50, 10); }));
  EXPECT_TRUE(before.Shared());

  ASSERT_TRUE(SetScreenSize(server.Name(), "640x480"));
  TScreenPicture small;
  ASSERT_TRUE(shows(small, [&] { return IsWhite(small, 10, 10) && IsBlack(small, 50, 10); }));
  EXPECT_TRUE(IsWhite(before, 50, 10)) << "the held picture changed with the screen";
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    std::fill(small.Data(), small.Data() + small.Bytes(), uint8_t(0x7F));
    small.Reset();
    small = grabber.Grab();
    ASSERT_TRUE(small);
    const auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(small.Data())[y * 64 + x]; };
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFFFu);
    for (auto [x, y] : {std::pair{40, 10}, std::pair{50, 30}, std::pair{63, 47}}) EXPECT_EQ(pixel(x, y), 0u);
  }
  small.Reset();

  ASSERT_TRUE(SetScreenSize(server.Name(), "800x600"));
  TScreenPicture after;
  ASSERT_TRUE(shows(after, [&] { return IsWhite(after, 10, 10) && IsWhite(after, 50, 10); }));
  EXPECT_TRUE(after.Shared());
  EXPECT_TRUE(IsWhite(before, 50, 10));
  before.Reset();
  EXPECT_FALSE(grabber.Lost());
  XDestroyWindow(d, w);
}
