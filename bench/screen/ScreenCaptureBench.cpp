// Recording the screen against FFmpeg's x11grab on the same display, in one run, for a still and for
// a busy 1920 x 1080 screen at 30 frames per second:
//  - the project recording (compress mode 0, ".qvf") against x11grab converting to 4:2:0 and
//    discarding it;
//  - the direct recording (the live compositing thread's H.264 MP4) against x11grab encoding with
//    the same x264 settings (veryfast, the CRF of our quality, no B-frames, the recorder's rate
//    ceiling, printed) into an MP4; each side with the threads it starts x264 with by itself (the
//    recorder as many as its frame rate needs, FFmpeg x264's one and a half a core), the same
//    number with --threads, one on one core.
// The busy screen is a window of a child process that scrolls a page of text while a film plays in
// a window over it; at the end of each recording it stands still, so that the last pictures of both
// sides can be compared before any ratio is printed. Compared: the processor time per recorded
// second (getrusage of this process for ours, of the FFmpeg child for it), all cores and one core.
// Then the memory held while both recordings of ours run on the busy screen: the resident size
// after 1 minute and every 5 minutes (a longer or shorter run by argument); it must not grow.
//
// Usage: bench_screen [seconds per recording (default 20)] [--memory SECONDS (default 600, 0: none)]
//        [--memory-only] (the memory case alone, e.g. in the background on a display of its own)
//        [--project-only [ROUNDS]] (the project recording against x11grab alone on the busy screen,
//        ROUNDS times (1) on all cores, then on one core: to profile it or to see the spread)
//        [--rounds N] (the direct recording's comparison N times, both sides in each, with the spread)
//        [--direct-only] (the direct recording's comparison alone, no memory case)
//        [--busy-only] (the busy screen alone, e.g. under a profiler) [--all-cores-only]
//        [--threads N] (x264's threads on both sides on all cores; default: each side's own choice)
//        [--ours-only [--one-core]] (our direct recording of the busy screen alone, once, with no
//        peer and no check, on all cores or on one with x264 on one thread: to profile it; it
//        prints the packets of the file beside the processor time)
//        (needs a display of 1920 x 1080, e.g. Xvfb :99 -screen 0 1920x1080x24)

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "bench/BenchCheck.h"
#include "codec/UVideoReaderQVC.h"
#include "platform/SystemInfo.h"
#include "recording/UKVideoRecorder.h"
#include "recording/UKVideoRecorderOptions.h"
#include "recording/UMFScreenRecorder.h"

// Xlib comes last: it defines short macros.
#include <X11/Xlib.h>

extern char** environ;

namespace {

constexpr int kQuality = 80;        // the recorder's default quality: CRF 21
constexpr double kStillTail = 1.5;  // seconds of the still picture that end every recording
int gX264Threads = 0;               // x264's threads on both sides on all cores (--threads), 0: each side's own
// The rate ceiling our last stream named, which the peer gets; the recorder's own before the first.
QByteArray gMaxRate = "10000k", gBufSize = "20000k";

// Processor time and the counts that show where the kernel's time goes.
struct TUsage {
  double UserMs = 0, SystemMs = 0;
  long MinorFaults = 0, Switches = 0, Preempted = 0;  // voluntary and involuntary context switches
  double CpuMs() const { return UserMs + SystemMs; }
  TUsage operator-(const TUsage& A) const {
    return {UserMs - A.UserMs, SystemMs - A.SystemMs, MinorFaults - A.MinorFaults, Switches - A.Switches,
            Preempted - A.Preempted};
  }
};

TUsage UsageOf(const rusage& u) {
  return {u.ru_utime.tv_sec * 1000.0 + u.ru_utime.tv_usec / 1000.0, u.ru_stime.tv_sec * 1000.0 + u.ru_stime.tv_usec / 1000.0,
          u.ru_minflt, u.ru_nvcsw, u.ru_nivcsw};
}

TUsage Usage(int AWho) {
  rusage u{};
  getrusage(AWho, &u);
  return UsageOf(u);
}

QString Load() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

double RssMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

void Wait(double ASeconds) {
  QEventLoop loop;
  QTimer::singleShot(int(ASeconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

// ---------------------------------------------------------------------------------------------
// The busy window (a child process of this program): a page of text scrolling 3 pixels a frame
// and a film in a window over its right half, at 30 frames per second while "a" was the last
// command on its standard input, standing still after "s".

class TBusyWindow final : public QRasterWindow {
public:
  TBusyWindow() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    FPage = QImage(screen.width(), screen.height() * 6, QImage::Format_RGB32);
    FPage.fill(Qt::white);
    QPainter p(&FPage);
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(30, 30, 40));
    const char* words[] = {"void", "int", "return", "const", "auto", "Frame", "Encode", "for", "if", "the", "pixels"};
    for (int y = 18, n = 0; y < FPage.height(); y += 19, ++n) {
      QString line(QString((n * 7) % 8, QLatin1Char(' ')));
      for (int w = 0; w < 4 + (n * 5) % 9; ++w)
        line += QString::fromLatin1(words[(n * 3 + w * 7) % 11]) + QLatin1Char(' ');
      p.drawText(8, y, line);
    }
    p.end();
    const int vw = screen.width() * 2 / 5, vh = screen.height() * 2 / 5;
    for (int i = 0; i < 60; ++i) {
      QImage film(vw, vh, QImage::Format_RGB32);
      for (int y = 0; y < vh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(film.scanLine(y));
        for (int x = 0; x < vw; ++x) {
          const double v =
              std::sin(x * 0.013 + i * 0.2) + std::sin(y * 0.021 - i * 0.15) + std::sin((x + y) * 0.007 + i * 0.1);
          row[x] =
              qRgb(std::clamp(int(128 + 60 * v), 0, 255), std::clamp(int(100 + 50 * std::sin(v + i * 0.1)), 0, 255),
                   std::clamp(int(140 - 40 * v), 0, 255));
        }
      }
      FFilm.push_back(film);
    }
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      ++FFrame;
      update();
    });
  }
  void Animate(bool AOn) {
    if (AOn)
      FTimer.start(33);
    else
      FTimer.stop();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int scroll = (FFrame * 3) % (FPage.height() - height());
    p.drawImage(QPoint(0, 0), FPage, QRect(0, scroll, width(), height()));
    const QImage& film = FFilm[size_t(FFrame % int(FFilm.size()))];
    const int x = width() / 2, y = height() / 5;
    p.fillRect(x - 6, y - 30, film.width() + 12, film.height() + 36, QColor(235, 235, 240));
    p.drawImage(x, y, film);
  }

private:
  QImage FPage;
  std::vector<QImage> FFilm;
  QTimer FTimer;
  int FFrame = 0;
};

int RunBusyWindow(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  TBusyWindow w;
  w.setGeometry(QGuiApplication::primaryScreen()->geometry());
  w.setFlag(Qt::FramelessWindowHint);
  w.show();
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) return app.quit();
    if (c == 'a') w.Animate(true);
    if (c == 's') w.Animate(false);
    if (c == '?') {
      // Answers once everything asked before has reached the screen.
      QCoreApplication::processEvents();
      std::printf("ok\n");
      std::fflush(stdout);
    }
  });
  return app.exec();
}

class TBusyScreen {
public:
  bool Start(const char* AProgram) {
    FChild.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    FChild.setProcessEnvironment(env);
    FChild.start(QString::fromLocal8Bit(AProgram), {QStringLiteral("--busy-window")});
    return FChild.waitForStarted() && Ask();
  }
  void Animate(bool AOn) {
    FChild.write(AOn ? "a" : "s");
    Ask();
  }
  ~TBusyScreen() {
    FChild.closeWriteChannel();
    if (!FChild.waitForFinished(5000)) FChild.kill();
  }

private:
  bool Ask() {
    FChild.write("?");
    while (!FChild.canReadLine())
      if (!FChild.waitForReadyRead(180000)) return false;
    return FChild.readLine().startsWith("ok");
  }
  QProcess FChild;
};

// ---------------------------------------------------------------------------------------------

struct TResult {
  double CpuMs = 0, WallMs = 0;
  TUsage Use;
  bool Ok = false;
  int Pictures = -1;  // ours: pictures read from the screen
};

// Records AAnimated seconds of the screen (moving when ABusy) and kStillTail seconds of it
// standing still; AStart is called when the recording runs.
template <class F>
void RecordStretch(TBusyScreen& AScreen, bool ABusy, double AAnimated, F&& AStart) {
  if (ABusy) AScreen.Animate(true);
  AStart();
  Wait(AAnimated);
  if (ABusy) AScreen.Animate(false);
  Wait(kStillTail);
}

TResult RunOursQvf(TBusyScreen& AScreen, bool ABusy, int AWidth, int AHeight, double ASeconds, const QString& AFolder) {
  TResult r;
  const TUsage use0 = Usage(RUSAGE_SELF);
  QElapsedTimer wall;
  wall.start();
  {
    TMFScreenRecorder recorder;
    recorder.SetParams({0, 0, AWidth, AHeight}, AFolder + QStringLiteral("/screen"), 0, false, 30, kQuality, 0,
                       nullptr);
    recorder.StartRecord();
    RecordStretch(AScreen, ABusy, ASeconds, [&] {
      recorder.SetStartTime(MonotonicMs());
      recorder.SetRecording(true);
    });
    recorder.SetRecording(false);
    recorder.SetPauseTime(MonotonicMs());
    recorder.Terminate();
    if (recorder.ScreenRecorderThread()) r.Pictures = recorder.ScreenRecorderThread()->PictureCount();
    recorder.StopRecord();
  }
  r.WallMs = double(wall.elapsed());
  r.Use = Usage(RUSAGE_SELF) - use0;
  r.CpuMs = r.Use.CpuMs();
  r.Ok = true;
  return r;
}

TKVideoRecorderOptions DirectOptions(int AWidth, int AHeight, const QString& AFile) {
  TKVideoRecorderOptions o;
  o.RecordScreen = true;
  o.ScreenWidth = AWidth;
  o.ScreenHeight = AHeight;
  o.OutputFormat = 1;
  o.OutputFramePS = 30;
  o.OutputFrameMode = 1;
  o.OutputVideoQuality = kQuality;
  o.OutputFileName = AFile;
  return o;
}

// A direct recording's engines, started and stopped as the recorder panel does.
struct TDirect {
  TKVideoRecorder Live;
  TMFScreenRecorder Screen;
  // AThreads: x264's threads, 0 for the recorder's own choice (FFmpeg's side gets x264's).
  void Start(int AWidth, int AHeight, const QString& AFile, int AThreads = 0) {
    Live.SetParams(DirectOptions(AWidth, AHeight, AFile));
    Live.SetEncoderThreads(AThreads);
    Live.Start(false);
    Screen.SetParams({0, 0, AWidth, AHeight}, QString(), 255, false, 30, kQuality, 0, Live.VideoRecorderThread());
    Screen.StartRecord();
    Live.SetCursorRecorderThread(Screen.CursorRecorderThread());
  }
  void Record() {
    const int64_t start = MonotonicMs();
    Screen.SetStartTime(start);
    Live.SetStartTime(start);
    Screen.SetRecording(true);
    Live.SetRecording(true);
  }
  void Stop() {
    const int64_t end = MonotonicMs();
    Screen.SetRecording(false);
    Live.SetRecording(false);
    Screen.SetPauseTime(end);
    Live.SetPauseTime(end);
    Live.SetCursorRecorderThread(nullptr);
    Screen.Terminate();
    Live.Terminate();
    Screen.StopRecord();
    Live.Stop();
  }
};

TResult RunOursMp4(TBusyScreen& AScreen, bool ABusy, int AWidth, int AHeight, double ASeconds, const QString& AFile,
                   int AThreads) {
  TResult r;
  const TUsage use0 = Usage(RUSAGE_SELF);
  QElapsedTimer wall;
  wall.start();
  {
    TDirect d;
    d.Start(AWidth, AHeight, AFile, AThreads);
    RecordStretch(AScreen, ABusy, ASeconds, [&] { d.Record(); });
    d.Stop();
  }
  r.WallMs = double(wall.elapsed());
  r.Use = Usage(RUSAGE_SELF) - use0;
  r.CpuMs = r.Use.CpuMs();
  r.Ok = true;
  return r;
}

// FFmpeg with AArgs (after the program name), its own processor time from wait4.
TResult RunFFmpeg(TBusyScreen& AScreen, bool ABusy, double ASeconds, std::vector<QByteArray> AArgs) {
  TResult r;
  std::vector<QByteArray> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  args.insert(args.end(), AArgs.begin(), AArgs.end());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  QElapsedTimer wall;
  pid_t pid = -1;
  RecordStretch(AScreen, ABusy, ASeconds, [&] {
    wall.start();
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
  });
  if (pid < 0) {
    std::fprintf(stderr, "ffmpeg could not be started\n");
    return r;
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  r.WallMs = double(wall.elapsed());
  r.Use = UsageOf(u);
  r.CpuMs = r.Use.CpuMs();
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!r.Ok) std::fprintf(stderr, "ffmpeg failed (status %d)\n", status);
  return r;
}

std::vector<QByteArray> Grab(int AWidth, int AHeight, double ASeconds, bool AOneThread) {
  std::vector<QByteArray> a;
  if (AOneThread) a.insert(a.end(), {"-threads", "1", "-filter_threads", "1"});
  a.insert(a.end(), {"-f", "x11grab", "-draw_mouse", "0", "-framerate", "30", "-video_size",
                     QByteArray::number(AWidth) + 'x' + QByteArray::number(AHeight), "-i", qgetenv("DISPLAY"), "-t",
                     QByteArray::number(ASeconds + kStillTail, 'f', 2)});
  return a;
}

// The last picture of our ".qvf".
QImage QvfPicture(const QString& AFileName) {
  TVideoReaderQVC reader;
  reader.OpenFile(AFileName, 0, 0);
  if (!reader.IsValid() || reader.NrFrames() < 1) return {};
  QImage img(reader.Width(), reader.Height(), QImage::Format_RGB32);
  img.fill(0);
  reader.GetFrame(0, std::max(0, reader.DurationMs() - 1), img.bits());
  return img;
}

// A picture through FFmpeg as BGRA: AInput's arguments, the first frame.
QImage FFmpegPicture(int AWidth, int AHeight, const QStringList& AInput) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"),
          QStringList{QStringLiteral("-v"), QStringLiteral("error")} + AInput +
              QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                          QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                          QStringLiteral("-")});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  const QByteArray b = p.readAllStandardOutput();
  if (b.size() != qsizetype(AWidth) * AHeight * 4) return {};
  return QImage(reinterpret_cast<const uchar*>(b.constData()), AWidth, AHeight, AWidth * 4, QImage::Format_RGB32).copy();
}

QImage ScreenPicture(int AWidth, int AHeight) {
  return FFmpegPicture(
      AWidth, AHeight,
      {QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-draw_mouse"), QStringLiteral("0"),
       QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(AWidth).arg(AHeight), QStringLiteral("-i"),
       QString::fromLocal8Bit(qgetenv("DISPLAY"))});
}

// A picture from the still end of an MP4.
QImage Mp4Picture(int AWidth, int AHeight, const QString& AFile) {
  return FFmpegPicture(AWidth, AHeight,
                       {QStringLiteral("-sseof"), QStringLiteral("-0.7"), QStringLiteral("-i"), AFile});
}

// libx264's settings as it wrote them into the stream ("name=value" words after "options: ").
std::map<QByteArray, QByteArray> X264Settings(const QString& AFile) {
  std::map<QByteArray, QByteArray> settings;
  QFile f(AFile);
  if (!f.open(QIODevice::ReadOnly)) return settings;
  const QByteArray bytes = f.readAll();
  const qsizetype core = bytes.indexOf("x264 - core");
  const qsizetype from = core < 0 ? -1 : bytes.indexOf("options: ", core);
  if (from < 0) return settings;
  const qsizetype end = bytes.indexOf('\0', from);
  for (const QByteArray& word : bytes.mid(from + 9, end < 0 ? 4096 : end - from - 9).split(' ')) {
    const qsizetype eq = word.indexOf('=');
    if (eq > 0) settings[word.left(eq)] = word.mid(eq + 1);
  }
  return settings;
}

// The colour facts of the first video stream, as ffprobe gives them.
QByteArray ColourFacts(const QString& AFile) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
           QStringLiteral("-show_entries"),
           QStringLiteral("stream=profile,pix_fmt,color_range,color_space,color_primaries,color_transfer"),
           QStringLiteral("-of"), QStringLiteral("compact=p=0"), AFile});
  if (!p.waitForFinished(-1)) return "?";
  return p.readAllStandardOutput().trimmed();
}

// Prints the settings the two encoders ran with and every one in which they differ; false when
// they differ in one that changes the work (the stream's colour labels aside).
bool CompareX264(const QString& AOurs, const QString& APeer) {
  const auto ours = X264Settings(AOurs), peer = X264Settings(APeer);
  if (ours.empty() || peer.empty()) {
    std::printf("  x264 settings: not found in %s\n", ours.empty() ? "ours" : "ffmpeg's");
    return false;
  }
  // Both ask for the preset veryfast and no tuning; the stream names what that and the rest made.
  std::printf("  x264 settings (ours):");
  for (const char* key : {"threads", "lookahead_threads", "sliced_threads", "rc_lookahead", "bframes", "keyint", "crf",
                          "vbv_maxrate", "vbv_bufsize", "subme", "ref", "me", "trellis"}) {
    const auto it = ours.find(key);
    std::printf(" %s=%s", key, it == ours.end() ? "-" : it->second.constData());
  }
  std::printf("\n");
  int differ = 0;
  std::set<QByteArray> keys;
  for (const auto& [k, v] : ours) keys.insert(k);
  for (const auto& [k, v] : peer) keys.insert(k);
  for (const QByteArray& k : keys) {
    const auto a = ours.find(k), b = peer.find(k);
    const QByteArray va = a == ours.end() ? "-" : a->second, vb = b == peer.end() ? "-" : b->second;
    if (va == vb) continue;
    std::printf("  x264 setting %s: ours %s, ffmpeg %s\n", k.constData(), va.constData(), vb.constData());
    ++differ;
  }
  if (differ == 0) std::printf("  x264 settings: the same on both sides\n");
  std::printf("  colour, ours:   %s\n  colour, ffmpeg: %s\n", ColourFacts(AOurs).constData(),
              ColourFacts(APeer).constData());
  return differ == 0;
}

int PacketCount(const QString& AFile);

void PrintRow(const char* AName, const TResult& R, double ASeconds) {
  std::printf("  %-34s %8.1f ms cpu in %8.1f ms: %.3f cpu-s per recorded s\n", AName, R.CpuMs, R.WallMs,
              R.CpuMs / 1000.0 / ASeconds);
  std::printf("  %-34s user %.1f ms, system %.1f ms, %ld minor faults, %ld waits, %ld preemptions\n", "", R.Use.UserMs,
              R.Use.SystemMs, R.Use.MinorFaults, R.Use.Switches, R.Use.Preempted);
}

// AProject: the project recording's comparison too. ADirectRatio: the direct recording's ratio.
// APeerFirst: FFmpeg records before ours. On a virtual machine the first touch of memory the host
// has taken back costs far more than that of memory a process just freed, so the side that runs
// second pays less for its first pages; rounds alternate the order.
bool Compare(TBusyScreen& AScreen, bool ABusy, const char* ATitle, int AWidth, int AHeight, double ASeconds,
             bool AOneThread, bool AProject, double* ADirectRatio, bool AProjectOnly = false, bool APeerFirst = false) {
  QTemporaryDir dir;
  const double recorded = ASeconds + kStillTail;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  sched_getaffinity(0, sizeof(cores), &cores);
  std::printf("%s, %s screen (load before: %s)\n", ATitle, ABusy ? "busy" : "still", qPrintable(Load()));
  std::fflush(stdout);

  // Project recording against x11grab converting to 4:2:0.
  // Each side is checked against the still screen it ended on (a busy screen stops at another
  // picture each time).
  TResult qvf, grab;
  if (AProject) {
    qvf = RunOursQvf(AScreen, ABusy, AWidth, AHeight, ASeconds, dir.path());
    const QImage screen = ScreenPicture(AWidth, AHeight);
    std::vector<QByteArray> nullArgs = Grab(AWidth, AHeight, ASeconds, AOneThread);
    nullArgs.insert(nullArgs.end(), {"-vf", "format=yuv420p", "-f", "null", "-"});
    grab = RunFFmpeg(AScreen, ABusy, ASeconds, nullArgs);
    if (!grab.Ok || !SamePicture(ABusy ? "busy screen (.qvf, x11grab)" : "still screen (.qvf, x11grab)",
                                 QvfPicture(dir.filePath(QStringLiteral("screen.qvf"))), screen, 30))
      return false;
  }
  if (AProjectOnly) {
    PrintRow("ours   (.qvf)", qvf, recorded);
    {
      TVideoReaderQVC reader;
      reader.OpenFile(dir.filePath(QStringLiteral("screen.qvf")), 0, 0);
      std::printf("  ours: %d pictures read, %d frames stored, %.2f ms cpu a picture\n", qvf.Pictures,
                  reader.IsValid() ? reader.NrFrames() : -1, qvf.CpuMs / std::max(qvf.Pictures, 1));
    }
    PrintRow("ffmpeg (x11grab, 4:2:0, no output)", grab, recorded);
    std::printf("  cpu ours / ffmpeg: %.4f (goal: at most 0.3333)\n", qvf.CpuMs / std::max(grab.CpuMs, 0.001));
    if (ADirectRatio) *ADirectRatio = qvf.CpuMs / std::max(grab.CpuMs, 0.001);
    std::printf("  (load after: %s)\n", qPrintable(Load()));
    std::fflush(stdout);
    return true;
  }

  // Direct recording against x11grab with the same x264 settings.
  const QString ours = dir.filePath(QStringLiteral("direct"));
  const int threads = AOneThread ? 1 : gX264Threads;
  TResult mp4, x264;
  QImage oursScreen, peerScreen;
  const auto runOurs = [&] {
    mp4 = RunOursMp4(AScreen, ABusy, AWidth, AHeight, ASeconds, ours, threads);
    oursScreen = ScreenPicture(AWidth, AHeight);
    // The recorder's constant quality has a rate ceiling: the peer gets the one our stream names, so
    // that both run x264's VBV alike (the settings of both streams are compared below).
    const auto settings = X264Settings(ours + QStringLiteral(".mp4"));
    if (settings.count("vbv_maxrate")) gMaxRate = settings.at("vbv_maxrate") + "k";
    if (settings.count("vbv_bufsize")) gBufSize = settings.at("vbv_bufsize") + "k";
  };
  const auto runPeer = [&] {
    // The same conversion (BT.709, video levels) and colour labels as ours.
    std::vector<QByteArray> x264Args = Grab(AWidth, AHeight, ASeconds, AOneThread);
    x264Args.insert(x264Args.end(),
                    {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264", "-preset",
                     "veryfast", "-crf", "21", "-bf", "0", "-maxrate", gMaxRate, "-bufsize", gBufSize, "-color_range",
                     "tv", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                     dir.filePath(QStringLiteral("ffmpeg.mp4")).toLocal8Bit()});
    if (threads > 0) x264Args.insert(x264Args.end() - 1, {"-threads", QByteArray::number(threads)});
    x264 = RunFFmpeg(AScreen, ABusy, ASeconds, x264Args);
    peerScreen = ScreenPicture(AWidth, AHeight);
  };
  if (APeerFirst) {
    runPeer();
    runOurs();
  } else {
    runOurs();
    runPeer();
  }
  if (!x264.Ok ||
      !SamePicture(ABusy ? "busy screen (direct MP4)" : "still screen (direct MP4)",
                   Mp4Picture(AWidth, AHeight, ours + QStringLiteral(".mp4")), oursScreen, 30) ||
      !SamePicture(ABusy ? "busy screen (x11grab MP4)" : "still screen (x11grab MP4)",
                   Mp4Picture(AWidth, AHeight, dir.filePath(QStringLiteral("ffmpeg.mp4"))), peerScreen, 30))
    return false;

  if (AProject) {
    PrintRow("ours   (.qvf)", qvf, recorded);
    PrintRow("ffmpeg (x11grab, 4:2:0, no output)", grab, recorded);
    std::printf("  cpu ours / ffmpeg: %.4f (goal: at most 0.3333)\n", qvf.CpuMs / std::max(grab.CpuMs, 0.001));
  }
  std::printf("  order: %s first\n", APeerFirst ? "ffmpeg" : "ours");
  if (threads > 0)
    std::printf("  x264 threads: %d on both sides\n", threads);
  else
    std::printf("  x264 threads: the recorder's choice for ours, x264's own for ffmpeg (%d cores)\n",
                CPU_COUNT(&cores));
  CompareX264(ours + QStringLiteral(".mp4"), dir.filePath(QStringLiteral("ffmpeg.mp4")));
  // x264's work goes mostly by the pictures it is given (an unchanged one costs it about half of a
  // changed one): FFmpeg gives it 30 a second, ours a new picture and an unchanged one every 100 ms.
  std::printf("  pictures encoded: ours %d, ffmpeg %d\n", PacketCount(ours + QStringLiteral(".mp4")),
              PacketCount(dir.filePath(QStringLiteral("ffmpeg.mp4"))));
  PrintRow("ours   (direct MP4)", mp4, recorded);
  PrintRow("ffmpeg (x11grab, x264 veryfast)", x264, recorded);
  std::printf("  cpu ours / ffmpeg: %.4f (goal: at most 0.6667)\n", mp4.CpuMs / std::max(x264.CpuMs, 0.001));
  if (ADirectRatio) *ADirectRatio = mp4.CpuMs / std::max(x264.CpuMs, 0.001);
  std::printf("  (load after: %s)\n", qPrintable(Load()));
  std::fflush(stdout);
  return true;
}

// The packets of the first video stream, as ffprobe counts them; -1 when it cannot.
int PacketCount(const QString& AFile) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"),
                                      QStringLiteral("csv=p=0"), AFile});
  if (!p.waitForFinished(-1)) return -1;
  bool ok = false;
  const int n = p.readAllStandardOutput().trimmed().toInt(&ok);
  return ok ? n : -1;
}

// Both recordings of ours on the busy screen for ASeconds: the resident size along the way.
void Memory(TBusyScreen& AScreen, int AWidth, int AHeight, int ASeconds) {
  QTemporaryDir dir;
  std::printf("memory: a project recording and a direct recording of the busy screen for %d s (load: %s)\n", ASeconds,
              qPrintable(Load()));
  std::fflush(stdout);
  TMFScreenRecorder qvf;
  qvf.SetParams({0, 0, AWidth, AHeight}, dir.filePath(QStringLiteral("screen")), 0, false, 30, kQuality, 0, nullptr);
  qvf.StartRecord();
  TDirect direct;
  direct.Start(AWidth, AHeight, dir.filePath(QStringLiteral("direct")));
  AScreen.Animate(true);
  qvf.SetStartTime(MonotonicMs());
  qvf.SetRecording(true);
  direct.Record();
  // 10 s, 1 minute, then every 5 minutes: growth keeps rising from mark to mark, warm-up levels off.
  std::vector<int> marks = {10, 60};
  for (int m = 300; m < ASeconds; m += 300) marks.push_back(m);
  marks.push_back(ASeconds);
  double first = -1, last = -1;
  int at = 0;
  for (int m : marks) {
    if (m <= at) continue;
    Wait(m - at);
    at = m;
    last = RssMb();
    if (first < 0) first = last;
    std::printf("  after %4d s: %8.1f MB resident\n", m, last);
    std::fflush(stdout);
  }
  AScreen.Animate(false);
  qvf.SetRecording(false);
  qvf.SetPauseTime(MonotonicMs());
  qvf.Terminate();
  qvf.StopRecord();
  direct.Stop();
  std::printf("  growth from %d s to %d s: %+.1f MB (goal: none)\n", marks.front(), ASeconds, last - first);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--busy-window") == 0) return RunBusyWindow(argc, argv);
  QCoreApplication app(argc, argv);
  double seconds = 20;
  int memory = 600;
  int rounds = 1;
  int projectRounds = 0;
  bool memoryOnly = false, directOnly = false, busyOnly = false, allCoresOnly = false, oursOnly = false, oneCore = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--memory-only") == 0)
      memoryOnly = true;
    else if (std::strcmp(argv[i], "--project-only") == 0)
      projectRounds = i + 1 < argc && std::atoi(argv[i + 1]) > 0 ? std::atoi(argv[++i]) : 1;
    else if (std::strcmp(argv[i], "--direct-only") == 0)
      directOnly = true;
    else if (std::strcmp(argv[i], "--busy-only") == 0)
      busyOnly = true;
    else if (std::strcmp(argv[i], "--all-cores-only") == 0)
      allCoresOnly = true;
    else if (std::strcmp(argv[i], "--ours-only") == 0)
      oursOnly = true;
    else if (std::strcmp(argv[i], "--one-core") == 0)
      oneCore = true;
    else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
      gX264Threads = std::max(0, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--memory") == 0 && i + 1 < argc)
      memory = std::max(0, std::atoi(argv[++i]));
    else
      seconds = std::max(1.0, std::atof(argv[i]));
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "bench_screen needs an X display ($DISPLAY)\n");
    return 1;
  }
  const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
  XCloseDisplay(d);
  TBusyScreen screen;
  if (!screen.Start(argv[0])) {
    std::fprintf(stderr, "the busy window did not start\n");
    return 1;
  }
  std::printf("screen of %d x %d at 30 frames per second, %.0f s moving or still and %.1f s still per recording\n",
              width, height, seconds, kStillTail);
  if (memoryOnly) {
    Memory(screen, width, height, std::max(memory, 10));
    return 0;
  }
  if (oursOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("direct"));
    if (oneCore) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(0, &one);
      for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof(one), &one);
    }
    std::printf("ours alone, busy screen, %s (load before: %s)\n", oneCore ? "one core" : "all cores",
                qPrintable(Load()));
    const TResult r = RunOursMp4(screen, true, width, height, seconds, file, oneCore ? 1 : gX264Threads);
    PrintRow("ours   (direct MP4)", r, seconds + kStillTail);
    std::printf("  %d video packets in the file (load after: %s)\n", PacketCount(file + QStringLiteral(".mp4")),
                qPrintable(Load()));
    return 0;
  }
  if (projectRounds > 0) {
    // all cores, then one core for the rest of the process
    std::vector<double> all(static_cast<size_t>(projectRounds)), one(static_cast<size_t>(projectRounds));
    for (int r = 0; r < projectRounds; ++r)
      if (!Compare(screen, true, "all cores", width, height, seconds, false, true, &all[size_t(r)], true)) return 1;
    cpu_set_t core;
    CPU_ZERO(&core);
    CPU_SET(0, &core);
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      sched_setaffinity(pid_t(task.toInt()), sizeof(core), &core);
    for (int r = 0; r < projectRounds; ++r)
      if (!Compare(screen, true, "one core (FFmpeg with one thread)", width, height, seconds, true, true,
                   &one[size_t(r)], true))
        return 1;
    std::printf("project recording, busy screen, cpu ours / ffmpeg over %d rounds (goal: at most 0.3333):\n",
                projectRounds);
    for (const auto& [label, list] : {std::pair{"all cores", all}, std::pair{"one core", one}}) {
      std::printf("  %-9s min %.3f max %.3f:", label, *std::min_element(list.begin(), list.end()),
                  *std::max_element(list.begin(), list.end()));
      for (double v : list) std::printf(" %.3f", v);
      std::printf("\n");
    }
    return 0;
  }
  // The direct recording's ratio of every round, by core count and screen, for the spread.
  std::map<std::pair<bool, bool>, std::vector<double>> ratios;
  auto round = [&](bool AOneCore) {
    for (int r = 0; r < rounds; ++r)
      for (bool busy : {false, true}) {
        if (busyOnly && !busy) continue;
        double ratio = 0;
        if (!Compare(screen, busy, AOneCore ? "one core (FFmpeg with one thread)" : "all cores", width, height, seconds,
                     AOneCore, !directOnly && r == 0, &ratio, false, r % 2 == 1))
          return false;
        ratios[{AOneCore, busy}].push_back(ratio);
      }
    return true;
  };
  if (!round(false)) return 1;
  if (memory > 0 && !directOnly) Memory(screen, width, height, memory);
  if (allCoresOnly) return 0;
  // Every thread of ours on one core (the pools' threads too), and what is started from here on,
  // FFmpeg's child process as well; the busy window keeps its own.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    sched_setaffinity(pid_t(task.toInt()), sizeof(one), &one);
  if (!round(true)) return 1;
  if (rounds > 1) {
    std::printf("direct recording, cpu ours / ffmpeg over %d rounds (goal: at most 0.6667):\n", rounds);
    for (const auto& [key, list] : ratios) {
      std::printf("  %-9s %-6s min %.3f max %.3f:", key.first ? "one core" : "all cores", key.second ? "busy" : "still",
                  *std::min_element(list.begin(), list.end()), *std::max_element(list.begin(), list.end()));
      for (double v : list) std::printf(" %.3f", v);
      std::printf("\n");
    }
  }
  return 0;
}
