// The screen recorder (compress mode 0, ".qvf") against FFmpeg's x11grab on the same display, in one
// run: each records the whole screen of $DISPLAY at 30 frames per second for the same stretch (FFmpeg
// converts to 4:2:0 and discards the output). Compared: the processor time each used (getrusage of
// this process for ours, of the child for FFmpeg), once our recording's picture is found to be the
// screen x11grab takes. Run with all cores, then pinned to one.
//
// Usage: bench_screen [seconds (default 30)]   (needs a display, e.g. Xvfb :99 -screen 0 1920x1080x24)

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchCheck.h"
#include "codec/UVideoReaderQVC.h"
#include "platform/SystemInfo.h"
#include "recording/UMFScreenRecorder.h"

// Xlib comes last: it defines short macros.
#include <X11/Xlib.h>

extern char** environ;

namespace {

double CpuMs(int AWho) {
  rusage u{};
  getrusage(AWho, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

struct TResult {
  double CpuMs = 0, WallMs = 0;
  bool Ok = false;
};

TResult RunOurs(int AWidth, int AHeight, int ASeconds, const QString& AFolder) {
  TResult r;
  const double cpu0 = CpuMs(RUSAGE_SELF);
  QElapsedTimer wall;
  wall.start();
  {
    TMFScreenRecorder recorder;
    recorder.SetParams({0, 0, AWidth, AHeight}, AFolder + QStringLiteral("/screen"), 0, false, 30, 80, 0, nullptr);
    recorder.StartRecord();
    recorder.SetStartTime(MonotonicMs());
    recorder.SetRecording(true);
    // The stretch to record: the main thread only takes the size messages meanwhile.
    QEventLoop loop;
    QTimer::singleShot(ASeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    recorder.SetRecording(false);
    recorder.SetPauseTime(MonotonicMs());
    recorder.Terminate();
    recorder.StopRecord();
  }
  r.WallMs = double(wall.elapsed());
  r.CpuMs = CpuMs(RUSAGE_SELF) - cpu0;
  return r;
}

TResult RunFFmpeg(int AWidth, int AHeight, int ASeconds, bool AOneThread) {
  TResult r;
  const QByteArray display = qgetenv("DISPLAY");
  const QByteArray size = QByteArray::number(AWidth) + 'x' + QByteArray::number(AHeight);
  const QByteArray seconds = QByteArray::number(ASeconds);
  std::vector<QByteArray> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin"};
  if (AOneThread) args.insert(args.end(), {"-threads", "1", "-filter_threads", "1"});
  args.insert(args.end(), {"-f", "x11grab", "-framerate", "30", "-video_size", size, "-i", display, "-t", seconds,
                           "-vf", "format=yuv420p", "-f", "null", "-"});
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const double cpu0 = CpuMs(RUSAGE_CHILDREN);
  QElapsedTimer wall;
  wall.start();
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "ffmpeg could not be started\n");
    return r;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.WallMs = double(wall.elapsed());
  r.CpuMs = CpuMs(RUSAGE_CHILDREN) - cpu0;
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!r.Ok) std::fprintf(stderr, "ffmpeg failed (status %d)\n", status);
  return r;
}

// The last picture of our recording.
QImage OursPicture(const QString& AFileName) {
  TVideoReaderQVC reader;
  reader.OpenFile(AFileName, 0, 0);
  if (!reader.IsValid() || reader.NrFrames() < 1) return {};
  QImage img(reader.Width(), reader.Height(), QImage::Format_RGB32);
  img.fill(0);
  reader.GetFrame(0, std::max(0, reader.DurationMs() - 1), img.bits());
  return img;
}

// The screen as FFmpeg's x11grab takes it.
QImage PeerPicture(int AWidth, int AHeight) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("x11grab"),
           QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(AWidth).arg(AHeight), QStringLiteral("-i"),
           QString::fromLocal8Bit(qgetenv("DISPLAY")), QStringLiteral("-frames:v"), QStringLiteral("1"),
           QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
           QStringLiteral("-")});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  const QByteArray b = p.readAllStandardOutput();
  if (b.size() != qsizetype(AWidth) * AHeight * 4) return {};
  return QImage(reinterpret_cast<const uchar*>(b.constData()), AWidth, AHeight, AWidth * 4, QImage::Format_RGB32).copy();
}

bool Compare(const char* ATitle, int AWidth, int AHeight, int ASeconds, bool AOneThread) {
  QTemporaryDir dir;
  const TResult ours = RunOurs(AWidth, AHeight, ASeconds, dir.path());
  const TResult peer = RunFFmpeg(AWidth, AHeight, ASeconds, AOneThread);
  std::printf("%s\n", ATitle);
  // Both took the same still screen: our recording's picture is the one x11grab gives.
  if (!peer.Ok || !SamePicture("the recorded screen (x11grab)", OursPicture(dir.filePath(QStringLiteral("screen.qvf"))),
                               PeerPicture(AWidth, AHeight), 30))
    return false;
  std::printf("  ours   (.qvf, on change): %8.1f ms cpu in %8.1f ms (%.2f %% of a core)\n", ours.CpuMs, ours.WallMs,
              100.0 * ours.CpuMs / std::max(ours.WallMs, 1.0));
  std::printf("  ffmpeg (x11grab, 4:2:0):  %8.1f ms cpu in %8.1f ms (%.2f %% of a core)\n", peer.CpuMs, peer.WallMs,
              100.0 * peer.CpuMs / std::max(peer.WallMs, 1.0));
  std::printf("  cpu ours / ffmpeg: %.4f (goal: at most 0.3333)\n", ours.CpuMs / std::max(peer.CpuMs, 0.001));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "bench_screen needs an X display ($DISPLAY)\n");
    return 1;
  }
  const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
  XCloseDisplay(d);
  std::printf("still screen of %d x %d at 30 frames per second for %d s\n", width, height, seconds);
  if (!Compare("all cores", width, height, seconds, false)) return 1;
  // Threads made from here on inherit the one core, FFmpeg's child process as well.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  sched_setaffinity(0, sizeof(one), &one);
  return Compare("one core (FFmpeg with one thread)", width, height, seconds, true) ? 0 : 1;
}
