// The fast-start rewrite of a 1 GB MP4 (H.264 and AAC, laid out ftyp, free, mdat, moov as the
// program's encoder writes it) against ffmpeg doing the same in the same run:
// "ffmpeg -i in.mp4 -c copy -movflags +faststart". Each side works on its own copy of the file, in
// a process of its own, so that its time and its peak memory are its alone; our memory is shown
// above that of an idle child of this program, beside the size of the index. Run once with every
// processor and once bound to one processor (both sides). Ours ends with the new file on the disk
// in place of the old one; ffmpeg's time is also shown with its file flushed, and flushed and renamed
// over a copy of its input, which is the same work. Our time is the caller's: until the call returns.
// The old file's disk space is given back after that on a thread of ours; that time is shown apart,
// and the ratios are also given for our whole process, which waits for it before it ends. Before the
// ratios, both files are checked: the index right after the file type, every stream's packets the
// same as the input's, and the frames and sound of the first and the last two seconds decoded the
// same as the input's (decoding all of a 1 GB file three times would take minutes).
// Each is run with the input in the page cache (warm: just written) and without it (cold: the
// file's pages dropped with POSIX_FADV_DONTNEED after a sync, as a user may not drop all caches;
// the share of the file still cached is printed).
//
// bench_faststart [folder] [megabytes]   (default: a temporary folder, 1000)

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "export/UKFastStart.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

struct TRun {
  bool Ok = false;
  double Seconds = 0;
  long PeakKB = 0;
  double Call = 0, Close = 0;  // ours: the call, and giving back the old file's space after it
};

TRun Wait(pid_t APid, TClock::time_point AStart) {
  TRun r;
  int status = 0;
  rusage usage{};
  if (wait4(APid, &status, 0, &usage) != APid) return r;
  r.Seconds = std::chrono::duration<double>(TClock::now() - AStart).count();
  r.PeakKB = usage.ru_maxrss;
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// Runs AWork in a child process of this program.
template <class F>
TRun InChild(F AWork) {
  const auto start = TClock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(AWork() ? 0 : 1);
  if (pid < 0) return {};
  return Wait(pid, start);
}

TRun Spawn(const QStringList& AArgs) {
  std::vector<QByteArray> bytes;
  for (const QString& a : AArgs) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const auto start = TClock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
  return Wait(pid, start);
}

bool Ffmpeg(const QStringList& AArgs) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + AArgs);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The top-level boxes, and the size of "moov".
QString Layout(const QString& AFileName, qint64* AMoovSize = nullptr) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList types;
  for (qint64 pos = 0; pos + 8 <= f.size();) {
    f.seek(pos);
    const QByteArray h = f.read(8);
    qint64 size = qFromBigEndian<quint32>(h.constData());
    if (size == 1) size = qFromBigEndian<quint64>(f.read(8).constData());
    if (size < 8) break;
    types << QString::fromLatin1(h.mid(4, 4));
    if (AMoovSize && h.mid(4, 4) == "moov") *AMoovSize = size;
    pos += size;
  }
  return types.join(QLatin1Char(','));
}

QByteArray FfmpegOutput(const QStringList& AArgs) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + AArgs);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}

// Where the last two whole seconds of the file start. Both are taken from the input: ffmpeg's file
// states a duration rounded differently, and seeking from the end would start elsewhere.
QString LastTwoSeconds(const QString& AFileName) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                      QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), AFileName});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  bool ok = false;
  const double duration = p.readAllStandardOutput().trimmed().toDouble(&ok);
  return ok && duration >= 4 ? QString::number(int(duration) - 2) : QString();
}

// The hash of every stream's packets as a player reads them, then of the frames and sound decoded
// from the first two seconds and from AEnd on for two seconds; empty when the file cannot be read.
QByteArray StreamHashes(const QString& AFileName, const QString& AEnd) {
  const QStringList hash{QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("streamhash"),
                         QStringLiteral("-")};
  const QByteArray packets =
      FfmpegOutput(QStringList{QStringLiteral("-i"), AFileName, QStringLiteral("-c"), QStringLiteral("copy")} + hash);
  const QByteArray first = FfmpegOutput(QStringList{QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-i"), AFileName} + hash);
  const QByteArray last = FfmpegOutput(
      QStringList{QStringLiteral("-ss"), AEnd, QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-i"), AFileName} + hash);
  if (AEnd.isEmpty() || packets.isEmpty() || first.isEmpty() || last.isEmpty()) return {};
  return packets + "first 2 s decoded:\n" + first + "last 2 s decoded:\n" + last;
}

// Whether both rewrites made what a player needs: the index right after the file type, and the
// same packets as the input in every stream.
bool SameResult(const char* AName, const QString& AIn, const QString& AOurs, const QString& APeer) {
  const QString end = LastTwoSeconds(AIn);
  const QByteArray in = StreamHashes(AIn, end), ours = StreamHashes(AOurs, end), peer = StreamHashes(APeer, end);
  const QString oursLayout = Layout(AOurs), peerLayout = Layout(APeer);
  const bool ok = !in.isEmpty() && ours == in && peer == in && oursLayout.startsWith(QLatin1String("ftyp,moov,")) &&
                  peerLayout.startsWith(QLatin1String("ftyp,moov,"));
  std::printf("%-20s check: boxes ours %s, ffmpeg %s; packets and decoded ends %s\n", AName, qPrintable(oursLayout),
              qPrintable(peerLayout), ours == in && peer == in && !in.isEmpty() ? "the same as the input's in both" : "differ");
  if (!ok) {
    std::fflush(stdout);
    std::fprintf(stderr, "CHECK FAILED (%s): the two rewrites did not make the same file; no ratio is given\n", AName);
  }
  return ok;
}

// Drops the file's pages from the page cache; returns the share of them still cached, -1 when it
// cannot tell. The file must be written to the disk before (sync), or its pages stay.
double Evict(const QString& AFileName) {
  const int fd = ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const off_t size = lseek(fd, 0, SEEK_END);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  double share = -1;
  void* map = size > 0 ? mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (map != MAP_FAILED) {
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> in((size_t(size) + size_t(page) - 1) / size_t(page));
    if (mincore(map, size_t(size), in.data()) == 0) {
      size_t cached = 0;
      for (unsigned char c : in) cached += c & 1;
      share = double(cached) / double(in.size());
    }
    munmap(map, size_t(size));
  }
  ::close(fd);
  return share;
}

bool Copy(const QString& AFrom, const QString& ATo) {
  QFile::remove(ATo);
  return QFile::copy(AFrom, ATo);
}

bool RunBoth(const char* AName, const QString& ADir, qint64 AMoovSize, bool ACold) {
  const QString in = ADir + QStringLiteral("/in.mp4");
  const QString ours = ADir + QStringLiteral("/ours.mp4");
  const QString peer = ADir + QStringLiteral("/peer.mp4");
  if (!Copy(in, ours)) {
    std::fprintf(stderr, "cannot copy the input\n");
    return false;
  }
  const TRun idle = InChild([] { return true; });
  // Neither side pays for the disk writing what came before it (such as the copy just made).
  sync();
  const double oursCached = ACold ? Evict(ours) : 1;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  // The child sends the time of the call and of the close after it.
  int times[2];
  if (pipe(times) != 0) return false;
  TRun a = InChild([&] {
    const auto start = TClock::now();
    const bool ok = MakeFastStartMp4(ADir, QStringLiteral("ours.mp4")).isEmpty();
    const auto called = TClock::now();
    WaitForFastStartCloses();
    const double t[2] = {std::chrono::duration<double>(called - start).count(),
                         std::chrono::duration<double>(TClock::now() - called).count()};
    return ok && write(times[1], t, sizeof t) == ssize_t(sizeof t);
  });
  ::close(times[1]);
  double t[2] = {0, 0};
  if (read(times[0], t, sizeof t) != ssize_t(sizeof t)) a.Ok = false;
  ::close(times[0]);
  a.Call = t[0];
  a.Close = t[1];
  QFile::remove(peer);
  sync();
  const double peerCached = ACold ? Evict(in) : 1;
  const TRun b = Spawn({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                        QStringLiteral("-i"), in, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-movflags"),
                        QStringLiteral("+faststart"), peer});
  // Ours flushes the new file to the disk before it replaces the old one; so that the peer's time
  // compares, its file is flushed as well and that time shown beside, and then also renamed over a
  // copy of its input (what ours does: one file at the end, the old one gone).
  const auto syncStart = TClock::now();
  QFile written(peer);
  const bool synced = written.open(QIODevice::ReadWrite) && fsync(written.handle()) == 0;
  written.close();
  const double sync = std::chrono::duration<double>(TClock::now() - syncStart).count();
  const QString replaced = ADir + QStringLiteral("/peer-in.mp4");
  const bool copied = Copy(in, replaced);
  ::sync();
  const auto renameStart = TClock::now();
  const bool renamed = copied && std::rename(qPrintable(peer), qPrintable(replaced)) == 0;
  const double rename = std::chrono::duration<double>(TClock::now() - renameStart).count();
  if (renamed) std::rename(qPrintable(replaced), qPrintable(peer));
  QFile::remove(replaced);
  if (!a.Ok || !b.Ok) {
    std::fprintf(stderr, "%s: a rewrite failed (ours %d, ffmpeg %d)\n", AName, a.Ok, b.Ok);
    return false;
  }
  if (!SameResult(AName, in, ours, peer)) return false;
  if (ACold)
    std::printf("%-20s input cached at the start: ours %.1f %%, ffmpeg %.1f %%\n", "", 100 * oursCached, 100 * peerCached);
  std::printf("%-20s load %.1f %.1f %.1f\n", "", load[0], load[1], load[2]);
  std::printf("%-20s ours %6.2f s (the call; the old file's space given back after it: %.2f s; our process %.2f s)\n",
              AName, a.Call, a.Close, a.Seconds);
  std::printf("%-20s ffmpeg %6.2f s  ours/ffmpeg speed %.2fx (our process %.2fx)\n", "", b.Seconds, b.Seconds / a.Call,
              b.Seconds / a.Seconds);
  if (synced)
    std::printf("%-20s ffmpeg with its file flushed to the disk %6.2f s  ours/ffmpeg speed %.2fx (our process %.2fx)\n",
                "", b.Seconds + sync, (b.Seconds + sync) / a.Call, (b.Seconds + sync) / a.Seconds);
  if (synced && renamed)
    std::printf("%-20s ffmpeg flushed and renamed over its input %6.2f s  ours/ffmpeg speed %.2fx (our process %.2fx)\n",
                "", b.Seconds + sync + rename, (b.Seconds + sync + rename) / a.Call, (b.Seconds + sync + rename) / a.Seconds);
  std::printf("%-20s peak memory: ours %ld KB above an idle child (%ld KB in all; index %lld KB), ffmpeg %ld KB\n", "",
              a.PeakKB - idle.PeakKB, a.PeakKB, static_cast<long long>(AMoovSize / 1024), b.PeakKB);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Each line shows at once, also when the output goes to a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QTemporaryDir temp;
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
  const qint64 megabytes = argc > 2 ? std::max(10, atoi(argv[2])) : 1000;
  QDir().mkpath(dir);

  // A 20 s clip of lossless 720p with sound, repeated to the size asked for.
  const QString clip = dir + QStringLiteral("/clip.mp4");
  const QString in = dir + QStringLiteral("/in.mp4");
  if (!Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc2=size=1280x720:rate=30:duration=20"), QStringLiteral("-f"), QStringLiteral("lavfi"),
               QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100:duration=20"),
               QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
               QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-c:a"), QStringLiteral("aac"), clip})) {
    std::fprintf(stderr, "ffmpeg could not make the clip\n");
    return 1;
  }
  const qint64 clipSize = QFileInfo(clip).size();
  const qint64 loops = std::max<qint64>(1, (megabytes * 1000000 + clipSize - 1) / clipSize);
  if (!Ffmpeg({QStringLiteral("-stream_loop"), QString::number(loops - 1), QStringLiteral("-i"), clip,
               QStringLiteral("-c"), QStringLiteral("copy"), in})) {
    std::fprintf(stderr, "ffmpeg could not make the input\n");
    return 1;
  }
  qint64 moov = 0;
  const QString layout = Layout(in, &moov);
  std::printf("fast start of %.0f MB (%s, index %lld KB)\n", double(QFileInfo(in).size()) / 1e6, qPrintable(layout),
              static_cast<long long>(moov / 1024));
  if (!layout.endsWith(QLatin1String("moov"))) {
    std::fprintf(stderr, "the input has its index first already\n");
    return 1;
  }

  if (!RunBoth("all threads, warm", dir, moov, false) || !RunBoth("all threads, cold", dir, moov, true)) return 1;
  // Bound to one processor; the children inherit it.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  const bool single = sched_setaffinity(0, sizeof(one), &one) == 0 && RunBoth("one thread, warm", dir, moov, false) &&
                      RunBoth("one thread, cold", dir, moov, true);
  for (const char* f : {"/clip.mp4", "/in.mp4", "/ours.mp4", "/peer.mp4"}) QFile::remove(dir + QLatin1String(f));
  return single ? 0 : 1;
}
