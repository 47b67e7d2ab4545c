// The preview clock on a stopwatch the test moves: the positions on the frame grid, the end with and
// without restoring, Play while running, Stop right after Play and from inside a callback; and once
// on the wall clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "media/UTimelinePlayer.h"
#include "tests/support/StopwatchClock.h"
#include "tests/platform/audio/PulseFixtures.h"

namespace {

class TimelinePlayerTest : public ::testing::Test {
protected:
  std::shared_ptr<TTestTime> Time = std::make_shared<TTestTime>();
  std::vector<int> Positions, Ends;
  std::unique_ptr<TTimelinePlayer> Player = std::make_unique<TTimelinePlayer>(
      [this](int V) { Positions.push_back(V); }, [this](int V) { Ends.push_back(V); },
      std::make_unique<TTestClock>(Time));

  // Moves the stopwatch to AMs and waits until the clock thread has dealt with it: it waits for a
  // later time, or it has ended.
  bool MoveTo(double AMs) {
    Time->Set(AMs);
    return pulse::WaitFor([&] { return !Ends.empty() || Time->WaitingFor() > AMs; });
  }
};

std::vector<int> Grid(int AFirstFrame, int ALastFrame, int AFramePS) {
  std::vector<int> v;
  for (int k = AFirstFrame; k <= ALastFrame; ++k) v.push_back(int(std::lround(k * 1000.0 / AFramePS)));
  return v;
}

}  // namespace

TEST_F(TimelinePlayerTest, EveryFrameOnceOnTheGridThenTheEnd) {
  struct TCase {
    const char* Name;
    int Start, End, Before;
    bool Restore;
    int FramePS;
    double Step;  // how far the stopwatch moves at a time
    std::vector<int> Positions;
    int EndValue;
  };
  const TCase cases[] = {
      {"30 fps", 0, 1000, 0, false, 30, 5, Grid(0, 29, 30), 1000},
      {"25 fps, restoring", 0, 400, 123, true, 25, 7, Grid(0, 9, 25), 123},
      {"from a frame's middle", 50, 300, 0, false, 30, 3, {50, 100, 133, 167, 200, 233, 267}, 300},
      // The clock far beyond the end still ends at the end.
      {"a leap past the end", 0, 500, 0, false, 30, 5000, {0, 33}, 500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Positions.clear();
    Ends.clear();
    Player->Play(c.Start, c.End, c.Before, c.Restore, c.FramePS);
    for (double t = 0; Ends.empty(); t += c.Step) ASSERT_TRUE(MoveTo(t));
    EXPECT_EQ(Positions, c.Positions);
    EXPECT_EQ(Ends, std::vector<int>{c.EndValue});
    // Ended but still owned until Stop.
    EXPECT_TRUE(Player->Running());
    Player->Stop();
    EXPECT_FALSE(Player->Running());
  }
}

TEST_F(TimelinePlayerTest, PlayWhileRunningIsIgnored) {
  Player->Play(0, 1000, 0, false, 30);
  ASSERT_TRUE(MoveTo(0));
  ASSERT_TRUE(MoveTo(40));
  Player->Play(500, 600, 0, false, 25);
  for (double t = 40; Ends.empty(); t += 10) ASSERT_TRUE(MoveTo(t));
  EXPECT_EQ(Positions, Grid(0, 29, 30));
  EXPECT_EQ(Ends, std::vector<int>{1000});
  EXPECT_EQ(Time->Starts, 1);
}

TEST_F(TimelinePlayerTest, EndAtOnceUnlessStoppedRightAfterPlay) {
  // An end before the first computed position: the start, then the end at once.
  Player->Play(0, 10, 0, false, 30);
  ASSERT_TRUE(pulse::WaitFor([&] { return !Ends.empty(); }));
  EXPECT_EQ(Positions, std::vector<int>{0});
  EXPECT_EQ(Ends, std::vector<int>{10});
  Player->Stop();

  // Stopped before the main thread ran any callback: none runs afterwards, the end least of all.
  Positions.clear();
  Ends.clear();
  Player->Play(0, 10, 0, false, 30);
  Player->Stop();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Positions.empty());
  EXPECT_TRUE(Ends.empty());
  EXPECT_FALSE(Player->Running());
}

TEST_F(TimelinePlayerTest, StopFromInsideACallbackEndsTheClockWithoutWaitingForItself) {
  for (const bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "end callback" : "position callback");
    std::vector<int> seen, ends;
    TTimelinePlayer* self = nullptr;
    TTimelinePlayer player(
        [&](int V) {
          seen.push_back(V);
          if (!atEnd && V == 33) self->Stop();
        },
        [&](int V) {
          ends.push_back(V);
          if (atEnd) self->Stop();
        },
        std::make_unique<TTestClock>(Time));
    self = &player;
    player.Play(0, atEnd ? 10 : 1000, 0, false, 30);
    ASSERT_TRUE(pulse::WaitFor([&] { return !player.Running(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, atEnd ? std::vector<int>{0} : std::vector<int>({0, 33}));
    EXPECT_EQ(ends, atEnd ? std::vector<int>{10} : std::vector<int>{});
    // It plays again afterwards.
    seen.clear();
    ends.clear();
    player.Play(0, 10, 0, false, 30);
    ASSERT_TRUE(pulse::WaitFor([&] { return !ends.empty(); }));
    player.Stop();
  }
}

TEST(TimelinePlayerWallClock, PositionsOnTheGridUpToTheEnd) {
  std::vector<int> positions, ends;
  TTimelinePlayer player([&](int V) { positions.push_back(V); }, [&](int V) { ends.push_back(V); });
  player.Play(0, 300, 0, false, 30);
  ASSERT_TRUE(pulse::WaitFor([&] { return !ends.empty(); }));
  player.Stop();
  // A busy machine may skip frames, but every position is the start of a frame, in order.
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[0], 0);
  for (size_t i = 1; i < positions.size(); ++i) {
    EXPECT_GT(positions[i], positions[i - 1]);
    EXPECT_EQ(positions[i], std::lround(std::lround(positions[i] * 30 / 1000.0) * 1000 / 30.0)) << positions[i];
  }
  EXPECT_EQ(ends, std::vector<int>{300});
}
