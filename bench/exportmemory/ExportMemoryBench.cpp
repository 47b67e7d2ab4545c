// The program's memory over a working session, composed and started as the program is: the
// resident size at the start page, with a project open, after each of ten exports through the
// editor's Export command (the export dialog confirmed as a user confirms it, the progress form, the
// summary closed) and after the project was closed. Beside each figure: what malloc counts as in
// use, so that memory the allocator keeps free can be told from memory something still owns, and the
// number of threads.
//
// The project (1280 × 720, 10 s): a video clip with sound, a picture, a text, a shape and a sound
// file, exported as H.264 MP4 with sound. Each session runs in a process of its own, once with every
// processor and once bound to one processor.
//
// bench_exportmemory [exports (default 10)]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <sched.h>

#include "editor/UEditor.h"
#include "editor/UKColorPicker.h"
#include "editor/UKCopyProperties.h"
#include "editor/UKEditorServices.h"
#include "editor/UKMessageBox.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKPasteProperties.h"
#include "editor/UKPreferences.h"
#include "editor/UKProgress.h"
#include "editor/UKTiming.h"
#include "editor/UKWaiting.h"
#include "export/UKEditorExporter.h"
#include "export/UKEncoderTest.h"
#include "export/UKExport.h"
#include "export/UKExportSteps.h"
#include "export/UKExportSummary.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStartUp.h"
#include "foundation/UKUtils.h"
#include "media/UMFApi.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "panel/UKPanelServices.h"
#include "platform/GuardedApplication.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropText.h"

namespace {

constexpr int kSeconds = 10;

struct TMemory {
  double ResidentMB = 0;
  double InUseMB = 0;
  int Threads = 0;
};

TMemory Measure() {
  TMemory m;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) m.ResidentMB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
      if (line.startsWith("Threads:")) m.Threads = line.mid(8).trimmed().toInt();
    }
  }
  const struct mallinfo2 info = mallinfo2();
  m.InUseMB = double(info.uordblks + info.hblkhd) / (1024 * 1024);
  return m;
}

void Print(const char* AWhen, const TMemory& AMemory) {
  std::printf("  %-26s resident %7.1f MB   malloc in use %7.1f MB   threads %3d\n", AWhen, AMemory.ResidentMB,
              AMemory.InUseMB, AMemory.Threads);
  std::fflush(stdout);
}

bool Ffmpeg(const QStringList& AArgs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + AArgs);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool MakeMedia(const QString& ADir) {
  const QString t = QString::number(kSeconds);
  if (!Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc2=size=1280x720:rate=30:duration=") + t, QStringLiteral("-f"), QStringLiteral("lavfi"),
               QStringLiteral("-i"), QStringLiteral("sine=f=440:r=44100:duration=") + t, QStringLiteral("-c:v"),
               QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), ADir + QStringLiteral("/clip.mp4")}) ||
      !Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=f=330:r=44100:duration=") + t, QStringLiteral("-c:a"), QStringLiteral("aac"),
               ADir + QStringLiteral("/sound.m4a")}))
    return false;
  QImage image(800, 600, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 255 / 799, y * 255 / 599, 128));
  return image.save(ADir + QStringLiteral("/image.png"));
}

// The child that writes the project file: built with the model, saved as a user's project.
int MakeProject(const QString& AMedia, const QString& AProjectFile, const QString& AOut) {
  RegisterObjectKinds();
  Settings = TKSettings{};
  SetUpTempRootFolder();
  InitializeGraphics();
  LoadMediaFoundation();
  auto project = std::make_unique<TKProject>();
  project->SetProjectSize(1280, 720);
  int w = 0, h = 0;
  TKObject* clip = project->AddVideo(AMedia + QStringLiteral("/clip.mp4"), w, h);
  TKObject* image = project->AddImage(AMedia + QStringLiteral("/image.png"), w, h);
  TKObject* sound = project->AddAudio(AMedia + QStringLiteral("/sound.m4a"));
  TKObject* text = project->AddText();
  TKObject* shape = project->AddShape();
  if (!clip || !image || !sound || !text || !shape) return 2;
  text->Transformations()[0].Properties->Get<TKPropText>(ptText)->SetText(QStringLiteral("Memory"));
  image->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({300, 150});
  for (TKObject* o : {clip, image, sound, text, shape}) {
    o->SetTimeStartField(0);
    o->SetTimeEnd(kSeconds * 1000);
  }
  project->SetTimeEnd(kSeconds * 1000);
  TKProjectExportOptions& o = project->ExportOptions;
  o.Format = efMP4H264Software;
  o.FileName = QStringLiteral("memory.mp4");
  o.FilePath = AOut + QLatin1Char('/');
  o.FramePS = 30;
  o.Audio = true;
  const QString error = project->SaveToFile(AProjectFile);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "the project cannot be saved: %s\n", qPrintable(error));
    return 3;
  }
  return 0;
}

// Answers what the program asks while it runs, as a user would: the export dialog is confirmed,
// the summary closed, a question about saving answered No, any other message acknowledged.
class TUser : public QObject {
public:
  TUser() {
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this] { Look(); });
    FTimer.start();
  }
  QStringList Messages;

private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (modal == kexport) {
      if (auto* b = kexport->findChild<QPushButton*>(QStringLiteral("btnCreate")); b && b->isEnabled()) b->click();
    } else if (modal == KExportSummary) {
      KExportSummary->reject();
    } else if (modal == KMessageBox) {
      if (auto* text = KMessageBox->findChild<QWidget*>(QStringLiteral("lbtext")))
        Messages << text->property("text").toString();
      QPushButton* choice = nullptr;
      for (QPushButton* b : KMessageBox->findChildren<QPushButton*>())
        if (b->isVisible() && (b->text() == QLatin1String("No") || (!choice && b->isDefault()))) choice = b;
      if (choice) choice->click();
    }
  }
  QTimer FTimer;
};

// Lets the program finish what it queued (repaints, deferred deletions).
void Settle() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

int Session(const QString& AProjectFile, const QString& AOut, int AExports) {
  TUser user;
  while (!EncodersTested) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  Settle();
  Print("start page", Measure());

  Editor->ProjectToOpen = AProjectFile;
  Editor->OpenProject();
  Settle();
  if (!Editor->ActiveProject) {
    std::fprintf(stderr, "the project did not open\n");
    return 1;
  }
  Print("project open", Measure());

  QAction* exportAction = Editor->ActionManager.Find(QStringLiteral("actExport"));
  const QString video = AOut + QStringLiteral("/memory.mp4");
  for (int i = 1; i <= AExports; ++i) {
    QFile::remove(video);
    Editor->UpdateActions();
    exportAction->trigger();
    Settle();
    if (QFileInfo(video).size() <= 0) {
      std::fprintf(stderr, "export %d made no file; the program said: %s\n", i, qPrintable(user.Messages.join(" | ")));
      return 1;
    }
    Print(qPrintable(QStringLiteral("after export %1").arg(i)), Measure());
  }

  Editor->actCloseProjectExecute();
  Settle();
  if (Editor->ActiveProject) {
    std::fprintf(stderr, "the project did not close\n");
    return 1;
  }
  Print("project closed", Measure());
  return 0;
}

// One session: the program composed as its entry composes it, with the session run in place of the
// user's message loop.
int RunProgram(int argc, char* argv[], const QString& AProjectFile, const QString& AOut, int AExports) {
  TKGuardedApplication app(argc, argv);
  RegisterObjectKinds();
  QApplication::setApplicationName(QStringLiteral("Orlendra"));
  QApplication::setQuitOnLastWindowClosed(false);
  SetPropertyPages(&ProgramPropertyPages());
  SetExporter(&ProgramExporter());
  std::vector<std::unique_ptr<QWidget>> forms;
  const auto make = [&forms](auto*& AVariable) {
    auto form = std::make_unique<std::remove_reference_t<decltype(*AVariable)>>();
    AVariable = form.get();
    forms.push_back(std::move(form));
  };
  TKStartUpHooks hooks = TKStartUpHooks::Defaults();
  hooks.LoadMediaFoundation = [] {
    LoadMediaFoundation();
    return MFAvailable;
  };
  hooks.TestEncodersASync = [] { TestEncodersASync(); };
  hooks.CreateMainForm = [&] { make(Editor); };
  hooks.CreateRecorderForms = [&] {
    make(kProgressForm);
    make(KMessageBox);
    make(KWaiting);
  };
  hooks.CreateOtherForms = [&] {
    make(kexport);
    make(KExportSummary);
    make(KColorPicker);
    make(newblankproject);
    make(preferences);
    make(KTiming);
    make(KCopyProperties);
    make(KPasteProperties);
  };
  hooks.EnableOpenProjectTimer = [] {};
  int result = 1;
  hooks.RunMessageLoop = [&] {
    Editor->show();
    result = Session(AProjectFile, AOut, AExports);
    Editor->close();
    return result;
  };
  InstallExportSteps();
  const int code = RunStartUp({}, hooks);
  while (!forms.empty()) forms.pop_back();
  SetPropertyPages(nullptr);
  FinalizeUKUtils();
  return code != 0 ? code : result;
}

// The offscreen platform says for each dialog that it cannot raise a window; nothing else is dropped.
void Messages(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
  if (AText.contains(QLatin1String("does not support raise()"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(AType, AContext, AText)));
}

}  // namespace

int main(int argc, char* argv[]) {
  qInstallMessageHandler(Messages);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (mode == "--make-project" && argc == 5) {
    QApplication app(argc, argv);
    return MakeProject(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
  }
  if (mode == "--session" && argc == 5)
    return RunProgram(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));

  QCoreApplication app(argc, argv);
  const int exports = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  // A new user's home: nothing of the real one is read or written.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  const QString media = home.path() + QStringLiteral("/media"), out = home.path() + QStringLiteral("/out");
  QDir().mkpath(media);
  QDir().mkpath(out);
  if (!MakeMedia(media)) {
    std::fprintf(stderr, "ffmpeg could not make the media\n");
    return 1;
  }
  const QString project = home.path() + QStringLiteral("/Memory.orq");
  const QString self = QCoreApplication::applicationFilePath();
  if (QProcess::execute(self, {QStringLiteral("--make-project"), media, project, out}) != 0) return 1;

  std::printf("memory of a session: a 1280x720 project of %d s (video with sound, picture, text, shape, sound), "
              "%d exports as H.264 MP4\n",
              kSeconds, exports);
  for (const bool one : {false, true}) {
    std::printf("%s:\n", one ? "one processor" : "all processors");
    std::fflush(stdout);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (one) {
      // The child and every thread it makes stay on one processor.
      p.setChildProcessModifier([] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(0, &set);
        sched_setaffinity(0, sizeof(set), &set);
      });
    }
    p.start(self, {QStringLiteral("--session"), project, out, QString::number(exports)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      std::fprintf(stderr, "the session failed\n");
      return 1;
    }
  }
  return 0;
}
