// The preview clock (TTimelinePlayer, which sleeps until the next frame is due) against a clock
// thread that spins between frames and yields 1 ms every fifth pass, in one run: each plays the same
// stretch of timeline at 30 frames per second with its callbacks on the main thread. Compared: the
// processor time of the clock thread (read from the scheduler's account while the end callback holds
// it), of the main thread, and the positions each reported. Run with all cores, then pinned to one.
//
// Usage: bench_clock [seconds (default 10)]

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/UKMath.h"
#include "media/UTimelinePlayer.h"

namespace {

constexpr int kFramePS = 30;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Processor time of every other thread of the process, from the scheduler's nanosecond account.
double OtherThreadsCpuMs() {
  double ms = 0;
  const QString self = QString::number(gettid());
  for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (tid == self) continue;
    QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (f.open(QIODevice::ReadOnly))
      ms += QString::fromLatin1(f.readAll()).split(QLatin1Char(' ')).value(0).toDouble() / 1e6;
  }
  return ms;
}

struct TRun {
  std::vector<int> Positions;
  int End = -1;
  double ClockCpuMs = 0, MainCpuMs = 0, WallMs = 0;
};

// What the callbacks do on the main thread: keep the position; at the end read the clock thread's
// time (it waits for this very call) and leave the event loop.
struct TSide {
  TRun Run;
  QEventLoop Loop;
  double Others0 = 0;
  void Position(int AValue) { Run.Positions.push_back(AValue); }
  void End(int AValue) {
    Run.ClockCpuMs = OtherThreadsCpuMs() - Others0;
    Run.End = AValue;
    Loop.quit();
  }
  template <typename TStart>
  void Measure(TStart AStart) {
    Others0 = OtherThreadsCpuMs();
    const double main0 = ThreadCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    AStart();
    Loop.exec();
    Run.WallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    Run.MainCpuMs = ThreadCpuMs() - main0;
  }
};

TRun Sleeping(int AEndMs) {
  TSide side;
  TTimelinePlayer player([&](int V) { side.Position(V); }, [&](int V) { side.End(V); });
  side.Measure([&] { player.Play(0, AEndMs, 0, false, kFramePS); });
  player.Stop();
  return side.Run;
}

// The loop that spins between frames, with the same positions and the same blocking calls.
TRun Spinning(int AEndMs) {
  TSide side;
  QObject receiver;
  std::thread clock;
  side.Measure([&] {
    clock = std::thread([&] {
      const auto start = std::chrono::steady_clock::now();
      int current = 0, last = -1, counter = 0;
      for (;;) {
        if (current != last) {
          last = current;
          const int v = current;
          QMetaObject::invokeMethod(&receiver, [&, v] { side.Position(v); }, Qt::BlockingQueuedConnection);
        }
        const double e =
            std::floor(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const int64_t frame = Round(e * kFramePS / 1000) + 1;
        current = int(Round(double(frame) * 1000 / kFramePS));
        if (current >= AEndMs) {
          const int v = AEndMs;
          QMetaObject::invokeMethod(&receiver, [&, v] { side.End(v); }, Qt::BlockingQueuedConnection);
          break;
        }
        if (++counter == 5) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          counter = 0;
        }
      }
    });
  });
  clock.join();
  return side.Run;
}

// Positions that are not the start of a frame, or not later than the one before.
int OffGrid(const std::vector<int>& APositions) {
  int bad = 0;
  for (size_t i = 0; i < APositions.size(); ++i) {
    const int64_t k = Round(APositions[i] * double(kFramePS) / 1000);
    bad += APositions[i] != Round(double(k) * 1000 / kFramePS) || (i > 0 && APositions[i] <= APositions[i - 1]);
  }
  return bad;
}

// Prints both runs; their ratios only when both clocks told the same positions and the same end.
bool Report(const char* ACores, const TRun& ASleep, const TRun& ASpin) {
  const auto line = [](const char* AName, const TRun& R) {
    std::printf("  %-15s clock thread %7.1f ms cpu (%5.0f us a frame), main thread %5.1f ms cpu, %zu positions "
                "(%d off the grid), end %d, wall %.0f ms\n",
                AName, R.ClockCpuMs, R.Positions.empty() ? 0.0 : 1000 * R.ClockCpuMs / double(R.Positions.size()),
                R.MainCpuMs, R.Positions.size(), OffGrid(R.Positions), R.End, R.WallMs);
  };
  std::printf("%s:\n", ACores);
  line("sleeping clock:", ASleep);
  line("spinning loop:", ASpin);
  std::fflush(stdout);
  if (ASleep.Positions.empty() || ASleep.Positions != ASpin.Positions || ASleep.End != ASpin.End ||
      OffGrid(ASleep.Positions) != 0) {
    std::fprintf(stderr, "CHECK FAILED (%s): the two clocks did not tell the same positions (%zu and %zu, ends %d and %d, "
                 "%d off the grid); no ratio is given\n",
                 ACores, ASleep.Positions.size(), ASpin.Positions.size(), ASleep.End, ASpin.End, OffGrid(ASleep.Positions));
    return false;
  }
  std::printf("  check: the same %zu positions and end; clock thread cpu, sleeping / spinning: %.2f %%; clock and main "
              "thread: %.2f %%\n",
              ASleep.Positions.size(), 100.0 * ASleep.ClockCpuMs / ASpin.ClockCpuMs,
              100.0 * (ASleep.ClockCpuMs + ASleep.MainCpuMs) / (ASpin.ClockCpuMs + ASpin.MainCpuMs));
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int endMs = seconds * 1000;

  const TRun sleepAll = Sleeping(endMs);
  const TRun spinAll = Spinning(endMs);
  if (!Report("all cores", sleepAll, spinAll)) return 1;

  cpu_set_t one;
  CPU_ZERO(&one);
  sched_getaffinity(0, sizeof(one), &one);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &one)) ++first;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  sched_setaffinity(0, sizeof(one), &one);
  const TRun sleepOne = Sleeping(endMs);
  const TRun spinOne = Spinning(endMs);
  return Report("one core", sleepOne, spinOne) ? 0 : 1;
}
