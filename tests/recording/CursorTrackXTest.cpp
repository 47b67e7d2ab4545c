// The cursor track on a real X server: the display of the test run, driven through XTest, and
// private servers that lack extensions or go away.

#include <QFileInfo>
#include <QTemporaryDir>

#include "properties/UCursorReader.h"
#include "recording/UCursorRecorder.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/TestSupport.h"

// Xlib's short macros come last.
// clang-format off
#include "tests/platform/screen/XTestSupport.h"
#include <X11/extensions/Xfixes.h>
#undef Status
// clang-format on

namespace {

bool HaveDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

qint64 TrackLength(const TCursorReader& AReader) {
  qint64 length = 4 + 4 + 20 * qint64(AReader.NrCursors());
  for (const auto& s : AReader.Pointers()) length += 28 + s.PointerShapeBufferSize;
  return length;
}

}  // namespace

// One second at 30 frames per second: pointer moves, a left click, a wheel turn and a right click, and a
// window with a cursor of its own entered and left, all on a driven clock so that every sample is taken
// where the test expects it.
TEST(CursorTrackXTest, MovesClicksAndShapesOfOneSecond) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Usable());
  driver.Move(10, 10);
  XFixesCursorImage* rootCursor = XFixesGetCursorImage(driver.Handle());
  ASSERT_NE(rootCursor, nullptr);
  const int rootHotX = rootCursor->xhot, rootHotY = rootCursor->yhot;
  XFree(rootCursor);
  driver.WindowWithCursor(600, 300, 100, 100, 20, 3, 5);

  QTemporaryDir dir;
  const QString name = dir.path() + QStringLiteral("/screen");
  const TPoint origin{100, 50};
  TDrivenClock clock(5000);
  TCursorRecorderThread track(origin, name, 30, 0);
  track.SetStartTime(5000);
  track.StartRecording();
  track.Start();

  struct TExpected {
    int X, Y;
    uint32_t Buttons;
  };
  std::vector<TExpected> expected;
  // The thread samples at once; every further sample needs the clock to move on by the interval.
  auto sample = [&](int AX, int AY, bool AAdvance = true) {
    const int before = track.NrCursors();
    if (AAdvance) clock.Advance(28);
    ASSERT_TRUE(WaitUntil([&] { return track.NrCursors() == before + 1; }));
    expected.push_back({AX - origin.X, AY - origin.Y, 0});
  };
  auto press = [&](int AButton, std::vector<uint32_t> AWords, int AX, int AY) {
    const int before = track.NrCursors();
    driver.Click(AButton);
    ASSERT_TRUE(WaitUntil([&] { return track.NrCursors() >= before + int(AWords.size()); }));
    for (uint32_t w : AWords) expected.push_back({AX - origin.X, AY - origin.Y, w});
  };
  auto lastPointer = [&] {
    TCursorRecord cursor, lc, rc;
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
    track.GetCursor(INT32_MAX, cursor, pointer, lc, rc);
    return cursor.Pointer;
  };

  ASSERT_NO_FATAL_FAILURE(sample(10, 10, false));
  int x = 10, y = 10;
  for (int i = 1; i <= 10; ++i) {
    driver.Move(x = 10 + 25 * i, y = 10 + 12 * i);
    ASSERT_NO_FATAL_FAILURE(sample(x, y));
  }
  ASSERT_NO_FATAL_FAILURE(press(1, {1, 2}, x, y));
  {
    // The release is the last left click, at the time and place of its record.
    TCursorRecord cursor, lc, rc;
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
    ASSERT_TRUE(track.GetCursor(INT32_MAX, cursor, pointer, lc, rc));
    EXPECT_EQ(lc.Time, 10 * 28);
    EXPECT_EQ(lc.Position.X, x - origin.X);
    EXPECT_EQ(lc.Position.Y, y - origin.Y);
    EXPECT_EQ(rc.Time, -1000);
  }
  // A wheel turn adds nothing: the right click after it comes next.
  driver.Click(4);
  driver.Click(5);
  ASSERT_NO_FATAL_FAILURE(press(3, {4, 8}, x, y));
  // Into the window: its cursor is announced by an event, so samples go on until the shape shows.
  driver.Move(x = 650, y = 350);
  do ASSERT_NO_FATAL_FAILURE(sample(x, y));
  while (track.NrPointers() < 2 && expected.size() < 200);
  ASSERT_EQ(track.NrPointers(), 2);
  EXPECT_EQ(lastPointer(), 1);
  driver.Move(x = 400, y = 400);
  do ASSERT_NO_FATAL_FAILURE(sample(x, y));
  while (lastPointer() != 0 && expected.size() < 200);
  EXPECT_EQ(lastPointer(), 0);
  // 37 samples and 4 button records: a little over a second.
  while (expected.size() < 41) {
    driver.Move(x -= 7, y -= 9);
    ASSERT_NO_FATAL_FAILURE(sample(x, y));
  }
  track.StopRecording();
  track.TerminateAndWait();
  EXPECT_EQ(track.Status(), 9);
  EXPECT_EQ(track.NrPointers(), 2);  // back on the root: no third shape

  TCursorReader reader;
  const QString file = name + QStringLiteral(".qcf");
  ASSERT_TRUE(reader.OpenFile(file, 0)) << qPrintable(reader.ErrorText);
  EXPECT_EQ(QFileInfo(file).size(), TrackLength(reader));
  ASSERT_EQ(reader.NrCursors(), int(expected.size()));
  EXPECT_EQ(reader.Cursors()[0].Time, 0);
  int32_t lastSample = -28;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TCursorRecord& r = reader.Cursors()[i];
    EXPECT_EQ(r.Buttons, expected[i].Buttons);
    EXPECT_EQ(r.Position.X, expected[i].X);
    EXPECT_EQ(r.Position.Y, expected[i].Y);
    if (r.Buttons == 0) {
      EXPECT_EQ(r.Time, lastSample + 28);
      lastSample = r.Time;
    } else {
      EXPECT_EQ(r.Time, lastSample);  // the clock stood still while the buttons went
    }
    EXPECT_GE(r.Pointer, 0);
  }
  EXPECT_EQ(reader.NrClicks(), 2);
  EXPECT_GE(reader.DurationMs(), 1000);
  ASSERT_EQ(reader.Pointers().size(), 2u);
  EXPECT_EQ(reader.Pointers()[0]._Type, 82u);
  EXPECT_EQ(reader.Pointers()[0].HotSpot.X, rootHotX);
  EXPECT_EQ(reader.Pointers()[0].HotSpot.Y, rootHotY);
  const auto& square = reader.Pointers()[1];
  EXPECT_EQ(square._Type, 82u);
  EXPECT_EQ(square.Width, 20u);
  EXPECT_EQ(square.Height, 20u);
  EXPECT_EQ(square.Pitch, 80u);
  EXPECT_EQ(square.HotSpot.X, 3);
  EXPECT_EQ(square.HotSpot.Y, 5);
}

// The server reports XTest's movements: the track of a still pointer stops asking and picks the
// pointer up again where it went, at the next sample.
TEST(CursorTrackXTest, AStillPointerIsWatchedAndFollowedWhenItMoves) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Usable());
  driver.Move(30, 40);
  TDrivenClock clock(5000);
  TCursorRecorderThread track({0, 0}, QString(), 30, 0);
  track.SetStartTime(5000);
  track.StartRecording();
  track.Start();
  ASSERT_TRUE(WaitUntil([&] { return track.NrCursors() >= 1; }));
  clock.Advance(28);
  ASSERT_TRUE(WaitUntil([&] { return track.Still(); }));
  driver.Move(300, 200);
  ASSERT_TRUE(WaitUntil([&] { return !track.Still(); }));
  clock.Advance(28);
  TCursorRecord cursor, lc, rc;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
  ASSERT_TRUE(WaitUntil([&] {
    return track.GetCursor(INT32_MAX, cursor, pointer, lc, rc) && cursor.Time == 56;
  }));
  EXPECT_EQ(cursor.Position.X, 300);
  EXPECT_EQ(cursor.Position.Y, 200);
  track.StopRecording();
  track.TerminateAndWait();
}

// A server that goes away ends the track, which still writes what it recorded; the process goes on.
TEST(CursorTrackXTest, ServerGoingAwayEndsTheTrackWithItsFile) {
  TPrivateXServer server;
  ASSERT_TRUE(server.Running());
  QTemporaryDir dir;
  const QString name = dir.path() + QStringLiteral("/screen");
  TCursorRecorderThread track({0, 0}, name, 30, 0, CreateXPointerSource(server.Name()));
  track.SetStartTime(MonotonicMs());
  track.StartRecording();
  track.Start();
  ASSERT_TRUE(WaitUntil([&] { return track.NrCursors() >= 3; }));
  server.Kill();
  ASSERT_TRUE(WaitUntil([&] { return track.Finished(); }));
  EXPECT_EQ(track.Status(), 9);
  EXPECT_TRUE(track.GetStatus().contains(QStringLiteral("X display lost"))) << qPrintable(track.GetStatus());
  TCursorReader reader;
  ASSERT_TRUE(reader.OpenFile(name + QStringLiteral(".qcf"), 0)) << qPrintable(reader.ErrorText);
  EXPECT_GE(reader.NrCursors(), 3);
}

// Without XFixes there are no shapes and without a display no positions either; the track still runs
// and the status says what was missing.
TEST(CursorTrackXTest, MissingExtensionsAndDisplayLeavePositionsOnly) {
  // This Xvfb aborts when a client leaves while XFIXES is off, so the track is its only client; the
  // pointer stays where the server put it, in the middle of the screen.
  TPrivateXServer server({QStringLiteral("-extension"), QStringLiteral("XFIXES")});
  ASSERT_TRUE(server.Running());
  struct TCase {
    QString Display;
    int X, Y;
    QString Missing;
  };
  const TCase cases[] = {{server.Name(), 320 - 5, 240 - 6, QStringLiteral(" no XFixes")},
                         {QStringLiteral(":65000"), -5, -6, QStringLiteral(" no X display")}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(qPrintable(c.Display));
    TCursorRecorderThread track({5, 6}, QString(), 30, 0, CreateXPointerSource(c.Display));
    track.SetStartTime(MonotonicMs());
    track.StartRecording();
    track.Start();
    ASSERT_TRUE(WaitUntil([&] { return track.NrCursors() >= 2; }));
    TCursorRecord cursor, lc, rc;
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
    ASSERT_TRUE(track.GetCursor(INT32_MAX, cursor, pointer, lc, rc));
    EXPECT_EQ(cursor.Position.X, c.X);
    EXPECT_EQ(cursor.Position.Y, c.Y);
    EXPECT_EQ(cursor.Pointer, -1);
    EXPECT_EQ(track.NrPointers(), 0);
    EXPECT_TRUE(track.GetStatus().endsWith(c.Missing)) << qPrintable(track.GetStatus());
    track.TerminateAndWait();
  }
}
