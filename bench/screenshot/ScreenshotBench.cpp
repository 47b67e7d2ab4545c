// Screenshots from the key to the file on disk, per format, at 1920 × 1080 and 3840 × 2160, against
// FFmpeg (x11grab, one frame into PNG and JPEG) and libheif's heif-enc (HEIF, from a PNG of the same
// pixels) on the same screen in one run. Each size runs on an Xvfb of the benchmark's own that
// shows a desktop-like picture (gradients, panels, text-like strokes). Before any figure the files
// of both sides are decoded and compared with that picture (PNG exactly, JPEG and HEIF within
// 30 dB); then the median wall times and their ratio are printed, with all cores and pinned to one.
//
// Ours is timed as a session's first picture (its screen read opens a connection and shared
// memory) and as its later ones (the session keeps them open).
//
// Usage: bench_screenshot [repeats (default 5)]

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchCheck.h"
#include "foundation/UKFolders.h"
#include "foundation/UKLimits.h"
#include "foundation/UKSettings.h"
#include "platform/SafeFile.h"
#include "platform/d2d/D2DImaging.h"
#include "platform/screen/XScreenGrabber.h"
#include "recorder/UKScreenCapture.h"

// Xlib comes last: it defines short macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

pid_t Spawn(std::vector<QByteArray> AArgs, int AOutFd = -1) {
  std::vector<char*> argv;
  for (QByteArray& a : AArgs) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (AOutFd >= 0) posix_spawn_file_actions_adddup2(&actions, AOutFd, 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool Wait(pid_t APid) {
  int status = 0;
  if (APid <= 0 || waitpid(APid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An Xvfb of the benchmark's own; DISPLAY points at it while it lives.
class TServer {
public:
  TServer(int AW, int AH) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const QByteArray screen = QByteArray::number(AW) + 'x' + QByteArray::number(AH) + "x24";
    FPid = Spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen}, fds[1]);
    close(fds[1]);
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    while (FPid > 0 && !number.endsWith('\n') && poll(&p, 1, 60000) > 0) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      number.append(c);
    }
    close(fds[0]);
    if (number.endsWith('\n')) {
      Name = ':' + number.trimmed();
      qputenv("DISPLAY", Name);
    }
  }
  ~TServer() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      Wait(FPid);
    }
  }
  QByteArray Name;

private:
  pid_t FPid = -1;
};

// A desktop-like picture: a gradient, window panels and rows of short strokes like text.
QImage Desktop(int AW, int AH) {
  QImage img(AW, AH, QImage::Format_RGB32);
  for (int y = 0; y < AH; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < AW; ++x) row[x] = qRgb(30 + x * 60 / AW, 60 + y * 80 / AH, 120 + (x + y) * 60 / (AW + AH));
  }
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int w = 0; w < 6; ++w) {
    const int x0 = int(next() % uint32_t(AW / 2)), y0 = int(next() % uint32_t(AH / 2));
    const int ww = AW / 3 + int(next() % uint32_t(AW / 4)), wh = AH / 3 + int(next() % uint32_t(AH / 4));
    for (int y = y0; y < std::min(AH, y0 + wh); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = x0; x < std::min(AW, x0 + ww); ++x) {
        const bool title = y - y0 < 30;
        const bool text = !title && (y - y0) % 20 < 9 && ((x - x0) / 7) % 9 != 0 && (next() & 3) != 0;
        row[x] = title ? qRgb(50, 50, 70) : text ? qRgb(20, 20, 20) : qRgb(245, 245, 245);
      }
    }
  }
  return img;
}

// Shows APicture on the whole screen of $DISPLAY; the window lives as long as the connection.
Display* ShowPicture(const QImage& APicture) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  XSetWindowAttributes a{};
  a.override_redirect = True;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, unsigned(APicture.width()), unsigned(APicture.height()),
                                 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
  XMapRaised(d, w);
  XSync(d, False);
  QImage pixels = APicture;
  XImage* image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.bits()), unsigned(pixels.width()),
                               unsigned(pixels.height()), 32, int(pixels.bytesPerLine()));
  GC gc = XCreateGC(d, w, 0, nullptr);
  XPutImage(d, w, gc, image, 0, 0, 0, 0, unsigned(pixels.width()), unsigned(pixels.height()));
  XFreeGC(d, gc);
  image->data = nullptr;
  XDestroyImage(image);
  XSync(d, False);
  return d;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

QImage Decode(const QString& AFile) { return TD2DImagingFactory({limits::kMaxPictureSide, limits::kMaxPicturePixels}).LoadFrame(AFile); }

// Ours: the key's work, from the rectangle to the closed file.
// AGrabber: the session's, kept open from its first picture on; null: the session's first picture.
double OursMs(int AW, int AH, int AFormat, const QString& AName, QString& AFile, TXScreenGrabber* AGrabber = nullptr) {
  Settings.ScreenshotFormat = AFormat;
  QElapsedTimer t;
  t.start();
  TKScreenCapture capture(nullptr, nullptr, AGrabber);
  capture.SetParams({0, 0, AW, AH}, false);
  QString error;
  capture.Capture(AName, QImage(), [&](const QString& AFileName, const QString& AError) {
    AFile = AFileName;
    error = AError;
  });
  const double ms = double(t.nsecsElapsed()) / 1e6;
  if (!error.isEmpty()) std::fprintf(stderr, "our screenshot failed: %s\n", qPrintable(error));
  return error.isEmpty() ? ms : -1;
}

// The key's work in its steps, each timed alone: the screen read as Capture reads it (a connection
// of its own, shared memory where the server offers it, the copy into the picture), the encoder,
// and the file written through its temporary.
struct TSplit {
  std::vector<double> Read, Encode, Write;
};

bool SplitOnce(int AW, int AH, const QByteArray& AFormat, const QString& AFile, TSplit& ASplit) {
  QElapsedTimer t;
  t.start();
  QImage picture(AW, AH, QImage::Format_ARGB32_Premultiplied);
  TXScreenGrabber grabber;
  if (!grabber.Open({0, 0, AW, AH}) || !grabber.Grab(picture.bits())) return false;
  grabber.Close();
  ASplit.Read.push_back(double(t.nsecsElapsed()) / 1e6);
  t.restart();
  QByteArray data;
  // PNG at the compression screenshots use
  if (!TD2DImagingFactory({limits::kMaxPictureSide, limits::kMaxPicturePixels})
           .Encode(picture, data, AFormat.constData(), AFormat == "png" ? 65 : -1))
    return false;
  ASplit.Encode.push_back(double(t.nsecsElapsed()) / 1e6);
  t.restart();
  if (!WriteFileSafely(AFile, data)) return false;
  ASplit.Write.push_back(double(t.nsecsElapsed()) / 1e6);
  return true;
}

double PeerMs(std::vector<QByteArray> AArgs) {
  QElapsedTimer t;
  t.start();
  const bool ok = Wait(Spawn(std::move(AArgs)));
  return ok ? double(t.nsecsElapsed()) / 1e6 : -1;
}

bool RunSize(int AW, int AH, int ARepeats, bool AOneThread, const QString& AFolder, const QImage& AShown) {
  const QByteArray size = QByteArray::number(AW) + 'x' + QByteArray::number(AH);
  const QByteArray display = qgetenv("DISPLAY");
  struct TFormat {
    const char* Name;
    int Format;
    double BudgetMs;  // at 1080p; 0: none
  };
  const TFormat formats[] = {{"PNG", 1, 300}, {"JPEG", 3, 100}, {"HEIF", 5, 0}};
  for (const TFormat& f : formats) {
    std::vector<double> ours, later, peer;
    TXScreenGrabber kept;
    QString ourFile;
    const QByteArray ext = f.Format == 1 ? "png" : f.Format == 3 ? "jpg" : "heic";
    const QByteArray peerFile = (AFolder + QStringLiteral("/peer.")).toLocal8Bit() + ext;
    // heif-enc starts from a lossless picture of the same pixels, as our encoder does
    const QByteArray source = (AFolder + QStringLiteral("/source.png")).toLocal8Bit();
    if (f.Format == 5 &&
        !Wait(Spawn({"ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", size, "-i", display,
                     "-frames:v", "1", source})))
      return false;
    for (int i = 0; i < ARepeats; ++i) {
      if (!ourFile.isEmpty()) QFile::remove(ourFile);
      const double o = OursMs(AW, AH, f.Format, QStringLiteral("Shot %1").arg(i), ourFile);
      QString laterFile;
      const double l = OursMs(AW, AH, f.Format, QStringLiteral("Later %1").arg(i), laterFile, &kept);
      if (l < 0) {
        std::fprintf(stderr, "%s: a later picture failed\n", f.Name);
        return false;
      }
      if (i > 0) later.push_back(l);  // the first one opened the kept grabber
      QFile::remove(laterFile);
      std::vector<QByteArray> args;
      if (f.Format == 5) {
        args = {"heif-enc", source, "-o", peerFile};
      } else {
        args = {"ffmpeg", "-v", "error", "-y"};
        if (AOneThread) args.insert(args.end(), {"-threads", "1"});
        args.insert(args.end(),
                    {"-f", "x11grab", "-draw_mouse", "0", "-video_size", size, "-i", display, "-frames:v", "1"});
        // FFmpeg's JPEG at its default scale falls far below the others' quality: one near theirs
        if (f.Format == 3) args.insert(args.end(), {"-q:v", "3"});
        args.push_back(peerFile);
      }
      const double p = PeerMs(args);
      if (o < 0 || p < 0) {
        std::fprintf(stderr, "%s: a side failed\n", f.Name);
        return false;
      }
      ours.push_back(o);
      peer.push_back(p);
    }
    // Both sides wrote the screen shown: exactly in PNG, within 30 dB in the lossy formats.
    const QImage a = Decode(ourFile), b = Decode(QString::fromLocal8Bit(peerFile));
    const double minDb = f.Format == 1 ? 99 : 30;
    const QString oursName = QStringLiteral("%1 file of ours (the peer: the screen shown)").arg(QLatin1String(f.Name));
    const QString peerName = QStringLiteral("%1 file of the peer tool (as ours: the screen shown)").arg(QLatin1String(f.Name));
    if (!SamePicture(qPrintable(oursName), a, AShown, minDb) ||
        !SamePicture(qPrintable(peerName), b.convertToFormat(QImage::Format_RGB32), AShown, minDb))
      return false;
    const double om = Median(ours), pm = Median(peer);
    const double lm = Median(later);
    std::printf("  %-4s ours %8.1f ms (a session's later pictures %8.1f ms)  peer %8.1f ms  ours/peer %.3f (later %.3f)",
                f.Name, om, lm, pm, om / std::max(pm, 0.001), lm / std::max(pm, 0.001));
    if (f.BudgetMs > 0 && AW == 1920)
      std::printf("  (budget %.0f ms: first %s, later %s)", f.BudgetMs, om <= f.BudgetMs ? "met" : "MISSED",
                  lm <= f.BudgetMs ? "met" : "MISSED");
    std::printf("\n");
    TSplit split;
    const QString splitFile = AFolder + QStringLiteral("/split.") + QString::fromLatin1(ext);
    for (int i = 0; i < ARepeats; ++i)
      if (!SplitOnce(AW, AH, f.Format == 5 ? QByteArray("heif") : f.Format == 3 ? QByteArray("jpg") : QByteArray("png"),
                     splitFile, split)) {
        std::fprintf(stderr, "%s: a step failed\n", f.Name);
        return false;
      }
    std::printf("       ours in steps: read %.1f ms, encode %.1f ms, write %.1f ms\n", Median(split.Read),
                Median(split.Encode), Median(split.Write));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repeats = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
  QTemporaryDir dir;
  Settings = TKSettings{};
  SetDefaultSettings(Settings);
  // x11grab's pointer is drawn its own way: both sides leave it out
  Settings.ScreenshotCursor = false;
  Settings.ScreenshotSound = false;
  AddImagesFolder(Settings, dir.path());
  // the figures mean little without the machine's load beside them
  QFile load(QStringLiteral("/proc/loadavg"));
  if (load.open(QIODevice::ReadOnly)) std::printf("load average at the start: %s", load.readLine().constData());
  bool ok = true;
  for (const bool one : {false, true}) {
    if (one) {
      // Threads and children made from here on inherit the one core.
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(0, &set);
      sched_setaffinity(0, sizeof(set), &set);
    }
    std::printf("%s\n", one ? "one core (FFmpeg with one thread)" : "all cores");
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      TServer server(w, h);
      if (server.Name.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
      }
      const QImage desktop = Desktop(w, h);
      Display* shown = ShowPicture(desktop);
      std::printf(" %d x %d, median of %d\n", w, h, repeats);
      ok = shown && RunSize(w, h, repeats, one, dir.path(), desktop) && ok;
      if (shown) XCloseDisplay(shown);
      if (!ok) return 1;
    }
  }
  return 0;
}
