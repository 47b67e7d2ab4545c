#include "app/UKProgram.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/UKDeviceLists.h"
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
#include "export/UKExportEngine.h"
#include "export/UKExportSteps.h"
#include "export/UKExportSummary.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStartUp.h"
#include "foundation/UKUtils.h"
#include "media/UMFApi.h"
#include "media/UMFencoder.h"
#include "model/UKProgressSink.h"
#include "objects/UKObjectFactory.h"
#include "panel/UKPanelServices.h"
#include "platform/SessionEnd.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderSettings.h"
#include "recorder/UKRecordingTime.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "recording/UKRecordingSteps.h"
#include "speech/UKCloud.h"
#include "speech/UKSpokenTextDialog.h"
#include "uikit/IKFilters.h"

namespace {

// The forms of the run, freed newest first; each takes its global with it.
struct TKForm {
  std::unique_ptr<QWidget> Form;
  std::function<void()> Forget;
};
std::vector<TKForm> Forms;

template <class T>
void Make(T*& AVariable) {
  auto form = std::make_unique<T>();
  AVariable = form.get();
  Forms.push_back({std::move(form), [&AVariable] { AVariable = nullptr; }});
}

// The model's long operations (opening, saving) report to the progress form while it runs them;
// outside a run of the form they report to nothing and are never cancelled.
class TKProgressFormSink final : public IKProgressSink {
public:
  void InitSteps(const QString& AStep1, const QString& AStep2, const QString& AStep3) override {
    if (TkProgressForm* f = Running()) f->InitSteps(AStep1, AStep2, AStep3);
  }
  void StartStep(int AStep) override {
    if (TkProgressForm* f = Running()) f->StartStep(AStep);
  }
  void EndStep(int AStep) override {
    if (TkProgressForm* f = Running()) f->EndStep(AStep);
  }
  void SetProgress(int AValue) override {
    if (TkProgressForm* f = Running()) f->SetProgress(AValue);
  }
  // The end of the session cancels the work as the Cancel button would: a long open or save
  // stops at its next look at the flag, and the main window then closes.
  bool Canceled() const override {
    TkProgressForm* f = Running();
    if (f && !f->Canceled && SessionEndRequested()) f->btnCancelClick();
    return f && f->Canceled;
  }

private:
  static TkProgressForm* Running() { return kProgressForm && kProgressForm->Running() ? kProgressForm : nullptr; }
};

TKProgressFormSink ProgressFormSink;

// The recorders' stop markers go with the main window's active project, as every other marker.
class TKEditorRecordingSteps final : public IKRecordingSteps {
public:
  QString CurrentStep() override { return Settings.LastStep.Get(); }
  void SaveStep(const QString& AText) override {
    SaveLastStep(Settings, Editor ? Editor->ActiveProject : nullptr, AText);
  }
  void SendReport(const QString& AText) override { SendServerMessage(true, false, AText); }
};

TKEditorRecordingSteps EditorRecordingSteps;

// The end of the session closes the main window as the user would. Work that runs under the
// progress form (an open, a save) is cancelled first and the window closes once it has returned,
// never from inside it.
void CloseAtSessionEnd() {
  if (kProgressForm && kProgressForm->Running()) {
    if (!kProgressForm->Canceled) kProgressForm->btnCancelClick();
    QTimer::singleShot(20, qApp, &CloseAtSessionEnd);
    return;
  }
  if (Editor)
    Editor->close();
  else
    QApplication::quit();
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

void InstallServices() {
  RegisterObjectKinds();
  IKInitializeImageKit();
  // the main window builds the property pages as it is created
  SetPropertyPages(&ProgramPropertyPages());
  SetExporter(&ProgramExporter());
  SetDeviceLists(&ProgramDeviceLists());
  SetProgressSink(&ProgressFormSink);
  // the steps after an export's encode: fast start, the HTML5 page and the summary
  InstallExportSteps();
  ExportHooks().CreateEncoder = &CreateExportEncoder;
  SetRecordingSteps(&EditorRecordingSteps);
  // the text-to-speech dialog, made for each new spoken text
  static TKSpokenTextDialog spokenText;
  SetSpokenTextDialog(&spokenText);
  // The recorder session comes with its panel, once the recorder's forms are made.
  SetRecorderSession(nullptr);
  SetRecorderPanel(nullptr);
}

void RemoveServices() {
  SetRecorderSession(nullptr);
  SetRecorderPanel(nullptr);
  SetRecordingSteps(nullptr);
  SetSpokenTextDialog(nullptr);
  SetProgressSink(nullptr);
  SetDeviceLists(nullptr);
  SetExporter(nullptr);
  SetPropertyPages(nullptr);
  ExportHooks() = TKExportHooks{};
}

}  // namespace

TKStartUpHooks ComposeProgram(const QStringList& AArgs) {
  InstallServices();
  TKStartUpHooks hooks = TKStartUpHooks::Defaults();
  hooks.SessionEnded = [] { return SessionEndRequested(); };
  hooks.OnStep = PauseAtStepFromEnvironment();
  hooks.LoadMediaFoundation = [] {
    LoadMediaFoundation();
    return MFAvailable;
  };
  hooks.TestEncodersASync = [] { TestEncodersASync(); };
  hooks.CreateMainForm = [AArgs] {
    Make(Editor);
    Editor->CommandLine = AArgs;
    QObject::connect(Editor, &TEditor::Closed, qApp, &QApplication::quit, Qt::QueuedConnection);
  };
  hooks.CreateRecorderForms = [] {
    Make(kProgressForm);
    Make(KMessageBox);
    Make(KWaiting);
    Make(KRecorder);
    SetRecorderSession(KRecorder);
    SetRecorderPanel(KRecorder);
    Make(recordEffect);
    Make(recordWindow);
    Make(previewCamera);
    Make(drawerbuttons);
    Make(KRecorderSettings);
    // a screenshot folder saved in the recorder settings goes first in the start page's images list
    QObject::connect(KRecorderSettings, &TKRecorderFieldsDialog::ImagesFolderAdded, Editor, [](const QString& AFolder) {
      Editor->PopulateMenuListImages();
      Editor->SetListImagesFolder(AFolder);
    });
    Make(KVideoRecorderSettings);
    QObject::connect(KVideoRecorderSettings, &TKRecorderFieldsDialog::ImagesFolderAdded, Editor,
                     [](const QString& AFolder) {
                       Editor->PopulateMenuListImages();
                       Editor->SetListImagesFolder(AFolder);
                     });
    QObject::connect(KVideoRecorderSettings, &TKVideoRecorderSettings::RecordingsFolderAdded, Editor,
                     [](const QString& AFolder) {
                       Editor->PopulateMenuListRecordings();
                       Editor->SetListRecordingsFolder(AFolder);
                     });
    Make(KRecordingTime);
  };
  hooks.CreateOtherForms = [] {
    Make(kexport);
    // an export's folder goes first in the start page's videos list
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
  hooks.RunMessageLoop = [] {
    // The end of the session closes the main window as the user would, so the run ends normally
    // with its settings written; a signal that came during the last steps of the start is read
    // as soon as the loop runs.
    WatchSessionEnd(qApp, [] { CloseAtSessionEnd(); });
    Editor->show();
    return QApplication::exec();
  };
  return hooks;
}

void ReleaseProgram() {
  // no command reaches the recorder panel once it is going
  SetRecorderSession(nullptr);
  SetRecorderPanel(nullptr);
  while (!Forms.empty()) {
    TKForm form = std::move(Forms.back());
    Forms.pop_back();
    form.Form.reset();
    form.Forget();
  }
  RemoveServices();
}

int RunProgram(const QStringList& AArgs) {
  QApplication::setApplicationName(QStringLiteral("Orlendra"));
  // the run ends when the main window closes, not with the last window of any kind
  QApplication::setQuitOnLastWindowClosed(false);
  TKStartUpHooks hooks = ComposeProgram(AArgs);
  const int code = RunStartUp(AArgs, hooks);
  ReleaseProgram();
  FinalizeUKUtils();
  return code;
}
