#include <QElapsedTimer>

#include "platform/screen/XDisplay.h"
#include "platform/screen/XPointer.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/TestSupport.h"

// Xlib's short macros come last.
// clang-format off
#include "tests/platform/screen/XTestSupport.h"
#include <X11/extensions/Xfixes.h>
// clang-format on

namespace {

bool HaveDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

// Collects the button words a source reports until AWanted have come.
std::vector<uint32_t> CollectButtons(IPointerSource& ASource, size_t AWanted) {
  std::vector<uint32_t> words;
  WaitUntil([&] {
    ASource.WaitInput(50, words);
    return words.size() >= AWanted;
  });
  return words;
}

}  // namespace

TEST(XPointerTest, ButtonWordsFollowTheRawInputLayout) {
  struct TCase {
    int Button;
    uint32_t Down, Up;
  };
  const TCase cases[] = {{1, 0x1, 0x2}, {3, 0x4, 0x8}, {2, 0x10, 0x20}, {8, 0x40, 0x80}, {9, 0x100, 0x200},
                         {4, 0, 0},     {5, 0, 0},     {6, 0, 0},       {7, 0, 0},       {10, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button);
    EXPECT_EQ(XButtonWord(c.Button, true), c.Down);
    EXPECT_EQ(XButtonWord(c.Button, false), c.Up);
  }
}

TEST(XPointerTest, MissingDisplayIsAnErrorNotAnExit) {
  TXDisplay display;
  EXPECT_FALSE(display.Open(QStringLiteral(":65000")));
  EXPECT_FALSE(display.ErrorText.isEmpty());
  auto source = CreateXPointerSource(QStringLiteral(":65000"));
  EXPECT_FALSE(source->Open());
  int x = 0, y = 0;
  EXPECT_FALSE(source->QueryPointer(x, y));
  std::vector<uint32_t> words;
  EXPECT_TRUE(source->WaitInput(0, words));  // nothing to lose
}

TEST(XPointerTest, ProtocolErrorIsNotedOnTheConnection) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXDisplay display;
  ASSERT_TRUE(display.Open());
  XWindowAttributes attributes;
  // Xlib's default handler would end the process here.
  XGetWindowAttributes(display.Handle(), 0x3FFFFFFF, &attributes);
  XSync(display.Handle(), False);
  EXPECT_EQ(display.TakeErrorCode(), BadWindow);
  EXPECT_EQ(display.TakeErrorCode(), 0);
  EXPECT_FALSE(display.Lost());
}

TEST(XPointerTest, LostServerMarksTheConnectionAndTheProcessGoesOn) {
  TPrivateXServer server;
  ASSERT_TRUE(server.Running());
  TXDisplay display;
  ASSERT_TRUE(display.Open(server.Name()));
  auto source = CreateXPointerSource(server.Name());
  ASSERT_TRUE(source->Open());
  server.Kill();
  XSync(display.Handle(), False);
  EXPECT_TRUE(display.Lost());
  std::vector<uint32_t> words;
  EXPECT_TRUE(WaitUntil([&] { return !source->WaitInput(50, words); }));
  EXPECT_TRUE(source->Lost());
  int x = 0, y = 0;
  EXPECT_FALSE(source->QueryPointer(x, y));
  display.Close();
  source->Close();
}

TEST(XPointerTest, PositionButtonsAndShapesOfTheDisplay) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Usable());
  auto source = CreateXPointerSource();
  ASSERT_TRUE(source->Open());
  EXPECT_TRUE(source->HasButtons());
  EXPECT_TRUE(source->HasShapes());

  driver.Move(123, 45);
  int x = 0, y = 0;
  ASSERT_TRUE(source->QueryPointer(x, y));
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 45);

  // Every button in turn; the wheel (4, 5) reports nothing and the right button after it shows where
  // it would have been.
  for (int button : {1, 3, 2, 8, 9, 4, 5}) driver.Click(button);
  driver.Click(3);
  const std::vector<uint32_t> words = CollectButtons(*source, 12);
  EXPECT_EQ(words, (std::vector<uint32_t>{1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 4, 8}));

  TPointerImage root;
  ASSERT_TRUE(source->CursorImage(root));
  EXPECT_GT(root.Width, 0);
  EXPECT_EQ(root.Pixels.size(), qsizetype(root.Width) * root.Height * 4);
  const uint64_t rootSerial = source->CursorSerial();
  EXPECT_NE(rootSerial, 0u);

  // A window with a cursor of its own: the shape change is announced, and its picture has the hot spot.
  driver.WindowWithCursor(300, 300, 100, 100, 20, 3, 5);
  driver.Move(350, 350);
  std::vector<uint32_t> none;
  ASSERT_TRUE(WaitUntil([&] {
    source->WaitInput(50, none);
    return source->CursorSerial() != rootSerial;
  }));
  TPointerImage square;
  ASSERT_TRUE(source->CursorImage(square));
  EXPECT_EQ(square.Serial, source->CursorSerial());
  EXPECT_EQ(square.Width, 20);
  EXPECT_EQ(square.Height, 20);
  EXPECT_EQ(square.HotX, 3);
  EXPECT_EQ(square.HotY, 5);
  EXPECT_EQ(uchar(square.Pixels[3]), 255);  // opaque, premultiplied black
  driver.Move(10, 10);
  ASSERT_TRUE(WaitUntil([&] {
    source->WaitInput(50, none);
    return source->CursorSerial() == rootSerial;
  }));
  EXPECT_TRUE(none.empty());
}

// Movements are reported only while watched, buttons either way; a source without a display
// cannot watch.
TEST(XPointerTest, MovementsAreReportedWhileWatched) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Usable());
  auto source = CreateXPointerSource();
  ASSERT_TRUE(source->Open());
  std::vector<uint32_t> words;
  ASSERT_TRUE(source->WatchMotion(true));
  int x = 0, y = 0;
  ASSERT_TRUE(source->QueryPointer(x, y));  // the request has reached the server
  driver.Move(x == 200 ? 210 : 200, 220);
  ASSERT_TRUE(WaitUntil([&] {
    source->WaitInput(50, words);
    return source->TakeMotion();
  }));
  EXPECT_FALSE(source->TakeMotion());
  // Unwatched: a move and then a click, whose report shows that everything before it was read.
  ASSERT_TRUE(source->WatchMotion(false));
  ASSERT_TRUE(source->QueryPointer(x, y));
  source->TakeMotion();
  driver.Move(250, 260);
  driver.Click(1);
  words.clear();
  ASSERT_TRUE(WaitUntil([&] {
    source->WaitInput(50, words);
    return words.size() >= 2;
  }));
  EXPECT_FALSE(source->TakeMotion());
  source->Close();
  auto none = CreateXPointerSource(QStringLiteral(":65000"));
  EXPECT_FALSE(none->Open());
  EXPECT_FALSE(none->WatchMotion(true));
}

TEST(XPointerTest, ServerWithoutXFixesGivesPositionsOnly) {
  TPrivateXServer server({QStringLiteral("-extension"), QStringLiteral("XFIXES")});
  ASSERT_TRUE(server.Running());
  auto source = CreateXPointerSource(server.Name());
  ASSERT_TRUE(source->Open());
  EXPECT_FALSE(source->HasShapes());
  EXPECT_TRUE(source->HasButtons());
  TPointerImage image;
  EXPECT_FALSE(source->CursorImage(image));
  EXPECT_EQ(source->CursorSerial(), 0u);
  int x = -1, y = -1;
  EXPECT_TRUE(source->QueryPointer(x, y));
}

TEST(XPointerTest, WakeEndsAWait) {
  auto source = CreateXPointerSource(QStringLiteral(":65000"));
  source->Wake();
  std::vector<uint32_t> words;
  QElapsedTimer timer;
  timer.start();
  // Woken before it waits: returns at once instead of after a minute.
  EXPECT_TRUE(source->WaitInput(60000, words));
  EXPECT_LT(timer.elapsed(), 30000);
}
