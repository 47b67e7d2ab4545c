// The program's entry: the start-up sequence with the real subsystems, then the message loop.

#include "editor/UEditor.h"
#include "editor/UKColorPicker.h"
#include "editor/UKEditorServices.h"
#include "editor/UKCopyProperties.h"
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
#include "export/UKExportSummary.h"
#include "export/UKExportSteps.h"
#include "foundation/UKStartUp.h"
#include "foundation/UKUtils.h"
#include "media/UMFApi.h"
#include "objects/UKObjectFactory.h"
#include "panel/UKPanelServices.h"
#include "platform/GuardedApplication.h"
#include "platform/SessionEnd.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderSettings.h"
#include "recorder/UKRecordingTime.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "speech/UKCloud.h"
#include "uikit/IKFilters.h"

#include <QApplication>
#include <QFile>
#include <QThread>

namespace {

// The application owns the forms; they are freed in reverse order of creation.
std::vector<std::unique_ptr<QWidget>> Forms;

template <class T>
void Make(T*& AVariable) {
  auto form = std::make_unique<T>();
  AVariable = form.get();
  Forms.push_back(std::move(form));
}

// For the tests of the start: when ORLENDRA_PAUSE_STEP names a step of the start, the start
// creates ORLENDRA_PAUSE_FILE + ".waiting" there and goes on once ORLENDRA_PAUSE_FILE exists.
std::function<void(const QString&)> PauseAtStepFromEnvironment() {
  const QString step = qEnvironmentVariable("ORLENDRA_PAUSE_STEP");
  const QString file = qEnvironmentVariable("ORLENDRA_PAUSE_FILE");
  if (step.isEmpty() || file.isEmpty()) return [](const QString&) {};
  return [step, file](const QString& AStep) {
    if (AStep != step) return;
    QFile waiting(file + QStringLiteral(".waiting"));
    if (!waiting.open(QIODevice::WriteOnly)) return;
    waiting.close();
    // Bounded, so that a test that went away leaves no program behind for long.
    for (int i = 0; i < 12000 && !QFile::exists(file); ++i) QThread::msleep(10);
  };
}

}  // namespace

int main(int argc, char* argv[]) {
  // First of all: from here on the end of the session is never lost and never ends the process
  // without its settings.
  InstallSessionEndHandler();
  TKGuardedApplication app(argc, argv);
  RegisterObjectKinds();
  IKInitializeImageKit();
  QApplication::setApplicationName(QStringLiteral("Orlendra"));
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList args = QApplication::arguments().mid(1);
  // The main window builds the property pages as it is created.
  SetPropertyPages(&ProgramPropertyPages());
  SetExporter(&ProgramExporter());

  TKStartUpHooks hooks = TKStartUpHooks::Defaults();
  hooks.SessionEnded = [] { return SessionEndRequested(); };
  hooks.OnStep = PauseAtStepFromEnvironment();
  hooks.LoadMediaFoundation = [] {
    LoadMediaFoundation();
    return MFAvailable;
  };
  hooks.TestEncodersASync = [] { TestEncodersASync(); };
  hooks.CreateMainForm = [&] {
    Make(Editor);
    Editor->CommandLine = args;
    QObject::connect(Editor, &TEditor::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
  };
  hooks.CreateRecorderForms = [] {
    Make(kProgressForm);
    Make(KMessageBox);
    Make(KWaiting);
    Make(KRecorder);
    Make(recordEffect);
    Make(recordWindow);
    Make(previewCamera);
    Make(drawerbuttons);
    Make(KRecorderSettings);
    Make(KVideoRecorderSettings);
    Make(KRecordingTime);
  };
  hooks.CreateOtherForms = [] {
    Make(kexport);
    // An export's folder goes first in the start page's videos list.
    QObject::connect(kexport, &Tkexport::VideosFolderAdded, Editor, [](const QString& AFolder) {
      Editor->PopulateMenuListVideos();
      Editor->SetListVideosFolder(AFolder);
    });
    Make(KExportSummary);
    Make(KColorPicker);
    Make(KCloud);
    Make(newblankproject);
    Make(preferences);
    Make(KTiming);
    Make(KCopyProperties);
    Make(KPasteProperties);
  };
  hooks.EnableOpenProjectTimer = [] { Editor->TimerOpenProject->start(); };
  hooks.RunMessageLoop = [&] {
    // The end of the session closes the main window as the user would, so the run ends normally
    // with its settings written; a signal that came during the last steps of the start is read
    // as soon as the loop runs.
    WatchSessionEnd(&app, [] {
      if (Editor)
        Editor->close();
      else
        QApplication::quit();
    });
    Editor->show();
    return QApplication::exec();
  };

  // The steps after an export's encode: fast start, the HTML5 page and the summary.
  InstallExportSteps();

  const int code = RunStartUp(args, hooks);
  while (!Forms.empty()) Forms.pop_back();
  SetPropertyPages(nullptr);
  FinalizeUKUtils();
  return code;
}
