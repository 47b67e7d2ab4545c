// Step markers and pack extraction. The micro-benchmarks time one step marker (the marker alone)
// and, for comparison, one whole save of the settings record. Then one comparison run: a pack of
// 5,000 small records extracted with its step markers and progress, against `tar -x` of a tar file
// of the same files, both into a fresh folder on the same disk, with all processors and with one.
// Every round checks that both folders hold every file with its bytes before the ratio is given.
//
//   bench_model [benchmark flags] [--records N] [--no-compare]
#include <benchmark/benchmark.h>
#include <sched.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKUtils.h"
#include "model/UPackFiles.h"

namespace {

using TClock = std::chrono::steady_clock;
double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A private home for the settings store, as a first instance with its record stored.
QTemporaryDir& Home() {
  static QTemporaryDir home;
  static bool ready = false;
  if (!ready) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    FirstInstance = true;
    SetDefaultSettings(Settings);
    SaveSettings();
    ready = true;
  }
  return home;
}

void BM_SaveLastStep(benchmark::State& st) {
  Home();
  int i = 0;
  for (auto _ : st) SaveLastStep(Settings, nullptr, QStringLiteral("Extract_m12_4817_photo%1.png").arg(i++ & 1023));
}
BENCHMARK(BM_SaveLastStep)->Unit(benchmark::kMicrosecond);

// What each marker cost before: the whole record through the store.
void BM_SaveSettingsWhole(benchmark::State& st) {
  Home();
  for (auto _ : st) SaveSettings();
}
BENCHMARK(BM_SaveSettingsWhole)->Unit(benchmark::kMicrosecond);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool RunTar(const QStringList& AArgs) {
  QProcess tar;
  tar.start(QStringLiteral("tar"), AArgs);
  return tar.waitForFinished(600000) && tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
}

QByteArray Bytes(const QString& AFileName) {
  QFile f(AFileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether AOurs and APeer both hold every file of ASource with the same bytes.
bool SameFiles(const QString& ASource, const QString& AOurs, const QString& APeer) {
  const QStringList names = QDir(ASource).entryList(QDir::Files);
  if (names.isEmpty()) return false;
  for (const QString& name : names) {
    const QByteArray want = Bytes(ASource + QLatin1Char('/') + name);
    if (Bytes(AOurs + QLatin1Char('/') + name) != want || Bytes(APeer + QLatin1Char('/') + name) != want) {
      std::fprintf(stderr, "%s differs\n", qPrintable(name));
      return false;
    }
  }
  return true;
}

bool Compare(int ARecords) {
  const QString root = Home().path();
  const QString src = root + QStringLiteral("/src");
  QDir().mkpath(src);
  // Small media-like files of 200 bytes to 4 KB, named as the program names them.
  QRandomGenerator gen(5);
  TPackFiles pack;
  qint64 bytes = 0;
  for (int i = 0; i < ARecords; ++i) {
    const QString name = src + QStringLiteral("/m%1_%2_picture.v%3.png").arg(i).arg(48170 + i).arg(i % 7);
    QByteArray data(200 + int(gen.bounded(3900)), '\0');
    for (char& c : data) c = char(gen.generate());
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
      return false;
    }
    bytes += data.size();
    pack.AddFile(name);
  }
  pack.ComputeFileSize();
  const QString orq = root + QStringLiteral("/bench.orq"), tarFile = root + QStringLiteral("/bench.tar");
  if (!pack.PackTo(orq) || !RunTar({QStringLiteral("-cf"), tarFile, QStringLiteral("-C"), src, QStringLiteral(".")})) {
    std::fprintf(stderr, "cannot make the pack or the tar file\n");
    return false;
  }
  std::printf("\n%d records, %.1f MB of data\n", ARecords, double(bytes) / 1e6);

  const auto run = [&](const char* ALabel) {
    bool same = true;
    std::vector<double> ours, peer;
    for (int round = 0; round < 5; ++round) {
      const QString a = root + QStringLiteral("/x%1").arg(round), b = root + QStringLiteral("/t%1").arg(round);
      QDir().mkpath(b);
      auto t0 = TClock::now();
      TPackFiles unpack;
      const bool ok = unpack.Extract(orq, a);
      ours.push_back(Ms(TClock::now() - t0));
      t0 = TClock::now();
      const bool tarOk = RunTar({QStringLiteral("-xf"), tarFile, QStringLiteral("-C"), b});
      peer.push_back(Ms(TClock::now() - t0));
      same = same && ok && tarOk && SameFiles(src, a, b);
      QDir(a).removeRecursively();
      QDir(b).removeRecursively();
    }
    if (!same) {
      std::fprintf(stderr, "CHECK FAILED (%s): the extracted files are not those packed; no ratio is given\n", ALabel);
      return false;
    }
    const double o = Median(ours), p = Median(peer);
    std::printf("%-14s check: both folders hold the %d files with their bytes\n", ALabel, ARecords);
    std::printf("%-14s Extract %8.1f ms  (%.1f us per record, step marker included)   tar -x %8.1f ms   ratio %.2f\n",
                ALabel, o, 1000.0 * o / ARecords, p, o / p);
    return true;
  };
  if (!run("all threads:")) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  // tar inherits it
  return sched_setaffinity(0, sizeof one, &one) == 0 && run("one thread:");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int records = 5000;
  bool compare = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--records" && i + 1 < argc) {
      records = std::max(1, atoi(argv[++i]));
    } else if (a == "--no-compare") {
      compare = false;
    } else {
      args.push_back(argv[i]);
    }
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  if (compare && !Compare(records)) return 1;
  return 0;
}
