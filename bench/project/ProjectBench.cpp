// Where a user waits on the program with a large project: a one-hour project of 100 objects (25
// video clips of 1080p30 H.264 with AAC sound, 144 s each, one after another; 25 pictures of 1920 ×
// 1080; 25 texts; 25 shapes; one of each kind on screen at any time), built from clips and
// pictures that ffmpeg makes from its lavfi sources, saved as a pack and then:
//
// - opened in a fresh process that started as the start page does (graphics, effects and media
//   set up, nothing open): the wall and processor time of the open, the frame at the playhead
//   painted after it, the resident memory and threads;
// - in that process, the placement of an object of each kind changed, undone and redone 20 times
//   (each step timed alone, and with the frame painted after it), and 100 undo and redo pairs on
//   one clip and on one shape (time, processor time, growth of the resident memory);
// - closed as the editor closes it, and the resident memory and threads against the start page's;
// - a project holding a recording of about 1 GB: adding it (a copy into the working folder) and
//   saving the project, each against `cp` of the same bytes on the same disk in the same run, once
//   the copy and the pack are found to hold the recording's bytes (and, as a second figure, `cp`
//   followed by a flush of that file to the disk, which our save does and `cp` does not);
// - the zoom area and the transition of the paint benchmark, against its plain frame.
//
// Each fresh-process measurement runs three times; the table gives the least and the median of
// the runs against the goal of each row.
//
//   bench_project [--clips DIR] [--runs N] [--recording-mb M]
//                 --clips keeps the made clips, pictures and recording there for the next run
//                 (default: a folder in the system's temporary folder)
//   bench_project --session FILE.orq   one fresh process: start page, open, undo, close
//   bench_project --profile FILE.orq   opens the project once and paints its first frame, for perf
//                                      (the run leaves the one-hour project in the clips' folder)
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "bench/paint/PaintScene.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "media/UMFApi.h"
#include "model/UKProject.h"
#include "objects/UKIdleWorkers.h"
#include "objects/UKObjectFactory.h"
#include "platform/FreeMemory.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropText.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kClips = 25, kDistinct = 5, kClipSeconds = 144;
constexpr int kW = 1920, kH = 1080;

double Ms(TClock::duration ADuration) { return std::chrono::duration<double, std::milli>(ADuration).count(); }

double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A field of /proc/self/status ("VmRSS", "VmHWM" in kB, "Threads").
long Status(const char* AField) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray key = QByteArray(AField) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ')[0].toLong();
  return 0;
}
double RssMb() { return double(Status("VmRSS")) / 1024; }

bool Run(const QString& AProgram, const QStringList& AArgs, QByteArray* AOutput = nullptr) {
  QProcess p;
  p.setProcessChannelMode(AOutput ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
  p.start(AProgram, AArgs);
  const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (AOutput) *AOutput = p.readAllStandardOutput();
  return ok;
}

bool Ffmpeg(const QStringList& AArgs) {
  return Run(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + AArgs);
}

// The programs's services as the start page has them.
void SetUpProgram(const QString& AHome) {
  Settings = TKSettings{};
  Settings.DefaultObjectDuration = 5;
  Settings.TempStorageFolder.Set(AHome);
  SetUpTempRootFolder();
  RegisterObjectKinds();
  InitializeGraphics();
  QString code;
  if (!RegisterCustomEffects(code)) std::fprintf(stderr, "effects not registered: %s\n", qPrintable(code));
  LoadMediaFoundation();
}

// ---- the clips, pictures and the recording ----

const char* const kSources[kDistinct] = {"testsrc2", "testsrc", "smptehdbars", "gradients", "rgbtestsrc"};

QString ClipFile(const QString& ADir, int AIndex) { return ADir + QStringLiteral("/clip%1.mp4").arg(AIndex); }
QString PictureFile(const QString& ADir, int AIndex) { return ADir + QStringLiteral("/picture%1.jpg").arg(AIndex); }

// Five distinct clips of 144 s of 1080p30 with a tone, and five pictures; each is used five times.
// A clip is 12 s encoded and then repeated by copying its packets, which keeps the making short on
// a busy machine; the file has the frames, index and sound of 144 s all the same.
bool MakeMedia(const QString& ADir) {
  constexpr int kPart = 12;
  for (int i = 0; i < kDistinct; ++i) {
    const QString clip = ClipFile(ADir, i);
    if (!QFileInfo::exists(clip)) {
      std::printf("making %s (%d s of 1080p30 H.264 with AAC)\n", qPrintable(clip), kClipSeconds);
      std::fflush(stdout);
      const QString part = clip + QStringLiteral(".part.mp4"), whole = clip + QStringLiteral(".whole.mp4");
      if (!Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QLatin1String(kSources[i]) + QStringLiteral("=size=1920x1080:rate=30:duration=%1").arg(kPart),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(220 * (i + 1)).arg(kPart),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                   QStringLiteral("-crf"), QStringLiteral("30"), QStringLiteral("-g"), QStringLiteral("60"),
                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                   QStringLiteral("-ac"), QStringLiteral("2"), part}) ||
          !Ffmpeg({QStringLiteral("-stream_loop"), QString::number(kClipSeconds / kPart - 1), QStringLiteral("-i"), part,
                   QStringLiteral("-c"), QStringLiteral("copy"), whole}) ||
          !QFile::rename(whole, clip))
        return false;
      QFile::remove(part);
    }
    const QString picture = PictureFile(ADir, i);
    if (!QFileInfo::exists(picture) &&
        !Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QLatin1String(kSources[(i + 3) % kDistinct]) + QStringLiteral("=size=1920x1080:rate=1"),
                 QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("3"), picture}))
      return false;
  }
  return true;
}

// About AMb megabytes of 1080p30 H.264, as a screen recording of some length would be.
bool MakeRecording(const QString& AFile, int AMb) {
  if (QFileInfo(AFile).size() > 0) return true;
  std::printf("making %s (about %d MB)\n", qPrintable(AFile), AMb);
  std::fflush(stdout);
  // 30 s at the bit rate that gives the size.
  const QString rate = QString::number(int64_t(AMb) * 8 / 30) + QStringLiteral("M");
  return Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=30,noise=alls=40:allf=t+u"),
                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                 QStringLiteral("-b:v"), rate, QStringLiteral("-maxrate"), rate, QStringLiteral("-bufsize"), rate,
                 QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), AFile + QStringLiteral(".part.mp4")}) &&
         QFile::rename(AFile + QStringLiteral(".part.mp4"), AFile);
}

// ---- the project ----

void Place(TKObject* AObject, float AX, float AY, float AWidth, float AHeight) {
  auto* p = AObject->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
  p->SetPosition({AX, AY});
  p->SetSize({AWidth, AHeight});
}

void Span(TKObject* AObject, int32_t AStart, int32_t AEnd, int32_t ATrack) {
  AObject->SetTimeStartField(AStart);
  AObject->SetTimeEnd(AEnd);
  AObject->SetTrack(ATrack);
}

bool BuildProject(const QString& AMedia, const QString& AFile) {
  TKProject project;
  project.SetProjectSize(kW, kH);
  constexpr int32_t span = kClipSeconds * 1000;
  for (int i = 0; i < kClips; ++i) {
    const int32_t start = i * span;
    int w = 0, h = 0;
    TKObject* clip = project.AddVideo(ClipFile(AMedia, i % kDistinct), w, h);
    TKObject* picture = project.AddImage(PictureFile(AMedia, i % kDistinct), w, h);
    TKObject* text = project.AddText();
    TKObject* shape = project.AddShape();
    if (!clip || !picture || !text || !shape) {
      std::fprintf(stderr, "object %d could not be made\n", i);
      return false;
    }
    Span(clip, start, start + span, 0);
    Span(picture, start, start + span, 1);
    Span(text, start, start + span, 2);
    Span(shape, start, start + span, 3);
    Place(clip, 0, 0, kW, kH);
    Place(picture, -560, 300, 480, 270);
    Place(text, 0, -400, 1200, 160);
    Place(shape, 600, 300, 400, 240);
    text->Transformations()[0].Properties->Get<TKPropText>(ptText)->SetText(QStringLiteral("Chapter %1").arg(i + 1));
  }
  project.UpdateTimeEnd();
  const auto t0 = TClock::now();
  const QString error = project.SaveToFile(AFile);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "the project could not be saved: %s\n", qPrintable(error));
    return false;
  }
  std::printf("the one-hour project: %s, %.0f MB, saved in %.2f s\n", qPrintable(AFile),
              double(QFileInfo(AFile).size()) / 1e6, Ms(TClock::now() - t0) / 1000);
  return true;
}

// ---- one fresh process: start page, open, undo and redo, close ----

ID2D1Bitmap SceneTarget() {
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  return D2DContext->CreateBitmap({kW, kH}, nullptr, 0, props);
}

// The scene at APosition, as the editor paints it.
void PaintScene(TKProject& AProject, const ID2D1Bitmap& ATarget, int32_t APosition) {
  D2DContext->SetTarget(ATarget);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(kW / 2.f, kH / 2.f));
  D2DContext->BeginDraw();
  AProject.PaintOnVideo(APosition, 0);
  D2DContext->EndDraw();
  D2DContext->SetTarget(nullptr);
}

double Median(std::vector<double> AValues) {
  if (AValues.empty()) return NAN;
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

void Put(const char* AKey, double AValue) { std::printf("%s %.4f\n", AKey, AValue); }

TKObject* NthOfKind(TKProject& AProject, TKObjectType AType, int AIndex) {
  int n = 0;
  for (const auto& object : AProject.Objects)
    if (object->ObjectType() == AType && n++ == AIndex) return object.get();
  return nullptr;
}

// A placement change of AObject recorded as the editor records a drag.
void MoveObject(TKProject& AProject, TKObject* AObject, float ADx) {
  auto* p = AObject->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
  const D2D1_POINT_2F at = p->Position();
  p->SetPosition({at.x + ADx, at.y});
  AObject->Changed();
  AProject.History_AddModify(AObject, undoPlacement, undoIncrement);
}

int Session(const QString& AFile) {
  const ID2D1Bitmap target = SceneTarget();
  {
    // The start page has made and closed nothing yet; what one empty project leaves is counted in.
    TKProject empty;
  }
  ReturnFreedMemory();
  Put("start_rss", RssMb());
  Put("start_anon", double(Status("RssAnon")) / 1024);
  Put("start_threads", Status("Threads"));

  auto project = std::make_unique<TKProject>();
  const double c0 = CpuMs();
  const auto t0 = TClock::now();
  const QString error = project->OpenFromFile(AFile);
  const double openMs = Ms(TClock::now() - t0);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "the project did not open: %s\n", qPrintable(error));
    return 1;
  }
  PaintScene(*project, target, 0);
  Put("open_ms", openMs);
  Put("open_frame_ms", Ms(TClock::now() - t0));
  Put("open_cpu_ms", CpuMs() - c0);
  Put("open_rss", RssMb());
  Put("open_peak", double(Status("VmHWM")) / 1024);
  Put("open_threads", Status("Threads"));
  Put("open_objects", double(project->Objects.size()));

  // The placement of an object of each kind in the middle of the hour, on screen.
  const struct {
    const char* Key;
    TKObjectType Type;
  } kinds[] = {{"clip", otVideo}, {"picture", otImage}, {"text", otText}, {"shape", otShape}};
  for (const auto& kind : kinds) {
    TKObject* object = NthOfKind(*project, kind.Type, kClips / 2);
    if (!object) return 1;
    const int32_t at = object->TimeStart() + 1000;
    PaintScene(*project, target, at);
    MoveObject(*project, object, 10);
    PaintScene(*project, target, at);
    std::vector<double> steps, painted;
    for (int i = 0; i < 20; ++i) {
      for (const bool undo : {true, false}) {
        const auto s = TClock::now();
        if (undo)
          project->History_Undo();
        else
          project->History_Redo();
        steps.push_back(Ms(TClock::now() - s));
        PaintScene(*project, target, at);
        painted.push_back(Ms(TClock::now() - s));
      }
    }
    std::printf("undo_%s %.4f\nundo_%s_max %.4f\nundo_%s_frame %.4f\n", kind.Key, Median(steps), kind.Key,
                *std::max_element(steps.begin(), steps.end()), kind.Key, Median(painted));
  }

  // Undo and redo pairs on one clip and on one shape.
  for (const auto& kind : {kinds[0], kinds[3]}) {
    TKObject* object = NthOfKind(*project, kind.Type, kClips / 2 + 1);
    if (!object) return 1;
    const int32_t at = object->TimeStart() + 1000;
    PaintScene(*project, target, at);
    MoveObject(*project, object, -10);
    project->History_Undo();
    project->History_Redo();
    ReturnFreedMemory();
    const double rss = RssMb(), c = CpuMs();
    const auto s = TClock::now();
    constexpr int pairs = 100;
    for (int i = 0; i < pairs; ++i) {
      project->History_Undo();
      project->History_Redo();
    }
    const double ms = Ms(TClock::now() - s) / pairs, cpu = (CpuMs() - c) / pairs;
    ReturnFreedMemory();
    std::printf("loop_%s_ms %.4f\nloop_%s_cpu %.4f\nloop_%s_growth %.4f\n", kind.Key, ms, kind.Key, cpu, kind.Key,
                RssMb() - rss);
  }

  // Closed as the editor closes a project.
  project.reset();
  ReleaseIdleWorkers();
  Put("close_rss", RssMb());
  Put("close_anon", double(Status("RssAnon")) / 1024);
  Put("close_threads", Status("Threads"));
  if (qEnvironmentVariableIsSet("ORL_BENCH_HOLD")) {
    // For a look at what is still mapped: cat /proc/<pid>/smaps.
    std::printf("holding %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);
    QThread::sleep(600);
  }
  return 0;
}

int Profile(const QString& AFile) {
  const ID2D1Bitmap target = SceneTarget();
  TKProject project;
  const auto t0 = TClock::now();
  const QString error = project.OpenFromFile(AFile);
  PaintScene(project, target, 0);
  std::printf("%s in %.0f ms, %.0f MB resident\n", error.isEmpty() ? "opened" : qPrintable(error), Ms(TClock::now() - t0),
              RssMb());
  return error.isEmpty() ? 0 : 1;
}

// ---- the recording: adding and saving against cp ----

QByteArray HashOf(const QString& AFile, qint64 AOffset = 0, qint64 ASize = -1) {
  QFile f(AFile);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(AOffset)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha1);
  qint64 left = ASize < 0 ? f.size() - AOffset : ASize;
  QByteArray buffer;
  while (left > 0) {
    buffer = f.read(std::min<qint64>(left, 8 << 20));
    if (buffer.isEmpty()) return {};
    hash.addData(buffer);
    left -= buffer.size();
  }
  return hash.result();
}

// Where the record of AName lies in a pack, its data's offset and size; false when it has none.
bool FindRecord(const QString& APack, const QString& AName, qint64& AOffset, qint64& ASize) {
  QFile f(APack);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(9)) return false;
  while (f.pos() < f.size()) {
    char b[8];
    if (f.read(b, 8) != 8) return false;
    const qint64 nameLength = qFromLittleEndian<qint64>(b);
    if (nameLength < 1 || nameLength > 999) return false;
    const QString name = QString::fromUtf8(f.read(nameLength));
    if (f.read(b, 8) != 8) return false;
    const qint64 size = qFromLittleEndian<qint64>(b);
    if (name == AName) {
      AOffset = f.pos();
      ASize = size;
      return true;
    }
    if (!f.seek(f.pos() + size)) return false;
  }
  return false;
}

struct TCopyFigures {
  std::vector<double> Ours, Cp, CpSync;
};

// Times AWork once the disk has settled: the file system here may discard a removed file's blocks
// at its next commit, which would stall whichever copy comes next.
double TimedMs(const std::function<bool()>& AWork, bool& AOk) {
  Run(QStringLiteral("sync"), {});
  const auto t0 = TClock::now();
  AOk = AWork() && AOk;
  return Ms(TClock::now() - t0);
}

bool Cp(const QString& AFrom, const QString& ATo, bool ASync) {
  return Run(QStringLiteral("cp"), {AFrom, ATo}) && (!ASync || Run(QStringLiteral("sync"), {QStringLiteral("-d"), ATo}));
}

bool Recording(const QString& ARecording, const QString& AWork, int ARuns, TCopyFigures& AAdd, TCopyFigures& ASave) {
  const qint64 size = QFileInfo(ARecording).size();
  const QByteArray hash = HashOf(ARecording);
  bool ok = !hash.isEmpty();
  const QString peer = AWork + QStringLiteral("/peer.mp4");
  for (int run = 0; run < ARuns && ok; ++run) {
    auto project = std::make_unique<TKProject>();
    project->SetProjectSize(kW, kH);
    TKObject* clip = nullptr;
    AAdd.Ours.push_back(TimedMs(
        [&] {
          int w = 0, h = 0;
          clip = project->AddVideo(ARecording, w, h);
          return clip != nullptr;
        },
        ok));
    if (!ok) break;
    QFile::remove(peer);
    AAdd.Cp.push_back(TimedMs([&] { return Cp(ARecording, peer, false); }, ok));
    QFile::remove(peer);
    AAdd.CpSync.push_back(TimedMs([&] { return Cp(ARecording, peer, true); }, ok));
    QFile::remove(peer);
    // The copy in the working folder holds the recording's bytes.
    const QString copy = JoinPath(project->TempFolder, clip->MediaName());
    if (run == 0 && (QFileInfo(copy).size() != size || HashOf(copy) != hash)) {
      std::fprintf(stderr, "CHECK FAILED: the added recording is not the recording's bytes; no ratio is given\n");
      return false;
    }

    const QString pack = AWork + QStringLiteral("/recording.orq");
    ASave.Ours.push_back(TimedMs([&] { return project->SaveToFile(pack).isEmpty(); }, ok));
    if (!ok) break;
    const qint64 packSize = QFileInfo(pack).size();
    qint64 offset = 0, length = 0;
    if (run == 0 && (!FindRecord(pack, clip->MediaName(), offset, length) || length != size ||
                     HashOf(pack, offset, length) != hash)) {
      std::fprintf(stderr, "CHECK FAILED: the saved pack does not hold the recording's bytes; no ratio is given\n");
      return false;
    }
    // cp of as many bytes as the pack holds: the recording and the little more the pack has.
    ASave.Cp.push_back(TimedMs([&] { return Cp(pack, peer, false); }, ok));
    QFile::remove(peer);
    ASave.CpSync.push_back(TimedMs([&] { return Cp(pack, peer, true); }, ok));
    QFile::remove(peer);
    if (run == 0)
      std::printf("check: the added copy and the saved pack (%.0f MB) hold the recording's %.0f MB byte for byte\n",
                  double(packSize) / 1e6, double(size) / 1e6);
    project.reset();
    QFile::remove(pack);
    ReturnFreedMemory();
  }
  if (!ok) std::fprintf(stderr, "adding or saving the recording failed\n");
  return ok;
}

// ---- the table ----

struct TRow {
  QString Path, Today, Measured, Goal;
  bool Met = false;
};

QString MinMed(const std::vector<double>& AValues, const char* AUnit, int ADecimals = 0) {
  if (AValues.empty()) return QStringLiteral("-");
  return QStringLiteral("%1 / %2 %3")
      .arg(*std::min_element(AValues.begin(), AValues.end()), 0, 'f', ADecimals)
      .arg(Median(AValues), 0, 'f', ADecimals)
      .arg(QLatin1String(AUnit));
}

void PrintTable(const std::vector<TRow>& ARows) {
  std::printf("\n%-44s | %-30s | %-44s | %-32s | %s\n", "path (least / median of the runs)", "today (issue 94)",
              "measured", "goal", "met");
  for (const TRow& r : ARows)
    std::printf("%-44s | %-30s | %-44s | %-32s | %s\n", qPrintable(r.Path), qPrintable(r.Today), qPrintable(r.Measured),
                qPrintable(r.Goal), r.Met ? "yes" : "NO");
}

std::vector<double> Column(const std::vector<std::map<QString, double>>& ARuns, const QString& AKey) {
  std::vector<double> v;
  for (const auto& run : ARuns)
    if (run.count(AKey)) v.push_back(run.at(AKey));
  return v;
}

double MaxOf(const std::vector<double>& A) { return A.empty() ? NAN : *std::max_element(A.begin(), A.end()); }

}  // namespace

int main(int argc, char* argv[]) {
  // As the program does; ORL_BENCH_THREAD_HEAPS=1 leaves each thread its own heap, for the
  // comparison of the two.
  if (!qEnvironmentVariableIsSet("ORL_BENCH_THREAD_HEAPS")) ShareWorkerHeaps();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QString session, profile, clips;
  int runs = 3, recordingMb = 1024;
  for (int i = 1; i + 1 < argc; ++i) {
    const QLatin1String a(argv[i]);
    if (a == QLatin1String("--session")) session = QString::fromLocal8Bit(argv[++i]);
    else if (a == QLatin1String("--profile")) profile = QString::fromLocal8Bit(argv[++i]);
    else if (a == QLatin1String("--clips")) clips = QString::fromLocal8Bit(argv[++i]);
    else if (a == QLatin1String("--runs")) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == QLatin1String("--recording-mb")) recordingMb = std::max(16, std::atoi(argv[++i]));
  }
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  QApplication app(argc, argv);
  SetUpProgram(home.path());
  if (!session.isEmpty()) return Session(session);
  if (!profile.isEmpty()) return Profile(profile);

  if (clips.isEmpty()) clips = QDir::tempPath() + QStringLiteral("/orlendra-bench-project");
  QDir().mkpath(clips);
  if (!MakeMedia(clips)) {
    std::fprintf(stderr, "ffmpeg could not make the clips\n");
    return 1;
  }
  const QString work = home.path() + QStringLiteral("/work");
  QDir().mkpath(work);
  // Beside the clips, so that --profile can open it after the run.
  const QString orq = clips + QStringLiteral("/hour.orq");
  if (!BuildProject(clips, orq)) return 1;

  std::vector<std::map<QString, double>> sessions;
  for (int run = 0; run < runs; ++run) {
    QByteArray out;
    const bool ok = Run(QCoreApplication::applicationFilePath(), {QStringLiteral("--session"), orq}, &out);
    std::map<QString, double> values;
    for (const QByteArray& line : out.split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() == 2) values[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    if (!ok || !values.count(QStringLiteral("close_rss"))) {
      std::fprintf(stderr, "session %d failed\n", run + 1);
      return 1;
    }
    std::printf("session %d: open %.0f ms (%.0f with the first frame), %.0f MB, undo of a clip %.2f ms\n", run + 1,
                values["open_ms"], values["open_frame_ms"], values["open_rss"], values["undo_clip"]);
    std::fflush(stdout);
    sessions.push_back(values);
  }
  const auto col = [&](const char* AKey) { return Column(sessions, QLatin1String(AKey)); };

  const QString recording = clips + QStringLiteral("/recording-%1mb.mp4").arg(recordingMb);
  if (!MakeRecording(recording, recordingMb)) {
    std::fprintf(stderr, "ffmpeg could not make the recording\n");
    return 1;
  }
  TCopyFigures add, save;
  if (!Recording(recording, work, runs, add, save)) return 1;

  std::printf("painting the zoom area and the transition of the paint benchmark\n");
  std::fflush(stdout);
  const TAgainstPlain zoom = PaintAgainstPlain(TPaintContent::PicturesZoomArea);
  const TAgainstPlain transition = PaintAgainstPlain(TPaintContent::PicturesTransition);

  std::vector<TRow> rows;
  const std::vector<double> open = col("open_frame_ms"), openRss = col("open_rss"), openCpu = col("open_cpu_ms");
  rows.push_back({QStringLiteral("open, with its first frame: wall"), QStringLiteral("5.9-8.1 s"), MinMed(open, "ms"),
                  QStringLiteral("< 1000 ms"), MaxOf(open) < 1000});
  rows.push_back({QStringLiteral("open: processor time"), QStringLiteral("5.1 CPU-s"), MinMed(openCpu, "ms"),
                  QStringLiteral("(the wall time's goal)"), true});
  rows.push_back({QStringLiteral("open: resident memory"), QStringLiteral("2.06 GB"), MinMed(openRss, "MB"),
                  QStringLiteral("< 500 MB"), MaxOf(openRss) < 500});
  for (const char* kind : {"clip", "picture", "text", "shape"}) {
    const std::vector<double> v = col(qPrintable(QStringLiteral("undo_%1").arg(QLatin1String(kind)))),
                              worst = col(qPrintable(QStringLiteral("undo_%1_max").arg(QLatin1String(kind))));
    const QString today = QLatin1String(kind) == QLatin1String("clip")      ? QStringLiteral("103-226 ms")
                          : QLatin1String(kind) == QLatin1String("picture") ? QStringLiteral("~10 ms")
                                                                             : QStringLiteral("~1 ms");
    rows.push_back({QStringLiteral("undo or redo of a %1's placement (median)").arg(QLatin1String(kind)), today,
                    MinMed(v, "ms", 2) + QStringLiteral(", worst %1").arg(MaxOf(worst), 0, 'f', 1),
                    QStringLiteral("< 10 ms"), MaxOf(v) < 10});
  }
  const std::vector<double> loopClip = col("loop_clip_ms"), loopShape = col("loop_shape_ms"),
                            loopClipCpu = col("loop_clip_cpu"), loopShapeCpu = col("loop_shape_cpu"),
                            growClip = col("loop_clip_growth"), growShape = col("loop_shape_growth");
  rows.push_back({QStringLiteral("undo + redo pair on one clip: wall"), QStringLiteral("224 ms"),
                  MinMed(loopClip, "ms", 2) + QStringLiteral(" (shape %1)").arg(Median(loopShape), 0, 'f', 2),
                  QStringLiteral("as a shape's (within 2x)"), Median(loopClip) <= 2 * Median(loopShape) + 0.5});
  rows.push_back({QStringLiteral("undo + redo pair on one clip: processor"), QStringLiteral("400 ms"),
                  MinMed(loopClipCpu, "ms", 2) + QStringLiteral(" (shape %1)").arg(Median(loopShapeCpu), 0, 'f', 2),
                  QStringLiteral("as a shape's (within 2x)"), Median(loopClipCpu) <= 2 * Median(loopShapeCpu) + 0.5});
  rows.push_back({QStringLiteral("100 pairs on one clip: memory growth"), QStringLiteral("137 -> 195 MB"),
                  MinMed(growClip, "MB", 1) + QStringLiteral(" (shape %1)").arg(Median(growShape), 0, 'f', 1),
                  QStringLiteral("none (within 5 MB)"), MaxOf(growClip) < 5});
  std::vector<double> closeGap, threadGap;
  for (const auto& s : sessions) {
    closeGap.push_back(s.at(QStringLiteral("close_rss")) - s.at(QStringLiteral("start_rss")));
    threadGap.push_back(s.at(QStringLiteral("close_threads")) - s.at(QStringLiteral("start_threads")));
  }
  rows.push_back({QStringLiteral("after closing: memory over the start page"), QStringLiteral("252 - 92 MB"),
                  MinMed(closeGap, "MB", 1) + QStringLiteral(" (start %1 MB)").arg(Median(col("start_rss")), 0, 'f', 0),
                  QStringLiteral("<= 30 MB"), MaxOf(closeGap) <= 30});
  rows.push_back({QStringLiteral("after closing: threads over the start page"), QStringLiteral("26 - 10"),
                  MinMed(threadGap, "") + QStringLiteral(" (start %1)").arg(Median(col("start_threads")), 0, 'f', 0),
                  QStringLiteral("(none left)"), MaxOf(threadGap) <= 0});
  const auto ratio = [](const std::vector<double>& A, const std::vector<double>& B) {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(A.size(), B.size()); ++i) r.push_back(A[i] / B[i]);
    return r;
  };
  // A copy of the recording's bytes against cp, and against cp with a flush, which ours does.
  const auto copyRows = [&](const char* AName, const char* AToday, const TCopyFigures& F, const char* AFlushNote) {
    const std::vector<double> r = ratio(F.Ours, F.Cp);
    rows.push_back({QLatin1String(AName), QLatin1String(AToday),
                    MinMed(r, "x", 2) +
                        QStringLiteral(" (%1 ms, cp %2 ms)").arg(Median(F.Ours), 0, 'f', 0).arg(Median(F.Cp), 0, 'f', 0),
                    QStringLiteral("<= 1.5x cp"), Median(r) <= 1.5});
    rows.push_back({QStringLiteral("  the same against cp and a flush to disk"), QStringLiteral("-"),
                    MinMed(ratio(F.Ours, F.CpSync), "x", 2) +
                        QStringLiteral(" (cp and flush %1 ms)").arg(Median(F.CpSync), 0, 'f', 0),
                    QLatin1String(AFlushNote), true});
  };
  copyRows("save with a 1 GB recording: ours / cp", "4.3-5.6 s; cp 0.42-0.59 s", save, "(our save flushes)");
  copyRows("add the 1 GB recording: ours / cp", "2.8-3.6 s", add, "(our copy flushes)");
  const auto paintRow = [&](const char* AName, const char* AToday, const TAgainstPlain& R, double AGoal) {
    rows.push_back({QLatin1String(AName), QLatin1String(AToday),
                    QStringLiteral("%1x (one thread %2x, processor %3x, edited %4x)")
                        .arg(R.All / R.AllPlain, 0, 'f', 2)
                        .arg(R.One / R.OnePlain, 0, 'f', 2)
                        .arg(R.Cpu / R.CpuPlain, 0, 'f', 2)
                        .arg(R.OneEdited / R.OnePlainEdited, 0, 'f', 2),
                    QStringLiteral("<= %1x the plain frame").arg(AGoal, 0, 'f', 0),
                    R.All / R.AllPlain <= AGoal && R.One / R.OnePlain <= AGoal});
  };
  paintRow("paint a zoom area / the plain frame", "5.4-10.9x", zoom, 2);
  paintRow("paint a transition / the plain frame", "26-35x", transition, 3);
  PrintTable(rows);
  std::printf("load average %.2f\n", LoadAverage());
  return 0;
}
