// The export mixdown against FFmpeg's amix filter on the same input, in one run: an hour of project
// audio made of three overlapping AAC clips (tones over noise), each with fades, placed on the 1/30 s
// grid. Both write 16-bit stereo WAV at 44.1 kHz. Each side runs as a child process, so its peak
// memory (maximum resident size), wall time and processor time are its own; both are run with all
// threads and with one thread, best of several runs. Before a ratio is printed the two results are
// compared sample by sample: the same length, and a signal-to-difference ratio of at least 30 dB; a
// mismatch ends the run with a failure. The two are not bit for bit the same: our fades step once
// per frame where amix's step per sample, and AAC's noise substitution draws random numbers, whose
// sequence depends on what the decoder decoded before (our reader reads a packet to learn the format
// before it starts at 0). A clip out of place, at another gain or missing gives far less.
//
// Usage: bench_audio [minutes (default 60)] [runs (default 2)]. The clips are kept between runs in
// the cache folder ($XDG_CACHE_HOME or ~/.cache)/orlendra-bench/audio-<minutes>.

#include "media/UAudioReader.h"
#include "media/UKAudioExporter.h"
#include "platform/media/MediaSourceReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kFps = 30;
constexpr int kFadeFrames = 150;  // 5 s

// A clip: its file, where it lies on the project's frame grid, and what it sounds like.
struct TClip {
  const char* Name;
  double StartShare, EndShare;  // of the project's length
  const char* Source;           // lavfi sources mixed into the clip
  uint32_t Begin = 0, End = 0;  // frames, end inclusive
};

std::vector<TClip> Clips(int AMinutes) {
  std::vector<TClip> clips = {
      {"voice.m4a", 0.0, 0.45, "sine=f=220:r=44100,volume=0.5"},
      {"music.m4a", 0.35, 0.8, "sine=f=330:r=44100,volume=0.4"},
      {"sound.m4a", 0.7, 1.0, "sine=f=550:r=44100,volume=0.6"},
  };
  const uint32_t total = uint32_t(AMinutes) * 60 * kFps;
  for (TClip& c : clips) {
    c.Begin = uint32_t(c.StartShare * total);
    c.End = uint32_t(c.EndShare * total) - 1;
  }
  return clips;
}

// Runs a program (no shell) and returns its wall time and processor time (user and system) in seconds
// and its peak resident size in MB.
bool Run(const QStringList& AArgs, double& ASeconds, double& APeakMB, double* ACpuSeconds = nullptr) {
  std::vector<QByteArray> bytes;
  for (const QString& a : AArgs) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  ASeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  APeakMB = double(usage.ru_maxrss) / 1024.0;
  if (ACpuSeconds)
    *ACpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeClips(const QString& ADir, int AMinutes) {
  for (const TClip& c : Clips(AMinutes)) {
    const QString file = ADir + QLatin1Char('/') + QString::fromLatin1(c.Name);
    if (QFileInfo(file).size() > 0) continue;
    const double seconds = double(c.End - c.Begin + 1) / kFps;
    std::printf("making %s (%.0f s of AAC)\n", c.Name, seconds);
    std::fflush(stdout);
    const QString graph = QStringLiteral("%1[t];anoisesrc=r=44100:a=0.05:c=pink[n];[t][n]amix=inputs=2:normalize=0,"
                                         "aformat=channel_layouts=stereo")
                              .arg(QString::fromLatin1(c.Source));
    double s = 0, mb = 0;
    if (!Run({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph, QStringLiteral("-t"),
              QString::number(seconds, 'f', 6), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
              QStringLiteral("128k"), file + QStringLiteral(".part.m4a")},
             s, mb) ||
        !QFile::rename(file + QStringLiteral(".part.m4a"), file))
      return false;
  }
  return true;
}

// The child: our mixdown of the clips in ADir into AOut/ktmp.wav.
int MixOurs(const QString& ADir, const QString& AOut, int AMinutes, int AThreads) {
  MFSetDecoderThreadCount(AThreads);
  const std::vector<TClip> clips = Clips(AMinutes);
  std::vector<std::unique_ptr<TAudioReader>> readers;
  TKAudioExporter exporter;
  exporter.SetTempPath(AOut + QLatin1Char('/'));
  exporter.SetFrameEnd(uint32_t(AMinutes) * 60 * kFps);
  for (const TClip& c : clips) {
    auto r = std::make_unique<TAudioReader>();
    if (!r->OpenFile(ADir + QLatin1Char('/') + QString::fromLatin1(c.Name), 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) ||
        !r->SetFormat(44100, 2, 16))
      return 2;
    r->SetPosition(0);
    const uint32_t fin = c.Begin == 0 ? c.Begin : c.Begin + kFadeFrames;
    const uint32_t fout = c.End + 1 == uint32_t(AMinutes) * 60 * kFps ? c.End : c.End - kFadeFrames;
    exporter.AddSound(r.get(), c.Begin, c.End, fin, fout, 1.0f);
    readers.push_back(std::move(r));
  }
  return exporter.Save() ? 0 : 3;
}

// amix on the same clips: the same placement, lengths and fades, no normalisation.
QStringList AmixArgs(const QString& ADir, const QString& AOut, int AMinutes, int AThreads) {
  QStringList args = {QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
  if (AThreads == 1) args << QStringLiteral("-filter_threads") << QStringLiteral("1");
  const std::vector<TClip> clips = Clips(AMinutes);
  const uint32_t total = uint32_t(AMinutes) * 60 * kFps;
  QString graph;
  for (size_t i = 0; i < clips.size(); ++i) {
    const TClip& c = clips[i];
    if (AThreads == 1) args << QStringLiteral("-threads") << QStringLiteral("1");
    // Decoded as our reader decodes: the edit list drops the encoder's priming.
    args << QStringLiteral("-i") << ADir + QLatin1Char('/') + QString::fromLatin1(c.Name);
    const int64_t samples = int64_t(c.End - c.Begin + 1) * 1470;
    QString chain = QStringLiteral("[%1:a]atrim=end_sample=%2").arg(i).arg(samples);
    if (c.Begin != 0) chain += QStringLiteral(",afade=t=in:ss=0:ns=%1").arg(kFadeFrames * 1470);
    if (c.End + 1 != total) chain += QStringLiteral(",afade=t=out:ss=%1:ns=%2").arg(samples - kFadeFrames * 1470).arg(kFadeFrames * 1470);
    if (c.Begin != 0) chain += QStringLiteral(",adelay=delays=%1S:all=1").arg(int64_t(c.Begin) * 1470);
    graph += chain + QStringLiteral("[c%1];").arg(i);
  }
  graph += QStringLiteral("[c0][c1][c2]amix=inputs=3:duration=longest:normalize=0");
  args << QStringLiteral("-filter_complex") << graph;
  if (AThreads == 1) args << QStringLiteral("-filter_complex_threads") << QStringLiteral("1");
  args << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << AOut + QStringLiteral("/amix.wav");
  return args;
}

// What the comparison of the two outputs found.
struct TCheck {
  bool Ok = false;
  int64_t Ours = 0, Amix = 0;  // stereo samples
  int MaxDiff = 0;
  double Db = 0;  // signal to difference
  QString Problem;
};

constexpr double kMinDb = 30;

// Compares the two outputs sample by sample: amix's must hold the project's length and ours one
// frame more (the mixdown covers its end frame too, silent here), and over amix's length the
// difference must stay at least kMinDb below the signal.
TCheck Compare(const QString& AOurs, const QString& AAmix, int64_t AExpected) {
  TCheck c;
  QFile a(AOurs), b(AAmix);
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) {
    c.Problem = QStringLiteral("an output cannot be read");
    return c;
  }
  a.seek(46);
  // Skip amix's header: find "data".
  const QByteArray head = b.read(4096);
  const int data = head.indexOf("data");
  if (data < 0) {
    c.Problem = QStringLiteral("amix's output has no data chunk");
    return c;
  }
  b.seek(data + 8);
  c.Ours = (a.size() - 46) / 4;
  c.Amix = (b.size() - data - 8) / 4;
  double signal = 0, diff = 0;
  std::vector<int16_t> x(1 << 16), y(1 << 16);
  for (;;) {
    const qint64 ra = a.read(reinterpret_cast<char*>(x.data()), qint64(x.size() * 2));
    const qint64 rb = b.read(reinterpret_cast<char*>(y.data()), qint64(y.size() * 2));
    const qint64 m = std::min(ra, rb) / 2;
    if (m <= 0) break;
    for (qint64 i = 0; i < m; ++i) {
      const int d = int(x[size_t(i)]) - int(y[size_t(i)]);
      c.MaxDiff = std::max(c.MaxDiff, std::abs(d));
      signal += double(y[size_t(i)]) * y[size_t(i)];
      diff += double(d) * d;
    }
  }
  c.Db = 10 * std::log10(signal / std::max(diff, 1.0));
  if (c.Ours != AExpected + 1470 || c.Amix != AExpected)
    c.Problem = QStringLiteral("the lengths are not the project's %1 samples (ours: one frame more)").arg(AExpected);
  else if (!(c.Db >= kMinDb))
    c.Problem = QStringLiteral("the mixes differ: %1 dB below the signal, %2 needed").arg(c.Db, 0, 'f', 1).arg(kMinDb);
  c.Ok = c.Problem.isEmpty();
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && QByteArray(argv[1]) == "--mix")
    return MixOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]),
                   std::atoi(argv[5]));
  QCoreApplication app(argc, argv);
  const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
  const QString dir = cache + QStringLiteral("/orlendra-bench/audio-%1").arg(minutes);
  QDir().mkpath(dir);
  // Both outputs go to memory where there is room, so that a disk shared with other work times
  // neither side; the processor times below do not depend on that.
  const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
  QTemporaryDir out(shm ? QStringLiteral("/dev/shm/orlendra-bench-XXXXXX") : dir + QStringLiteral("/out-XXXXXX"));
  if (!out.isValid()) return 1;
  if (!MakeClips(dir, minutes)) {
    std::fprintf(stderr, "the clips could not be made with ffmpeg\n");
    return 1;
  }
  std::printf("mixdown of %d min of project audio, three overlapping AAC clips with 5 s fades, best of %d runs, "
              "output in %s\n",
              minutes, runs, qPrintable(out.path()));
  for (const int threads : {0, 1}) {
    double oursS = 1e9, oursCpu = 1e9, oursMB = 0, amixS = 1e9, amixCpu = 1e9, amixMB = 0;
    for (int i = 0; i < runs; ++i) {
      double s = 0, mb = 0, cpu = 0;
      QFile::remove(out.filePath(QStringLiteral("ktmp.wav")));
      if (!Run({QCoreApplication::applicationFilePath(), QStringLiteral("--mix"), dir, out.path(),
                QString::number(minutes), QString::number(threads)},
               s, mb, &cpu)) {
        std::fprintf(stderr, "our mixdown failed\n");
        return 1;
      }
      oursS = std::min(oursS, s);
      oursCpu = std::min(oursCpu, cpu);
      oursMB = std::max(oursMB, mb);
      QFile::remove(out.filePath(QStringLiteral("amix.wav")));
      if (!Run(AmixArgs(dir, out.path(), minutes, threads), s, mb, &cpu)) {
        std::fprintf(stderr, "ffmpeg amix failed\n");
        return 1;
      }
      amixS = std::min(amixS, s);
      amixCpu = std::min(amixCpu, cpu);
      amixMB = std::max(amixMB, mb);
    }
    // The ratio only counts when both made the same mix.
    const int64_t expected = int64_t(minutes) * 60 * kFps * 1470;
    const TCheck check = Compare(out.filePath(QStringLiteral("ktmp.wav")), out.filePath(QStringLiteral("amix.wav")), expected);
    std::printf("check: ours %lld samples, amix %lld, largest difference %d, signal to difference %.1f dB\n",
                (long long)check.Ours, (long long)check.Amix, check.MaxDiff, check.Db);
    if (!check.Ok) {
      std::fflush(stdout);
      std::fprintf(stderr, "CHECK FAILED (%s): %s; no ratio is given\n", threads == 1 ? "one thread" : "all threads",
                   qPrintable(check.Problem));
      return 1;
    }
    std::printf("%-12s ours %6.2f s (processor %6.2f s) %5.1f MB peak | amix %6.2f s (processor %6.2f s) %5.1f MB peak"
                " | ratio ours/amix: time %.2f, processor %.2f\n",
                threads == 1 ? "one thread:" : "all threads:", oursS, oursCpu, oursMB, amixS, amixCpu, amixMB,
                oursS / amixS, oursCpu / amixCpu);
    std::fflush(stdout);
  }
  return 0;
}
