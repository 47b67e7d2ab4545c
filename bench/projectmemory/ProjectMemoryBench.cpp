// A project's memory and time as a whole: the inputs of issue 93, each built with the program's own
// writers (a project's own calls and SaveToFile, the pack writer, a SubRip file as the export
// writes its blocks), opened in a child process of its own as the editor opens it: the open, then
// the first frame of the scene at the playhead. Each child's figures are its wall time and the
// growth of its peak resident memory over what it held before; the child's address space is
// capped, so that a costly build fails instead of taking the machine.
//
// The real projects (2,000 shapes, 10,000 shapes, the one-hour project of 100 objects on 10
// tracks) are also built in memory by the same calls, in a child of their own, and painted: the
// opened project must paint the same frame as the one built, and the ratio of the open to the
// build is printed beside the absolute figures, all threads and one thread.
//
//   bench_projectmemory [--keep DIR] [--only NAME] [--limit-gb G]
//
// --keep writes the inputs into DIR (to try them in the program), --only runs the cases whose
// name contains NAME, --limit-gb caps each child's address space (default 8).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/BenchChild.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "model/UKProjectCaptions.h"
#include "model/UPackFiles.h"
#include "objects/UKObjectFactory.h"
#include "platform/Registry.h"
#include "platform/Xml.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropText.h"

namespace {

// ---- children ----

struct TOutcome {
  char Result[400] = {};  // what the work said: "" when it succeeded, else the refusal
  uint64_t FrameHash = 0;
};
using TRun = TBenchChild<TOutcome>;

// Runs AWork in a child process of its own whose address space is capped; AWork returns its
// result text and may set the hash of the frame it painted.
TRun InChild(const std::function<QString(uint64_t&)>& AWork, long ALimitBytes, bool AOneThread) {
  return RunInChild<TOutcome>(
      [&](TOutcome& AOutcome) {
        QString result;
        try {
          result = AWork(AOutcome.FrameHash);
        } catch (const std::exception& e) {
          result = QStringLiteral("exception: ") + QString::fromUtf8(e.what());
        }
        const QByteArray text = result.toUtf8().left(sizeof AOutcome.Result - 1);
        std::memcpy(AOutcome.Result, text.constData(), size_t(text.size()));
      },
      ALimitBytes, AOneThread);
}

// ---- what the children do ----

// The frame at the playhead, as the scene shows it when the project has opened.
uint64_t PaintFrame(TKProject& AProject) {
  int32_t w = 0, h = 0;
  AProject.GetProjectSize(w, h);
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap1 target = D2DContext->CreateBitmap(D2D1_SIZE_U{uint32_t(w), uint32_t(h)}, nullptr, 0, props);
  D2DContext->SetTarget(target);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(float(w) / 2, float(h) / 2));
  D2DContext->BeginDraw();
  AProject.PaintOnScene(false, true, true, nullptr);
  D2DContext->EndDraw();
  D2DContext->SetTarget(nullptr);
  const QImage& image = target->Image();
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (qsizetype i = 0; i < image.bytesPerLine(); ++i) hash = (hash ^ row[i]) * 1099511628211ull;
  }
  return hash;
}

QString OpenAndPaint(const QString& AFile, uint64_t& AHash) {
  TKProject project;
  const QString error = project.OpenFromFile(AFile);
  if (!error.isEmpty()) return error;
  AHash = PaintFrame(project);
  return QString();
}

// ---- inputs ----

QByteArray I64(int64_t v) {
  QByteArray b(8, '\0');
  qToLittleEndian<qint64>(v, b.data());
  return b;
}

QByteArray Record(const QByteArray& AName, const QByteArray& AData) { return I64(AName.size()) + AName + I64(AData.size()) + AData; }

bool WriteFile(const QString& AFile, const QByteArray& AData) {
  QFile f(AFile);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AData) == AData.size();
}

// A pack of a description and media files, through the pack writer.
bool PackDescription(const QString& AFile, const QString& AFolder, const QByteArray& ADescription,
                     const QStringList& AMedia = {}) {
  if (!WriteFile(AFolder + QStringLiteral("/project.xml"), ADescription)) return false;
  TPackFiles pack;
  pack.AddFile(AFolder + QStringLiteral("/project.xml"));
  for (const QString& m : AMedia) pack.AddFile(AFolder + QLatin1Char('/') + m);
  return pack.PackTo(AFile);
}

// The description of a project as the program writes it.
QByteArray DescriptionOf(TKProject& AProject) {
  TXmlDocument doc;
  AProject.SaveDescriptionToXML(doc.CreateRoot(QStringLiteral("Project")));
  return doc.SaveToXML();
}

QByteArray Bare(const QByteArray& AObjects) {
  return "<?xml version=\"1.0\"?><Project><Object Type=\"1\"/><Objects>" + AObjects + "</Objects></Project>";
}

QByteArray Repeat(const QByteArray& APart, int ACount) {
  QByteArray out;
  out.reserve(APart.size() * ACount);
  for (int i = 0; i < ACount; ++i) out += APart;
  return out;
}

// Shapes as a user adds them: ten tracks, five seconds each, one after another.
void AddShapes(TKProject& AProject, int ACount) {
  for (int i = 0; i < ACount; ++i) {
    AProject.SetTimePosition((i / 10) * 5000);
    AProject.AddShape();
  }
  AProject.SetTimePosition(0);
}

bool Ffmpeg(const QStringList& AArgs) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} << AArgs);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A one-hour project of 100 objects on 10 tracks: 25 video clips (640 × 360, ten seconds, each a
// file of its own), 25 pictures (1920 × 1080), 25 texts and 25 shapes, each with four keyframes.
// Ten tracks of ten objects, one every six minutes; all but the clips last the six minutes.
bool BuildHourProject(TKProject& AProject, const QString& AMedia) {
  AProject.SetProjectSize(1920, 1080);
  for (int i = 0; i < 100; ++i) {
    const int track = i % 10, slot = i / 10;
    AProject.SetTimePosition(slot * 360000);
    TKObject* o = nullptr;
    int w = 0, h = 0;
    switch (track % 4) {
      case 0: o = AProject.AddVideo(AMedia + QStringLiteral("/clip%1.mp4").arg(i % 25), w, h); break;
      case 1: o = AProject.AddImage(AMedia + QStringLiteral("/picture%1.png").arg(i % 25), w, h); break;
      case 2: o = AProject.AddText(); break;
      default: o = AProject.AddShape(); break;
    }
    if (!o) return false;
    if (track % 4 != 0) o->SetTimeEnd(o->TimeStart() + 360000 - 40);
    for (const int t : {1000, 3000, 6000}) o->AddNewTransformation(t);
    auto* p = o->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
    if (p) p->SetSize({480, 270});
  }
  AProject.SetTimePosition(0);
  return true;
}

bool MakeHourMedia(const QString& AFolder) {
  for (int i = 0; i < 25; ++i) {
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 14, 200, 220));
    if (!picture.save(AFolder + QStringLiteral("/picture%1.png").arg(i))) return false;
  }
  if (!Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc2=size=640x360:rate=30:duration=10"), QStringLiteral("-c:v"),
               QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"),
               QStringLiteral("60"), AFolder + QStringLiteral("/clip0.mp4")}))
    return false;
  for (int i = 1; i < 25; ++i)
    if (!QFile::copy(AFolder + QStringLiteral("/clip0.mp4"), AFolder + QStringLiteral("/clip%1.mp4").arg(i))) return false;
  return true;
}

struct TCase {
  const char* Name;
  const char* Input;        // what the file holds, for the table
  double GoalMB, GoalS;     // refused, or opened within these
  bool MustOpen;            // a real project: it must open
  std::function<bool(const QString& ADir, QString& AFile)> Make;
  std::function<QString(const QString& AFile, uint64_t& AHash)> Work;
  std::function<QString(const QString& ADir, uint64_t& AHash)> Peer;  // the same project built in memory
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  QString keep, only;
  double limitGB = 8;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0)
      keep = QString::fromLocal8Bit(argv[++i]);
    else if (std::strcmp(argv[i], "--only") == 0)
      only = QString::fromLocal8Bit(argv[++i]);
    else if (std::strcmp(argv[i], "--limit-gb") == 0)
      limitGB = std::max(1.0, std::atof(argv[++i]));
  }
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
  QApplication app(argc, argv);
  Settings = TKSettings{};
  SetDefaultSettings(Settings);
  Settings.TempStorageFolder.Set(home.path());
  SetUpTempRootFolder();
  RegisterObjectKinds();
  InitializeGraphics();

  const QString dir = keep.isEmpty() ? home.path() + QStringLiteral("/inputs") : keep;
  QDir().mkpath(dir);
  const QString media = home.path() + QStringLiteral("/media");
  QDir().mkpath(media);

  const auto open = [](const QString& AFile, uint64_t& AHash) { return OpenAndPaint(AFile, AHash); };
  const auto crafted = [&](const char* AName, const QByteArray& ADescription) {
    return [AName, ADescription](const QString& ADir, QString& AFile) {
      AFile = ADir + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".orq");
      const QString folder = ADir + QLatin1Char('/') + QLatin1String(AName);
      QDir().mkpath(folder);
      return PackDescription(AFile, folder, ADescription);
    };
  };
  const auto saved = [](const char* AName, std::function<bool(TKProject&)> ABuild) {
    return [AName, ABuild](const QString& ADir, QString& AFile) {
      AFile = ADir + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".orq");
      TKProject project;
      return ABuild(project) && project.SaveToFile(AFile).isEmpty();
    };
  };
  const auto built = [](std::function<bool(TKProject&)> ABuild) {
    return [ABuild](const QString&, uint64_t& AHash) {
      TKProject project;
      if (!ABuild(project)) return QStringLiteral("not built");
      AHash = PaintFrame(project);
      return QString();
    };
  };
  const auto shapes = [](int ACount) {
    return [ACount](TKProject& AProject) {
      AddShapes(AProject, ACount);
      return true;
    };
  };
  const auto hour = [media](TKProject& AProject) { return BuildHourProject(AProject, media); };

  std::vector<TCase> cases;
  cases.push_back({"shapes2000", "2,000 shapes saved by the program", 300, 5, true, saved("shapes2000", shapes(2000)),
                   open, built(shapes(2000))});
  cases.push_back({"shapes10000", "10,000 shapes saved by the program", 500, 5, false, saved("shapes10000", shapes(10000)),
                   open, built(shapes(10000))});
  cases.push_back({"hour", "1 hour, 100 objects on 10 tracks, 25 clips", 0, 0, true,
                   [&](const QString& ADir, QString& AFile) {
                     if (!MakeHourMedia(media)) return false;
                     return saved("hour", hour)(ADir, AFile);
                   },
                   open, built(hour)});
  cases.push_back({"objects10000", "10,000 bare objects at one time", 500, 5, false,
                   crafted("objects10000", Bare(Repeat("<Object Type=\"2\" TimeEnd=\"5000\"/>", 10000))), open, {}});
  cases.push_back({"images99990", "99,990 bare image objects", 500, 5, false,
                   crafted("images99990", Bare(Repeat("<Object Type=\"3\" TimeEnd=\"5000\"/>", 99990))), open, {}});
  cases.push_back({"keyframes199990", "199,990 bare keyframes", 500, 5, false,
                   crafted("keyframes199990", Bare("<Object Type=\"2\" TimeEnd=\"5000\"><Transformations>" +
                                                   Repeat("<a/>", 199990) + "</Transformations></Object>")),
                   open, {}});
  cases.push_back({"keyframes10000", "10,000 keyframes as the program writes them", 500, 5, false,
                   [&](const QString& ADir, QString& AFile) {
                     TKProject project;
                     TKObject* shape = project.AddShape();
                     shape->SetTimeEnd(200000);
                     for (int k = 1; k < 10000; ++k) shape->AddNewTransformation(k * 20);
                     const QString folder = ADir + QStringLiteral("/keyframes10000");
                     QDir().mkpath(folder);
                     AFile = ADir + QStringLiteral("/keyframes10000.orq");
                     return PackDescription(AFile, folder, DescriptionOf(project));
                   },
                   open, {}});
  const auto longText = [](bool ACaption) {
    return [ACaption](const QString& ADir, QString& AFile) {
      TKProject project;
      TKObject* o = ACaption ? project.AddCaption() : project.AddText();
      QString text;
      text.reserve(3000000);
      for (int i = 0; i < 1000000; ++i) text += i ? QStringLiteral("\r\nx") : QStringLiteral("x");
      if (ACaption)
        o->Transformations()[0].Properties->Get<TKPropCaption>(ptCaption)->SetCaption(text);
      else
        o->Transformations()[0].Properties->Get<TKPropText>(ptText)->SetText(text);
      const QString name = ACaption ? QStringLiteral("caption1000000") : QStringLiteral("text1000000");
      const QString folder = ADir + QLatin1Char('/') + name;
      QDir().mkpath(folder);
      AFile = ADir + QLatin1Char('/') + name + QStringLiteral(".orq");
      return PackDescription(AFile, folder, DescriptionOf(project));
    };
  };
  cases.push_back({"caption1000000", "a caption of 1,000,000 lines", 500, 5, false, longText(true), open, {}});
  cases.push_back({"text1000000", "a text of 1,000,000 lines", 500, 5, false, longText(false), open, {}});
  cases.push_back({"subrip30000000", "a SubRip block of 30,000,000 lines", 500, 5, false,
                   [](const QString& ADir, QString& AFile) {
                     AFile = ADir + QStringLiteral("/subrip30000000.srt");
                     QFile f(AFile);
                     if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
                     f.write("1\r\n00:00:01,000 --> 00:00:02,000\r\n");
                     const QByteArray lines = Repeat("a\n", 1000000);
                     for (int i = 0; i < 30; ++i) f.write(lines);
                     return true;
                   },
                   [](const QString& AFile, uint64_t&) {
                     TKProject project;
                     QString error;
                     const int line = project.ImportCaptions(AFile, &error);
                     return line == 0 ? QString() : error.isEmpty() ? QStringLiteral("line %1").arg(line) : error;
                   },
                   {}});
  cases.push_back({"sharedpng20", "20 image objects sharing one 8192 x 8192 PNG", 500, 5, false,
                   [](const QString& ADir, QString& AFile) {
                     const QString folder = ADir + QStringLiteral("/sharedpng20");
                     QDir().mkpath(folder);
                     QImage mono(8192, 8192, QImage::Format_Mono);
                     mono.fill(1);
                     if (!mono.save(folder + QStringLiteral("/m1_1_wide.png"))) return false;
                     AFile = ADir + QStringLiteral("/sharedpng20.orq");
                     return PackDescription(
                         AFile, folder,
                         Bare(Repeat("<Object Type=\"3\" TimeEnd=\"5000\" MediaName=\"m1_1_wide.png\"><Transformations><a/>"
                                      "</Transformations></Object>", 20)),
                         {QStringLiteral("m1_1_wide.png")});
                   },
                   open, {}});
  cases.push_back({"records1000000", "a pack of 1,000,000 empty records", 500, 5, false,
                   [](const QString& ADir, QString& AFile) {
                     AFile = ADir + QStringLiteral("/records1000000.orq");
                     QByteArray pack = QByteArray("ORQ01") + QByteArray(4, '\0');
                     pack.reserve(23 * 1000000 + 9);
                     for (int i = 0; i < 1000000; ++i) pack += Record("f" + QByteArray::number(i), QByteArray());
                     return WriteFile(AFile, pack);
                   },
                   open, {}});
  cases.push_back({"settingszero", "the settings record a link to /dev/zero", 500, 5, false,
                   [](const QString& ADir, QString& AFile) {
                     AFile = ADir + QStringLiteral("/settingszero");
                     QDir().mkpath(AFile + QStringLiteral("/Orlendra"));
                     QFile::remove(AFile + QStringLiteral("/Orlendra/registry.conf"));
                     return QFile::link(QStringLiteral("/dev/zero"), AFile + QStringLiteral("/Orlendra/registry.conf"));
                   },
                   [](const QString& AFile, uint64_t&) {
                     qputenv("XDG_CONFIG_HOME", QFile::encodeName(AFile));
                     return LoadSettings() ? QString() : QStringLiteral("the defaults");
                   },
                   {}});

  const long limit = long(limitGB * 1024 * 1024 * 1024);
  std::printf("%-16s %-46s %9s %9s %9s %9s  %s\n", "case", "input", "MB", "s", "MB 1 thr", "s 1 thr", "result");
  bool allMet = true;
  for (const TCase& c : cases) {
    if (!only.isEmpty() && !QLatin1String(c.Name).contains(only)) continue;
    // Made in a child as well: the writers start thread pools, and a process forked while other
    // threads hold a lock of their own never gets it.
    QString file;
    const auto made = RunInChild<TOutcome>(
        [&](TOutcome& AOutcome) {
          QString name;
          if (!c.Make(dir, name)) return;
          const QByteArray text = QFile::encodeName(name).left(sizeof AOutcome.Result - 1);
          std::memcpy(AOutcome.Result, text.constData(), size_t(text.size()));
        },
        limit, false);
    if (made.Ended) file = QFile::decodeName(made.Result.Result);
    if (file.isEmpty()) {
      std::printf("%-16s could not be built\n", c.Name);
      allMet = false;
      continue;
    }
    const auto work = [&](uint64_t& AHash) { return c.Work(file, AHash); };
    const TRun all = InChild(work, limit, false);
    const TRun one = InChild(work, limit, true);
    const QString result = !all.Ended ? QStringLiteral("did not end (out of memory or killed)")
                           : all.Result.Result[0] ? QStringLiteral("refused: ") + QString::fromUtf8(all.Result.Result)
                                           : QStringLiteral("opened");
    const bool opened = all.Ended && !all.Result.Result[0];
    bool met = all.Ended && (!c.MustOpen || opened);
    if (opened && c.GoalMB > 0) met = met && all.PeakKB / 1024.0 < c.GoalMB && all.Ms / 1000 < c.GoalS;
    std::printf("%-16s %-46s %9.0f %9.2f %9.0f %9.2f  %s%s\n", c.Name, c.Input, all.PeakKB / 1024.0, all.Ms / 1000,
                one.PeakKB / 1024.0, one.Ms / 1000, qPrintable(result), met ? "" : "  [GOAL MISSED]");
    if (c.Peer && opened) {
      const auto peer = [&](uint64_t& AHash) { return c.Peer(media, AHash); };
      const TRun builtAll = InChild(peer, limit, false);
      const TRun builtOne = InChild(peer, limit, true);
      const bool same = builtAll.Ended && !builtAll.Result.Result[0] && builtAll.Result.FrameHash == all.Result.FrameHash &&
                        builtOne.Result.FrameHash == one.Result.FrameHash && one.Result.FrameHash == all.Result.FrameHash;
      if (!same) {
        std::printf("%-16s   the opened project paints another frame than the one built: no ratio\n", "");
        met = false;
      } else {
        std::printf("%-16s   built in memory: %.0f MB, %.2f s (1 thread %.2f s); open / build: %.2f (1 thread %.2f)\n",
                    "", builtAll.PeakKB / 1024.0, builtAll.Ms / 1000, builtOne.Ms / 1000, all.Ms / builtAll.Ms,
                    one.Ms / builtOne.Ms);
      }
    }
    allMet = allMet && met;
    std::fflush(stdout);
  }
  std::printf("%s\n", allMet ? "every goal met" : "some goals missed");
  return allMet ? 0 : 1;
}
