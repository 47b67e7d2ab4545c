// Opening projects with many keyframes: one shape whose keyframes are either as the program saves
// them (every property written out) or bare ("<Transformation Time=.../>", the smallest file that
// still makes a keyframe). Each open runs in a child process of its own, so that its peak memory
// is its own: the figures are the open's wall time, the growth of the peak resident memory over
// the child's memory before the open, both per keyframe, and the description's bytes per keyframe
// beside them (what the keyframes cost on disk).
//
//   bench_model_open [--max N] [--limit-gb G] [--profile N | --profile-saved N]
//
// --max stops the series at N keyframes (default 100,000); --limit-gb caps each child's address
// space (default 12), so that a costly build fails its open instead of taking the machine.
// --profile (--profile-saved) opens one bare (saved-form) project of N keyframes in this process
// and ends, for a profiler (heaptrack, perf, callgrind) to look at.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchChild.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "platform/Xml.h"

namespace {

using TClock = std::chrono::steady_clock;

QByteArray I64(int64_t v) {
  QByteArray b(8, '\0');
  qToLittleEndian<qint64>(v, b.data());
  return b;
}

QByteArray Pack(const QByteArray& AXml) {
  const QByteArray name("project.xml");
  return QByteArray("ORQ01") + QByteArray(4, '\0') + I64(name.size()) + name + I64(AXml.size()) + AXml;
}

// A project with one shape of two keyframes as the program saves it, split around the second
// keyframe's element, so that any number of keyframes can be written like it.
struct TTemplate {
  QByteArray Head, Keyframe, Tail;
};

TTemplate SavedTemplate() {
  TKProject project;
  TKObject* shape = project.AddShape();
  shape->AddNewTransformation(1000);
  TXmlDocument doc;
  project.SaveToXML(doc.CreateRoot(QStringLiteral("Project")));
  const QByteArray xml = doc.SaveToXML();
  // The shape's second keyframe is the last "Transformation" of the document.
  const qsizetype from = xml.lastIndexOf("<Transformation ");
  const qsizetype to = xml.indexOf("</Transformation>", from) + qsizetype(std::strlen("</Transformation>"));
  return {xml.left(from), xml.mid(from, to - from), xml.mid(to)};
}

QByteArray SavedDescription(const TTemplate& ATemplate, int AKeyframes) {
  QByteArray xml = ATemplate.Head;
  const qsizetype at = ATemplate.Keyframe.indexOf("Time=\"");
  const qsizetype end = ATemplate.Keyframe.indexOf('"', at + 6);
  xml.reserve(xml.size() + qsizetype(AKeyframes) * ATemplate.Keyframe.size());
  for (int k = 1; k < AKeyframes; ++k)
    xml += ATemplate.Keyframe.left(at + 6) + QByteArray::number(k * 10) + ATemplate.Keyframe.mid(end);
  return xml + ATemplate.Tail;
}

QByteArray BareDescription(int AKeyframes) {
  QByteArray xml = "<?xml version=\"1.0\"?><Project><Object Type=\"1\"/><Objects><Object Type=\"2\" TimeEnd=\"" +
                   QByteArray::number(AKeyframes * 10 + 1000) + "\"><Transformations>";
  for (int k = 0; k < AKeyframes; ++k) xml += "<Transformation Time=\"" + QByteArray::number(k * 10) + "\"/>";
  return xml + "</Transformations></Object></Objects></Project>";
}

struct TResult {
  bool Opened = false;
  double Ms = 0;
  long PeakKB = 0;  // over the memory before the open
};

// Opens AFile in a child process whose address space is capped. The project is left to the
// child's end, so that the time is the open's alone.
TResult OpenInChild(const QString& AFile, long ALimitBytes) {
  const auto child = RunInChild<bool>(
      [&](bool& AOpened) { AOpened = (new TKProject)->OpenFromFile(AFile).isEmpty(); }, ALimitBytes);
  return {child.Ended && child.Result, child.Ms, child.PeakKB};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
  QApplication app(argc, argv);
  int maxKeyframes = 100000, profile = 0;
  bool profileSaved = false;
  double limitGB = 12;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--max") == 0)
      maxKeyframes = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--limit-gb") == 0)
      limitGB = std::max(1.0, std::atof(argv[++i]));
    else if (std::strcmp(argv[i], "--profile") == 0 || std::strcmp(argv[i], "--profile-saved") == 0) {
      profileSaved = std::strcmp(argv[i], "--profile-saved") == 0;
      profile = std::max(1, std::atoi(argv[++i]));
    }
  }

  Settings = TKSettings{};
  Settings.DefaultObjectDuration = 5;
  Settings.DefaultAnimationDuration = 500;
  Settings.TempStorageFolder.Set(home.path());
  SetUpTempRootFolder();
  RegisterObjectKinds();
  InitializeGraphics();

  if (profile > 0) {
    const QString file = home.path() + QStringLiteral("/profile.orq");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || 
        out.write(Pack(profileSaved ? SavedDescription(SavedTemplate(), profile) : BareDescription(profile))) < 0)
      return 1;
    out.close();
    const auto t0 = TClock::now();
    TKProject project;
    const QString error = project.OpenFromFile(file);
    std::printf("%d keyframes: %s in %.0f ms\n", profile, error.isEmpty() ? "opened" : qPrintable(error),
                std::chrono::duration<double, std::milli>(TClock::now() - t0).count());
    return 0;
  }

  const TTemplate saved = SavedTemplate();
  std::printf("one shape, keyframes as saved (%lld bytes each) and bare; each open in a child process\n",
              static_cast<long long>(saved.Keyframe.size()));
  std::printf("%-6s %9s %11s %10s %12s %12s %12s\n", "form", "keyframes", "file bytes", "open ms", "us/keyframe",
              "peak MB", "peak KB/kf");
  for (const int n : {1000, 3000, 10000, 30000, 100000}) {
    if (n > maxKeyframes) break;
    for (const bool bare : {false, true}) {
      const QByteArray xml = bare ? BareDescription(n) : SavedDescription(saved, n);
      const QString file = home.path() + QStringLiteral("/bench.orq");
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(Pack(xml)) < 0) return 1;
      out.close();
      const TResult r = OpenInChild(file, long(limitGB * 1024 * 1024 * 1024));
      if (!r.Opened) {
        std::printf("%-6s %9d %11lld   not opened (refused, or over the %.0f GB cap)\n", bare ? "bare" : "saved", n,
                    static_cast<long long>(xml.size()), limitGB);
        continue;
      }
      std::printf("%-6s %9d %11lld %10.0f %12.1f %12.1f %12.2f\n", bare ? "bare" : "saved", n,
                  static_cast<long long>(xml.size()), r.Ms, 1000.0 * r.Ms / n, double(r.PeakKB) / 1024.0,
                  double(r.PeakKB) / n);
      std::fflush(stdout);
    }
  }
  return 0;
}
