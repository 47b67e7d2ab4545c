// The program as its entry composes it: once the main window shows, every service, hook and form
// that the layers reach through their interfaces is installed. The services a later part of the
// program brings are not there yet and their commands are disabled; once such a service is built
// it must be installed here too.

#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <type_traits>

#include "ProgramRun.h"
#include "editor/UEditor.h"
#include "editor/UKColorPicker.h"
#include "editor/UKCopyProperties.h"
#include "editor/UKEditorServices.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKPasteProperties.h"
#include "editor/UKPreferences.h"
#include "editor/UKProgress.h"
#include "editor/UKTiming.h"
#include "editor/UKWaiting.h"
#include "export/UKExport.h"
#include "export/UKExportEngine.h"
#include "export/UKExportSummary.h"
#include "model/UKEditModels.h"
#include "model/UKEditorHooks.h"
#include "model/UKPaintModels.h"
#include "model/UKProgressSink.h"
#include "model/UKProject.h"
#include "model/UKProjectCaptions.h"
#include "recorder/UKRecorder.h"
#include "recording/UKRecordingSteps.h"
#include "speech/UKCloud.h"
#include "speech/UKSpokenTextDialog.h"


namespace {

struct THook {
  const char* Name;
  std::function<bool()> Set;
};

// Everything the layers reach through an interface or a hook, once the program runs.
std::vector<THook> ProgramHooks() {
  const TKExportHooks& x = ExportHooks();
  return {
      // services
      {"PropertyPages", [] { return PropertyPages() != nullptr; }},
      {"Exporter", [] { return Exporter() != nullptr; }},
      {"DeviceLists", [] { return DeviceLists() != nullptr; }},
      {"ProgressSink", [] { return ProgressSink() != nullptr; }},
      // the recorder panel runs the recording sessions; its recorders' stop markers and reports go
      // with the main window's active project
      {"RecorderSession", [] { return RecorderSession() == KRecorder && KRecorder; }},
      {"RecorderPanel", [] { return RecorderPanel() == KRecorder && KRecorder; }},
      {"RecordingSteps", [] { return RecordingStepsInstalled(); }},
      {"SpokenTextDialog", [] { return dynamic_cast<TKSpokenTextDialog*>(SpokenTextDialog()) != nullptr; }},
      {"PaintModels", [] { return PaintModels() != nullptr; }},
      {"EditModels", [] { return EditModels() != nullptr; }},
      // what the objects ask of the editor
      {"EditorView.PlayerRunning", [] { return bool(EditorView.PlayerRunning); }},
      {"EditorView.CursorClicks", [] { return bool(EditorView.CursorClicks); }},
      {"EditorView.OpenPictureDialog", [] { return bool(EditorView.OpenPictureDialog); }},
      {"EditorView.EnsurePropertyFrames", [] { return bool(EditorView.EnsurePropertyFrames); }},
      // what the projects ask of the main window
      {"EditorHooks.SetSelectedObject", [] { return bool(EditorHooks.SetSelectedObject); }},
      {"EditorHooks.SetPlayHead", [] { return bool(EditorHooks.SetPlayHead); }},
      {"EditorHooks.TimeEndChanged", [] { return bool(EditorHooks.TimeEndChanged); }},
      {"EditorHooks.TimelineSelection", [] { return bool(EditorHooks.TimelineSelection); }},
      {"EditorHooks.AddSceneHelperLine", [] { return bool(EditorHooks.AddSceneHelperLine); }},
      {"EditorHooks.AddTimelineHelperLine", [] { return bool(EditorHooks.AddTimelineHelperLine); }},
      {"CaptionHooks.StopPlayback", [] { return bool(CaptionHooks.StopPlayback); }},
      {"CaptionHooks.Repaint", [] { return bool(CaptionHooks.Repaint); }},
      {"CaptionHooks.ShowExportSummary", [] { return bool(CaptionHooks.ShowExportSummary); }},
      // the export engine's steps
      {"ExportHooks.MakeFastStartMp4", [&x] { return bool(x.MakeFastStartMp4); }},
      {"ExportHooks.WriteHtml5Page", [&x] { return bool(x.WriteHtml5Page); }},
      {"ExportHooks.ShowSummary", [&x] { return bool(x.ShowSummary); }},
      {"ExportHooks.CreateEncoder", [&x] { return bool(x.CreateEncoder); }},
      // where the main window's reports go
      {"Editor.SendStatus", [] { return bool(Editor->SendStatus); }},
      {"KMessageBox.ReportStatus", [] { return KMessageBox && bool(KMessageBox->ReportStatus); }},
      // the forms of the start
      {"kProgressForm", [] { return kProgressForm != nullptr; }},
      {"KMessageBox", [] { return KMessageBox != nullptr; }},
      {"KWaiting", [] { return KWaiting != nullptr; }},
      {"KRecorder", [] { return KRecorder != nullptr; }},
      {"kexport", [] { return kexport != nullptr; }},
      {"KExportSummary", [] { return KExportSummary != nullptr; }},
      {"KColorPicker", [] { return KColorPicker != nullptr; }},
      {"KCloud", [] { return KCloud != nullptr; }},
      {"newblankproject", [] { return newblankproject != nullptr; }},
      {"preferences", [] { return preferences != nullptr; }},
      {"KTiming", [] { return KTiming != nullptr; }},
      {"KCopyProperties", [] { return KCopyProperties != nullptr; }},
      {"KPasteProperties", [] { return KPasteProperties != nullptr; }},
  };
}

// A service a later part of the program brings, and the commands that wait for it.
struct TPending {
  const char* Name;
  bool Built;
  std::function<bool()> Installed;
  QStringList Commands;
};

std::vector<TPending> PendingServices() {
  // none today: every service of the editor has its part built and installed
  return {};
}

}  // namespace

class CompositionTest : public TTempHomeTest {};

TEST_F(CompositionTest, TheRunningProgramHasEveryHookInstalledAndWaitsForTheServicesNotBuiltYet) {
  bool ran = false;
  const int code = RunProgramWith([&] {
    ran = true;
    for (const THook& h : ProgramHooks()) EXPECT_TRUE(h.Set()) << h.Name << " is not installed";

    // a project open, so that only the missing services can keep a command off
    TKDialogAnswers answers;
    answers.Next<Tnewblankproject>([](Tnewblankproject* D) { D->btnCreate->click(); });
    Editor->actNewProjectExecute();
    EXPECT_TRUE(answers.AllAnswered());
    ASSERT_NE(Editor->ActiveProject, nullptr);
    Editor->UpdateActions();
    for (const TPending& s : PendingServices()) {
      SCOPED_TRACE(s.Name);
      if (s.Built) {
        EXPECT_TRUE(s.Installed()) << "built but not installed by the composition";
        continue;
      }
      EXPECT_FALSE(s.Installed()) << "nothing is built that could be installed";
      for (const QString& name : s.Commands) {
        QAction* a = Editor->ActionManager.Find(name);
        ASSERT_NE(a, nullptr) << name.toStdString();
        EXPECT_FALSE(a->isEnabled()) << name.toStdString() << " looks usable without its service";
      }
    }
    // the recording commands have their session, the spoken text its dialog
    for (const char* name : {"actNewSR", "actNewVideo", "actaddScreenRecording", "actAddTTS"}) {
      QAction* a = Editor->ActionManager.Find(QLatin1String(name));
      ASSERT_NE(a, nullptr) << name;
      EXPECT_TRUE(a->isEnabled()) << name;
    }
  });
  EXPECT_TRUE(ran) << "the main window never showed";
  EXPECT_EQ(code, 0);
  // what the run installed went with it
  EXPECT_EQ(PropertyPages(), nullptr);
  EXPECT_EQ(SpokenTextDialog(), nullptr);
  EXPECT_EQ(Editor, nullptr);
  EXPECT_EQ(kexport, nullptr);
  EXPECT_EQ(RecorderSession(), nullptr);
  EXPECT_EQ(RecorderPanel(), nullptr);
  EXPECT_FALSE(RecordingStepsInstalled());
  EXPECT_FALSE(bool(EditorView.OpenPictureDialog));
  EXPECT_FALSE(bool(CaptionHooks.Repaint));
}

// The device report of the running program lists the sound endpoints, the cameras and the screens.
TEST_F(CompositionTest, TheDeviceReportListsWhatTheMachineHas) {
  const QString report = Home->File(QStringLiteral("devices.txt"));
  SetNonNativeFileDialogs(true);
  RunProgramWith([&] {
    TKDialogAnswers answers;
    answers.Next<QFileDialog>([&](QFileDialog* D) {
      auto* edit = D->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), QStringLiteral("ORQ_Devices.txt"));
      edit->setText(report);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(Editor, &key);
    EXPECT_TRUE(answers.AllAnswered());
  });
  SetNonNativeFileDialogs(false);
  const QStringList lines = QString::fromLocal8Bit(ReadBytes(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
  // the system's version, then the devices; the sound server of the tests has a sink and a source
  const auto at = [&](const QString& AStart) {
    return std::find_if(lines.begin(), lines.end(), [&](const QString& L) { return L.startsWith(AStart); }) -
           lines.begin();
  };
  const qsizetype recording = at(QStringLiteral("Recording devices: ")), playback = at(QStringLiteral("Playback devices: ")),
                  screens = at(QStringLiteral("Screens: "));
  EXPECT_LT(0, recording);
  EXPECT_LT(recording, playback);
  EXPECT_LT(playback, screens);
  ASSERT_LT(screens, lines.size());
  const int n = lines[screens].mid(9).toInt();
  EXPECT_GE(n, 1);
  EXPECT_EQ(lines.size() - screens - 1, n);
}
