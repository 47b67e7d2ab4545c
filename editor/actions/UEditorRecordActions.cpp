// The recording commands: a new project from a recording, a recording into the open project, a
// direct recording into one finished file, and the voice-over. The recorder panel runs each
// session modally while the main window is hidden; afterwards the window turns the recording
// files into timeline objects or shows the finished file.
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKMessageBox.h"
#include "editor/UKStartPage.h"
#include "editor/UKWaiting.h"
#include "foundation/UKFolders.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKProject.h"

namespace {

void Marker(const QString& AText) { SaveLastStep(Settings, nullptr, AText); }

QString Flag(bool A) { return A ? QStringLiteral("1") : QStringLiteral("0"); }

// The recorded sources as the markers write them: screen, camera, microphone, sound.
QString Sources(bool AScreen, bool ACamera, bool AMic, bool ASound) {
  return Flag(AScreen) + Flag(ACamera) + Flag(AMic) + Flag(ASound);
}

// The name without the extension of its last component; a name that is all extension (".mp4")
// becomes empty.
QString WithoutExtension(const QString& AName) {
  const int dot = AName.lastIndexOf(QLatin1Char('.'));
  const int separator = std::max(AName.lastIndexOf(QLatin1Char('/')), AName.lastIndexOf(QLatin1Char('\\')));
  return dot > separator ? AName.left(dot) : AName;
}

// Brings the window back after a session and lets the panel go, also when the session threw.
// The window comes back where it was: a window manager places a window shown again as a new one
// unless the program names its place.
class TKSessionEnd {
public:
  TKSessionEnd(TEditor* AEditor, IKRecorderSession* ASession)
      : FEditor(AEditor), FSession(ASession), FPlace(AEditor->geometry().topLeft()) {}
  // At the end of the session's command, once the recording is in its project: a close asked for
  // meanwhile is carried out.
  ~TKSessionEnd() {
    if (!FDone) End();
    if (FEditor->CloseAfterSession) {
      FEditor->CloseAfterSession = false;
      QTimer::singleShot(0, FEditor, [editor = FEditor] { editor->close(); });
    }
  }
  void End() {
    FDone = true;
    if (QWindow* w = FEditor->windowHandle(); w && !FEditor->isMaximized() && !FEditor->isFullScreen())
      w->setPosition(FPlace);
    FEditor->show();
    FEditor->raise();
    FEditor->activateWindow();
    FSession->SetWorking(false);
  }

private:
  TEditor* FEditor;
  IKRecorderSession* FSession;
  QPoint FPlace;
  bool FDone = false;
};

// The busy note while the recording becomes objects; it goes away with its info line cleared.
class TKBusy {
public:
  TKBusy() {
    if (KWaiting) KWaiting->Execute();
  }
  ~TKBusy() { Close(); }
  void Info(const QString& AText) {
    if (KWaiting) KWaiting->UpdateInfo(AText);
  }
  void Close() {
    if (!KWaiting || FClosed) return;
    FClosed = true;
    KWaiting->UpdateInfo(QString());
    KWaiting->close();
  }

private:
  bool FClosed = false;
};

// The property frames of each recorded kind are made before the objects arrive.
void EnsureRecordedFrames(TKBusy& ABusy, bool AScreen, bool ACamera, bool AMic, bool ASound) {
  IKPropertyPages* pages = PropertyPages();
  auto ensure = [&](const QString& AText, TKObjectType AKind) {
    ABusy.Info(AText);
    if (pages) pages->EnsurePropertyFrames(AKind);
  };
  if (AScreen) ensure(QStringLiteral("Creating the object inspector [screen recording]..."), otScreenRecorder);
  if (ACamera) ensure(QStringLiteral("Creating the object inspector [video]..."), otVideo);
  if (AMic || ASound) ensure(QStringLiteral("Creating the object inspector [audio]..."), otAudio);
}

}  // namespace

QString TEditor::FileNameComponent(const QString& AName) { return BareFileName(AName); }

QString TEditor::ProposedRecordingName(const QDateTime& ATime) {
  return QStringLiteral("Recording ") + RecordingStamp(ATime);
}

void TEditor::actNewSRExecute() {
  Stop();
  const int slot = FreeSlot();
  if (slot == 0) return;
  IKRecorderSession* recorder = RecorderSession();
  if (!recorder || recorder->Working()) return;
  recorder->SetWorking(true);
  TKSessionEnd sessionEnd(this, recorder);
  Marker(QStringLiteral("NewSR_Start"));
  hide();
  Marker(QStringLiteral("NewSR_StartConfigurator"));
  if (Settings.ShowSRConfigurator) recorder->ExecuteRecorderSettings(true);

  Marker(QStringLiteral("NewSR_Prepare"));
  auto project = std::make_unique<TKProject>();
  project->SetProjectSize(1280, 720);
  project->SetProjectOriginalSize(1280, 720);
  project->SetObjectName(GetNewProjectName());
  project->CreatedFromRecorder = true;

  Marker(QStringLiteral("NewSR_Execute"));
  recorder->SetDirTempProject(project->TempFolder);
  recorder->SetActiveProject(project.get());
  recorder->SetProjectInd(slot);
  bool screen = false, camera = false, mic = false, sound = false;
  const bool recorded = recorder->Execute(false, screen, camera, mic, sound, QString());
  recorder->SetActiveProject(nullptr);

  Marker(QStringLiteral("NewSR_Res_") + Flag(recorded));
  sessionEnd.End();
  Marker(QStringLiteral("NewSR_End") + Flag(recorded));

  if (recorded) {
    const QString sources = Sources(screen, camera, mic, sound);
    Marker(QStringLiteral("Add Screen Recorder_") + sources);
    panelIntro->hide();
    int width = 0, height = 0;
    TKObject* selected = nullptr;
    bool added = false;
    {
      TKBusy busy;
      EnsureRecordedFrames(busy, screen, camera, mic, sound);
      busy.Info(QStringLiteral("Loading the recording..."));
      added = project->AddScreenRecorder(screen, camera, mic, sound, width, height, selected);
    }
    Marker(QStringLiteral("Add Screen Recorder End_") + Flag(added) + QLatin1Char('_') + sources);
    if (added) {
      if (width > 0 && height > 0) {
        project->SetProjectSize(width, height);
        project->SetProjectOriginalSize(width, height);
        project->InterfaceOptions.DesignScale = ComputeDesignScale(width, height);
        project->ShrinkTimeEnd();
      }
      PutIntoSlot(slot, std::move(project));
      RepaintScene();
      RepaintTimeline();
    } else {
      project.reset();
      ShowStartPage();
    }
  }
  // the working folder of a project that got nothing goes with it
  project.reset();
  recorder->ClearScreenshots();
}

void TEditor::actaddScreenRecordingExecute() {
  IKRecorderSession* recorder = RecorderSession();
  if (!ActiveProject || !recorder || recorder->Working()) return;
  Stop();
  TKProject* project = ActiveProject;
  recorder->SetWorking(true);
  TKSessionEnd sessionEnd(this, recorder);
  hide();
  Marker(QStringLiteral("AddSR_StartConfigurator"));
  if (Settings.ShowSRConfigurator) recorder->ExecuteRecorderSettings(true);

  recorder->SetDirTempProject(project->TempFolder);
  recorder->SetActiveProject(project);
  bool screen = false, camera = false, mic = false, sound = false;
  const bool recorded = recorder->Execute(false, screen, camera, mic, sound, QString());
  recorder->SetActiveProject(nullptr);
  show();
  raise();
  activateWindow();

  if (recorded) {
    try {
      TKBusy busy;
      busy.Info(QStringLiteral("Creating the object inspector..."));
      EnsureRecordedFrames(busy, screen, camera, mic, sound);
      busy.Info(QStringLiteral("Loading the recording..."));
      int width = 0, height = 0;
      TKObject* selected = nullptr;
      const bool added = project->AddScreenRecorder(screen, camera, mic, sound, width, height, selected);
      busy.Close();
      if (added) SetSelectedObject(selected, true);
    } catch (...) {
      // the project stays as the adding left it
    }
    UpdateMAXTimelineHScrollbar();
    RepaintScene();
    RepaintTimeline();
  } else {
    // Screenshots are offered only after a session that ended without a recording.
    const TKScreenShotsArray shots = recorder->screenshotslist();
    if (!shots.isEmpty() && KMessageBox &&
        KMessageBox->Execute(QStringLiteral("Do you want to import the screenshots?"), MB_YESNO, MB_ICONQUESTION) ==
            mrYes) {
      {
        TKBusy busy;
        busy.Info(QStringLiteral("Importing the screenshots..."));
        project->ImportScreenshots(shots);
      }
      UpdateMAXTimelineHScrollbar();
      RepaintScene();
      RepaintTimeline();
    }
  }
  sessionEnd.End();
  recorder->ClearScreenshots();
}

void TEditor::actNewVideoExecute() {
  Stop();
  IKRecorderSession* recorder = RecorderSession();
  if (!recorder || recorder->Working()) return;
  recorder->SetWorking(true);
  TKSessionEnd sessionEnd(this, recorder);
  Marker(QStringLiteral("NewVR_Start"));
  hide();

  // An unchanged proposal passes no name, so that the file is named when the recording starts.
  QString name;
  if (Settings.ShowVRConfigurator) {
    const QString proposal = ProposedRecordingName(QDateTime::currentDateTime());
    if (recorder->ExecuteVideoRecorderSettings(true, proposal)) {
      const QString typed = recorder->edFilename().trimmed();
      if (!typed.isEmpty()) {
        // the typed name may only name a file in the recordings folder
        const QString base = FileNameComponent(WithoutExtension(typed)).trimmed();
        if (base != proposal) name = base;
      }
    }
  }

  Marker(QStringLiteral("NewVR_Execute"));
  QString folder = GetRecordingsFolder(Settings);
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  recorder->SetDirTempProject(folder);
  bool screen = false, camera = false, mic = false, sound = false;
  const bool recorded = recorder->Execute(true, screen, camera, mic, sound, name);

  Marker(QStringLiteral("NewVR_Res_") + Flag(recorded));
  sessionEnd.End();
  Marker(QStringLiteral("NewVR_End") + Flag(recorded));

  if (recorded) {
    QString file = recorder->filename_recording();
    if (!screen && !camera)
      file += QStringLiteral(".m4a");
    else
      file += Settings.VideoFormat == 6 ? QStringLiteral(".gif") : QStringLiteral(".mp4");
    ShowRecordingOnStartPage(folder, file);
    if (IKExporter* exporter = Exporter()) {
      ShowClientInActiveEffect();
      exporter->ShowSummary(JoinPath(folder, file), recorder->FilesBeside());
      HideClientInActiveEffect();
    }
  }
  recorder->ClearScreenshots();
}

void TEditor::ShowRecordingOnStartPage(const QString& AFolder, const QString& AFileName) {
  // The recordings page shows, its list rooted at the folder, with the file selected and its click
  // handled (the page change first: it shows the page's own folder).
  panelIntro->btnRecordings->click();
  SetListRecordingsFolder(AFolder);
  TKMediaList* list = panelIntro->ListRecordings;
  if (!list || !list->Model()) return;
  const QModelIndex found = list->Model()->index(JoinPath(AFolder, AFileName));
  if (!found.isValid()) return;
  list->setCurrentIndex(found);
  list->scrollTo(found);
  Q_EMIT list->clicked(found);
}

void TEditor::actAddMicRecordExecute() {
  if (!ActiveProject) return;
  Stop();
  FStartRecordPlayHead = GetPlayHead();
  StartMic();
  Play();
}
