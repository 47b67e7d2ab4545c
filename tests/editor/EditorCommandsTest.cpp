// The command table: every command's gate in the states that matter, commands that do nothing
// when run against their gate, the step marker, exceptions that reach the application, the Insert
// commands, the clipboard, delete and the undo history. Screenshots of the Edit menu and the
// timeline's menu land in the test's output folder.

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QTimer>
#include <set>

#include "EditorFixture.h"
#include "TimelineFixture.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "model/UKObject.h"
#include "platform/Registry.h"
#include "properties/UKPropPlacement.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKWidgets.h"

namespace {

class TScriptedSpokenText final : public IKSpokenTextDialog {
public:
  bool ExecuteNew(const QString& AWaveFile) override {
    Files << AWaveFile;
    if (!Create) return false;
    // a short silent wave, as the speech engine would write it
    QByteArray pcm(8000, '\0');
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    out.writeRawData(pcm.constData(), int(pcm.size()));
    QFile f(AWaveFile);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
  }
  void SetTextData(TKObject* AObject) override { Given << AObject; }
  bool Create = true;
  QStringList Files;
  QList<TKObject*> Given;
};

class TEditorCommandsTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    AppClipboard.Clear();
    SetRecorderPanel(&Recorder);
    editor->SendStatus = [this](const QString& AStatus) { Reports << AStatus; };
    // known bounds, so that every zoom command has room both ways; set at once, without a glide
    editor->panelPlayer->EdZoom->Animate = false;
    editor->panelPlayer->EdZoom->SetMinValue(10);
    editor->panelPlayer->EdZoom->SetMaxValue(400);
    // a preview that runs until it is stopped: its clock stands still and its calls do nothing
    editor->Player =
        std::make_unique<TTimelinePlayer>([](int) {}, [](int) {}, std::make_unique<TTestClock>(Time));
  }
  // The zooms at a value (a project that becomes active brings its own).
  void Zoom(double ACanvas, int ATimeline) {
    editor->panelPlayer->EdZoom->SetValue(ACanvas);
    editor->panelTimeline->edZoomTimeline->SetValue(ATimeline);
  }
  void StartPreview() {
    editor->Player->Play(0, 60000, 0, false, 30);
    ASSERT_TRUE(editor->PlayerRunning());
  }
  std::shared_ptr<TTestTime> Time = std::make_shared<TTestTime>();
  void TearDown() override {
    editor->Stop();
    AppClipboard.Clear();
    SetSpokenTextDialog(nullptr);
    TEditorTest::TearDown();
  }
  // A shape from AStart to AEnd ms on its own track.
  TKObject* Shape(TKProject* AProject, int AStart, int AEnd) {
    TKObject* o = AProject->AddShape();
    o->SetTimeStartField(AStart);
    o->SetTimeEnd(AEnd);
    o->SetTrack(AProject->GetNextTrack(AStart, AEnd));
    AProject->UpdateTimeEnd();
    return o;
  }
  void Trigger(const char* AName) {
    editor->UpdateActions();
    QAction* a = Action(AName);
    ASSERT_TRUE(a->isEnabled()) << AName;
    a->trigger();
  }
  QList<TKObject*> ObjectsOf(const TKProject* AProject) const {
    QList<TKObject*> list;
    for (const auto& o : AProject->Objects) list << o.get();
    return list;
  }

  TScriptedRecorderPanel Recorder;
  QStringList Reports;
};

// The actions that no update rule gates (the help pages wait for a site, the recording commands
// for a recorder session).
const std::set<QString> AlwaysOn = {"actExit",         "actRecent",        "actPreferences",   "actLiveChat",
                                    "actAbout",        "actPlayItem",      "actEditItem",      "actDeleteItem",
                                    "actClickProject", "actClickProject2", "actClickProject3", "actClickProject4",
                                    "actClickProject5"};

std::set<QString> Names(std::initializer_list<std::set<QString>> AGroups) {
  std::set<QString> all = AlwaysOn;
  for (const auto& g : AGroups) all.insert(g.begin(), g.end());
  return all;
}

const std::set<QString> NewGroup = {"actNewProject", "actOpenProject"};
const std::set<QString> SaveGroup = {"actSaveProject", "actSaveAs", "actClose", "actCloseAll"};
const std::set<QString> CopyGroup = {"actCopy", "actCut", "actDelete"};
const std::set<QString> MoveGroup = {"actMove", "actMoveLeft", "actMoveRight", "actMoveUp", "actMoveDown"};
const std::set<QString> AlignGroup = {"actAlign",    "actAlignLeft",   "actAlignCenter", "actAlignRight",
                                      "actAlignTop", "actAlignMiddle", "actAlignBotttom"};
const std::set<QString> InsertGroup = {
    "actAddImage",     "actAddVideo",       "actAddAudio",         "actAddShape",       "actAddText",
    "actAddSketch",    "actaddKeystroke",   "actaddBlur",          "actAddZoomArea",    "actaddTransition",
    "actAddMicRecord", "actAddVideoAction", "actAddClosedCaption", "actImportCaptions", "actExportCaptions"};
// What a project alone allows, whatever is selected (the playhead inside the project).
const std::set<QString> ProjectGroup = {"actTrim",          "actSelectionStart",    "actSelectionEnd",
                                        "actGoToFirstFrame", "actGoToPreviousFrame", "actGoToNextFrame",
                                        "actGoToLastFrame",  "actPlay",              "actMuteSound",
                                        "actGroupedProperties", "actFloatingInspector"};
// ... and what it allows while no recorder session runs.
const std::set<QString> ProjectIdleGroup = {"actExport", "actExportFrame", "actCanvasZoomIn", "actCanvasZoomout",
                                            "actCanvasZoom100", "actTimelineZoomIn", "actTimelineZoomOut"};
// One shape selected in the middle of its 5 s, nothing in an animation.
const std::set<QString> ShapeGroup = {"actUndo",     "actCopyProperties",   "actAddAnimation",
                                      "actSplitAll", "actTrimFrontProject", "actTrimEndProject"};
const std::set<QString> ShapeIdleGroup = {"actSelectAll", "actTiming", "ActSplit", "actTrimFront", "actTrimEnd"};
// The selected shape is the lower of two on the scene.
const std::set<QString> RaiseGroup = {"actArrange", "actBringToFront", "actBringForward"};

TEST_F(TEditorCommandsTest, EveryCommandFollowsItsGateAndDoesNothingAgainstIt) {
  TKProject* p = nullptr;
  TKObject* o = nullptr;
  auto selectOne = [&] {
    editor->SetPlayHead(2500);
    editor->SetSelectedObject(o, true);
  };
  struct TState {
    const char* Name;
    std::function<void()> Set;
    std::set<QString> Allowed;
    bool Muted = false;
  };
  const std::vector<TState> states = {
      {"no project", [] {}, Names({NewGroup})},
      {"one object",
       [&] {
         p = NewProject();
         Zoom(50, 4);
         o = Shape(p, 0, 5000);
         selectOne();
       },
       Names({NewGroup, SaveGroup, CopyGroup, MoveGroup, AlignGroup, InsertGroup, ProjectGroup, ProjectIdleGroup,
              ShapeGroup, ShapeIdleGroup})},
      {"a locked placement",
       [&] {
         o->GetPropertyAs<TKPropPlacement>(ptPlacement, true)->SetLocked(true);
         editor->panelPlayer->btnMuteSound->setChecked(true);
       },
       Names({NewGroup, SaveGroup, CopyGroup, InsertGroup, ProjectGroup, ProjectIdleGroup, ShapeGroup,
              ShapeIdleGroup}),
       true},
      {"a multi-selection",
       [&] {
         o->GetPropertyAs<TKPropPlacement>(ptPlacement, true)->SetLocked(false);
         editor->panelPlayer->btnMuteSound->setChecked(false);
         Shape(p, 1000, 4000);
         p->SelectAll();
       },
       Names({NewGroup, SaveGroup, CopyGroup, MoveGroup, AlignGroup, InsertGroup, ProjectGroup, ProjectIdleGroup,
              {"actUndo", "actSelectAll", "actAlignToSelection", "actSplitAll", "actTrimFrontProject",
               "actTrimEndProject"}})},
      {"a range",
       [&] {
         p->UnSelectAll();
         selectOne();
         editor->Timeline->SelectionStart = 1500;
         editor->Timeline->SelectionEnd = 3000;
         p->StartPlay = 1500;
         p->StopPlay = 3000;
         // the zooms at their upper ends
         Zoom(400, 10);
       },
       Names({NewGroup, SaveGroup, CopyGroup, MoveGroup, AlignGroup, InsertGroup, ProjectGroup, ShapeGroup,
              ShapeIdleGroup,
              {"actExport", "actExportFrame", "actExportSelection", "actCanvasZoomout", "actCanvasZoom100",
               "actTimelineZoomOut", "actSelectionDeselect", "actDeleteSelection", "actRippleDeleteSelection",
               "actPlaySelection", "actReplay"},
              RaiseGroup})},
      {"playing", [&] { StartPreview(); },
       Names({NewGroup, SaveGroup, CopyGroup, MoveGroup, AlignGroup, InsertGroup, ProjectGroup, ShapeGroup,
              ShapeIdleGroup,
              {"actExport", "actExportFrame", "actExportSelection", "actCanvasZoomout", "actCanvasZoom100",
               "actTimelineZoomOut", "actSelectionDeselect", "actDeleteSelection", "actRippleDeleteSelection",
               },
              RaiseGroup})},
      {"recorder working",
       [&] {
         editor->Stop();
         editor->Timeline->SelectionStart = editor->Timeline->SelectionEnd = -1;
         p->StartPlay = p->StopPlay = 0;
         Recorder.IsWorking = true;
       },
       Names({AlignGroup, InsertGroup, ProjectGroup, ShapeGroup, RaiseGroup})},
      {"five projects",
       [&] {
         Recorder.IsWorking = false;
         for (int i = 0; i < 4; ++i) NewProject();
         p = editor->ActiveProject;
         o = Shape(p, 0, 5000);
         selectOne();
         Zoom(50, 4);
       },
       Names({SaveGroup, CopyGroup, MoveGroup, AlignGroup, InsertGroup, ProjectGroup, ProjectIdleGroup, ShapeGroup,
              ShapeIdleGroup})},
  };
  const TKActionList& list = editor->ActionManager;
  for (const TState& s : states) {
    SCOPED_TRACE(s.Name);
    s.Set();
    editor->UpdateActions();
    QStringList wrong;
    for (QAction* a : list.Actions()) {
      const bool expected = s.Allowed.count(a->objectName()) > 0;
      if (list.Allowed(a) != expected) wrong << a->objectName() + (expected ? " off" : " on");
      // enabled exactly when allowed and there is something to run (a hidden action, a free
      // project slot, is never enabled)
      if (a->isVisible() && a->isEnabled() != (list.Allowed(a) && list.HasExecute(a) && (!a->menu() || a->isEnabled())))
        wrong << a->objectName() + " enabled without its gate";
    }
    EXPECT_EQ(wrong.join(", ").toStdString(), "");
    EXPECT_EQ(Action("actMuteSound")->isChecked(), s.Muted);

    // Edit and Insert commands run against their gate (a shortcut ahead of the idle update) do
    // nothing: no object added or removed, nothing asked, the clipboard and the history untouched.
    for (QAction* a : list.Actions()) {
      const QString category = a->property("Category").toString();
      if (a->isEnabled() || !list.HasExecute(a) || a->menu()) continue;
      if (category != "Edit" && category != "Insert") continue;
      SCOPED_TRACE(a->objectName().toStdString());
      std::vector<QList<TKObject*>> before;
      std::vector<int> history;
      for (const auto& project : editor->Projects)
        if (project) {
          before.push_back(ObjectsOf(project.get()));
          history.push_back(project->m_Undo_Position);
        }
      const QList<TKObject*> clip = AppClipboard.Objects;
      const size_t asked = ScriptedBoxes().Shown.size();
      const size_t answers = Dialogs.Answers.size();
      a->setEnabled(true);
      a->trigger();
      size_t k = 0;
      for (const auto& project : editor->Projects)
        if (project) {
          EXPECT_EQ(ObjectsOf(project.get()), before[k]);
          EXPECT_EQ(project->m_Undo_Position, history[k]);
          ++k;
        }
      EXPECT_EQ(AppClipboard.Objects, clip);
      EXPECT_EQ(ScriptedBoxes().Shown.size(), asked);
      EXPECT_EQ(Dialogs.Answers.size(), answers);
    }
  }
}

TEST_F(TEditorCommandsTest, TheMarkerIsTheCaptionAndARepeatedExceptionIsReportedOnce) {
  TKProject* p = NewProject();
  Shape(p, 0, 5000);
  // the caption as the action holds it, with the active project
  QAction* freeze = Action("actSplitAndFreeze");
  editor->ApplicationEventsActionExecute(freeze);
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("Split && Freeze"));
  EXPECT_TRUE(Settings.LastStepProjectOpen);

  const QString autosaved = p->TempFolder + QStringLiteral("project.xml");
  QFile::remove(autosaved);
  // a command that throws: reported with the project's last operations, then an autosave
  QAction failing(QStringLiteral("Split && Freeze"));
  editor->ActionManager.Bind(&failing, [] { throw std::runtime_error("index out of range"); });
  failing.trigger();
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_EQ(Reports[0], QStringLiteral("index out of range:") + p->History_GetLastOperations());
  EXPECT_TRUE(QFile::exists(autosaved));
  // the same message again: neither a report nor an autosave
  QFile::remove(autosaved);
  failing.trigger();
  EXPECT_EQ(Reports.size(), 1);
  EXPECT_FALSE(QFile::exists(autosaved));

  // an exception out of a timer's handler reaches the same report, and the event loop goes on
  QEventLoop loop;
  editor->SendStatus = [&](const QString& AStatus) {
    Reports << AStatus;
    loop.quit();
  };
  QTimer guard;  // only a failure guard
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(60000);
  QTimer::singleShot(0, editor.get(), [] { throw std::runtime_error("timer failed"); });
  loop.exec();
  ASSERT_EQ(Reports.size(), 2);
  EXPECT_TRUE(Reports[1].startsWith(QStringLiteral("timer failed:")));
  EXPECT_TRUE(QFile::exists(autosaved));

  // and out of a paint handler
  class TThrowingWidget final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override { throw std::runtime_error("paint failed"); }
  } widget;
  widget.resize(20, 20);
  widget.grab();
  ASSERT_EQ(Reports.size(), 3);
  EXPECT_TRUE(Reports[2].startsWith(QStringLiteral("paint failed:")));
  EXPECT_EQ(editor->LastError, QStringLiteral("paint failed"));
}

TEST_F(TEditorCommandsTest, TheRecorderKeepsItsWindowsInFrontWhenTheProgramLosesTheFocus) {
  class TRecorder final : public IKRecorderPanel {
  public:
    bool Working() const override { return IsWorking; }
    void PostClose() override {}
    void KeepWindowsTopMost() override { ++Raised; }
    bool IsWorking = false;
    int Raised = 0;
  } recorder;
  SetRecorderPanel(&recorder);
  editor->ApplicationEventsDeactivate();
  EXPECT_EQ(recorder.Raised, 0);
  recorder.IsWorking = true;
  editor->ApplicationEventsDeactivate();
  EXPECT_EQ(recorder.Raised, 1);
}

TEST_F(TEditorCommandsTest, TextToSpeechWaitsForItsDialog) {
  TScriptedSpokenText speech;
  NewProject();
  for (const bool installed : {false, true, false}) {
    SCOPED_TRACE(installed);
    SetSpokenTextDialog(installed ? &speech : nullptr);
    editor->UpdateActions();
    EXPECT_EQ(Action("actAddTTS")->isEnabled(), installed);
    EXPECT_EQ(editor->panelObjects->btnTTS->isEnabled(), installed);
  }
}

TEST_F(TEditorCommandsTest, HelpPagesAreOfferedAndOpenOnlyWithAConfiguredSite) {
  TRegistry reg(HKEY_CURRENT_USER);
  RecordingOpener().URLs.clear();
  auto showHelp = [this] {
    Q_EMIT editor->Menus[7]->aboutToShow();
    return std::pair{Action("actOnlineHelp")->isEnabled(), Action("acthowto")->isEnabled()};
  };
  // no site set: off, and nothing opens when run all the same
  EXPECT_EQ(showHelp(), std::pair(false, false));
  editor->actOnlineHelpExecute();
  EXPECT_TRUE(RecordingOpener().URLs.isEmpty());
  // a site that is no web address counts as none
  ASSERT_TRUE(reg.OpenKey(SettingsKey, true));
  reg.WriteString(QStringLiteral("WebSite"), QStringLiteral("file:///etc/"));
  EXPECT_EQ(showHelp(), std::pair(false, false));
  // set while the program runs: on once the Help menu opens
  reg.WriteString(QStringLiteral("WebSite"), QStringLiteral("https://orlendra.example/"));
  EXPECT_EQ(showHelp(), std::pair(true, true));
  Trigger("actOnlineHelp");
  Trigger("acthowto");
  EXPECT_EQ(RecordingOpener().URLs, QStringList({QStringLiteral("https://orlendra.example/help/index.html"),
                                                 QStringLiteral("https://orlendra.example/how-to/")}));
}

// A GIF of AFrames 1 × 1 frames.
QByteArray Gif(int AFrames) {
  QByteArray g("GIF89a");
  g += QByteArray("\x01\x00\x01\x00\x80\x00\x00", 7);   // 1 × 1, a global table of two colours
  g += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
  for (int i = 0; i < AFrames; ++i) {
    g += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);  // 100 ms a frame
    g += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    g += QByteArray("\x02\x02\x44\x01\x00", 5);
  }
  return g + ';';
}

QByteArray Le(uint32_t AValue, int ABytes) {
  QByteArray b;
  for (int i = 0; i < ABytes; ++i) b += char((AValue >> (8 * i)) & 0xff);
  return b;
}

QByteArray Chunk(const char* AName, const QByteArray& AData) {
  QByteArray c = QByteArray(AName) + Le(uint32_t(AData.size()), 4) + AData;
  return AData.size() % 2 ? c + '\0' : c;
}

// An animated WebP of AFrames frames of 8 × 8.
QByteArray AnimatedWebp(int AFrames) {
  QImage frame(8, 8, QImage::Format_RGB32);
  QByteArray frames;
  for (int i = 0; i < AFrames; ++i) {
    frame.fill(i % 2 ? Qt::red : Qt::blue);
    QByteArray still;
    QBuffer buffer(&still);
    buffer.open(QIODevice::WriteOnly);
    if (!frame.save(&buffer, "webp", 90)) return {};
    frames += Chunk("ANMF", Le(0, 3) + Le(0, 3) + Le(7, 3) + Le(7, 3) + Le(100, 3) + QByteArray(1, '\0') + still.mid(12));
  }
  const QByteArray body = QByteArray("WEBP") + Chunk("VP8X", QByteArray(1, '\x02') + Le(0, 3) + Le(7, 3) + Le(7, 3)) +
                          Chunk("ANIM", Le(0, 4) + Le(0, 2)) + frames;
  return QByteArray("RIFF") + Le(uint32_t(body.size()), 4) + body;
}

TEST_F(TEditorCommandsTest, EveryInsertCommandAddsItsObjectAtThePlayheadAndSelectsIt) {
  TScriptedSpokenText speech;
  SetSpokenTextDialog(&speech);
  TKProject* p = NewProject();
  Shape(p, 0, 20000);
  const std::pair<const char*, TKObjectType> kinds[] = {
      {"actAddShape", otShape},       {"actAddText", otText},
      {"actAddSketch", otSketch},     {"actaddKeystroke", otKeystroke},
      {"actaddBlur", otBlur},         {"actAddZoomArea", otZoomArea},
      {"actaddTransition", otTransition}, {"actAddVideoAction", otVideoAction},
      {"actAddClosedCaption", otCaption}, {"actAddTTS", otAudioTTS}};
  for (const auto& [name, kind] : kinds) {
    SCOPED_TRACE(name);
    // a multi-selection before: the new object alone is selected after
    p->SelectAll();
    editor->SetPlayHead(3000);
    const size_t n = p->Objects.size();
    Trigger(name);
    ASSERT_EQ(p->Objects.size(), n + 1);
    TKObject* added = p->Objects.back().get();
    EXPECT_EQ(added->ObjectType(), kind);
    EXPECT_EQ(added->TimeStart(), 3000);
    EXPECT_EQ(p->SelectedObject, added);
    EXPECT_FALSE(p->HasMultiSelect());
  }
  EXPECT_EQ(speech.Files, QStringList{p->TempFolder + "tts.wav"});
  ASSERT_EQ(speech.Given.size(), 1);
  EXPECT_EQ(speech.Given[0], p->Objects.back().get());
  // captions switch the project's closed captioning on
  EXPECT_TRUE(p->GetProperty(ptClosedCaptioning, true)->GetChecked());

  // the dialogs cancelled: nothing added
  const size_t n = p->Objects.size();
  speech.Create = false;
  Trigger("actAddTTS");
  Trigger("actAddImage");  // the file dialog answers nothing
  EXPECT_EQ(p->Objects.size(), n);

  // images: a still one is an image, an animated GIF or WebP a video
  ASSERT_TRUE(WriteBytes(Home->File("one.gif"), Gif(1)));
  ASSERT_TRUE(WriteBytes(Home->File("three.gif"), Gif(3)));
  ASSERT_TRUE(WriteBytes(Home->File("three.webp"), AnimatedWebp(3)));
  const std::pair<const char*, TKObjectType> images[] = {
      {"one.gif", otImage}, {"three.gif", otVideo}, {"three.webp", otVideo}};
  for (const auto& [file, kind] : images) {
    SCOPED_TRACE(file);
    const size_t before = p->Objects.size();
    Dialogs.Answers = {Home->File(QLatin1String(file))};
    Trigger("actAddImage");
    ASSERT_EQ(p->Objects.size(), before + 1);
    EXPECT_EQ(p->Objects.back()->ObjectType(), kind);
    EXPECT_EQ(p->SelectedObject, p->Objects.back().get());
  }
}

TEST_F(TEditorCommandsTest, CopiesKeepTheirOffsetsAndACutMovesTheObjects) {
  TKProject* a = NewProject();
  TKObject* first = Shape(a, 2000, 4000);
  TKObject* second = Shape(a, 5000, 7000);
  // both under the playhead's selection: multi-select them by hand
  first->SetMultiSelect(true);
  second->SetMultiSelect(true);
  editor->SetSelectedObject(nullptr, false);
  ASSERT_TRUE(a->HasMultiSelect());
  Trigger("actCopy");
  EXPECT_EQ(AppClipboard.StartTime, 2000);
  editor->SetPlayHead(10000);
  StartPreview();
  Trigger("actPaste");
  EXPECT_FALSE(editor->PlayerRunning());  // Paste stops the preview
  ASSERT_EQ(a->Objects.size(), 4u);
  EXPECT_EQ(a->Objects[2]->TimeStart(), 10000);
  EXPECT_EQ(a->Objects[3]->TimeStart(), 13000);
  EXPECT_EQ(a->SelectedObject, a->Objects[2].get());

  // Cut then Paste in the same project moves
  a->UnSelectAll();
  editor->SetSelectedObject(first, true);
  Trigger("actCut");
  EXPECT_EQ(a->Objects.size(), 4u);  // a cut object stays until it is pasted
  editor->SetPlayHead(20000);
  Trigger("actPaste");
  ASSERT_EQ(a->Objects.size(), 4u);
  EXPECT_FALSE(a->IsLiveObject(first));
  EXPECT_EQ(a->Objects.back()->TimeStart(), 20000);
}

TEST_F(TEditorCommandsTest, ACutFromOneProjectPastedIntoAnotherTakesItsMediaAlong) {
  TKProject* a = NewProject();
  QImage picture(16, 8, QImage::Format_RGB32);
  picture.fill(Qt::green);
  const QString file = Home->File("green.png");
  ASSERT_TRUE(picture.save(file));
  int w = 0, h = 0;
  TKObject* image = a->AddImage(file, w, h);
  ASSERT_NE(image, nullptr);
  editor->SetSelectedObject(image, true);
  Trigger("actCut");
  TKProject* b = NewProject();
  ASSERT_EQ(editor->ActiveProject, b);
  Trigger("actPaste");
  ASSERT_EQ(b->Objects.size(), 1u);
  EXPECT_TRUE(a->Objects.empty());
  const QString media = b->Objects[0]->MediaName();
  EXPECT_FALSE(media.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(b->TempFolder + media)) << media.toStdString();

  // a clipboard whose project was closed since: nothing to paste, nothing touched
  Trigger("actCopy");
  editor->UpdateActions();
  ASSERT_TRUE(Action("actPaste")->isEnabled());
  b->SetModified(false);
  editor->CloseActiveProject();
  ASSERT_EQ(editor->ActiveProject, a);
  editor->UpdateActions();
  EXPECT_FALSE(Action("actPaste")->isEnabled());
  EXPECT_TRUE(AppClipboard.Objects.isEmpty());
  const size_t n = editor->ActiveProject->Objects.size();
  editor->actPasteExecute();
  EXPECT_EQ(editor->ActiveProject->Objects.size(), n);
}

TEST_F(TEditorCommandsTest, DeleteAsksByNameStopsThePreviewAndUndoBringsTheObjectBack) {
  TKProject* p = NewProject();
  TKObject* o = Shape(p, 0, 5000);
  o->SetObjectName(QStringLiteral("Intro & Outro"));
  Settings.ConfirmDelete = true;
  editor->SetSelectedObject(o, true);
  p->MouseOverObject = o;
  StartPreview();
  // declined: nothing changes, the preview plays on
  Answer(mrNo);
  Trigger("actDelete");
  EXPECT_EQ(LastText(), QStringLiteral("Are you sure you want to Delete this object (Intro & Outro)?"));
  EXPECT_TRUE(p->IsLiveObject(o));
  EXPECT_TRUE(editor->PlayerRunning());
  // with the confirmation switched off: nothing asked, the preview stops before the object goes
  Settings.ConfirmDelete = false;
  const size_t asked = ScriptedBoxes().Shown.size();
  Trigger("actDelete");
  EXPECT_EQ(ScriptedBoxes().Shown.size(), asked);
  EXPECT_TRUE(p->Objects.empty());
  EXPECT_FALSE(editor->PlayerRunning());
  EXPECT_EQ(p->MouseOverObject, nullptr);
  EXPECT_EQ(p->SelectedObject, p);

  Trigger("actUndo");
  ASSERT_EQ(p->Objects.size(), 1u);
  EXPECT_EQ(p->Objects[0]->ObjectName(), QStringLiteral("Intro & Outro"));
  Trigger("actRedo");
  EXPECT_TRUE(p->Objects.empty());

  // several: one question, one undo group
  Settings.ConfirmDelete = true;
  Shape(p, 0, 5000)->SetMultiSelect(true);
  Shape(p, 0, 5000)->SetMultiSelect(true);
  editor->SetSelectedObject(nullptr, false);
  Answer(mrYes);
  Trigger("actDelete");
  EXPECT_EQ(LastText(), QStringLiteral("Are you sure you want to Delete the selected objects?"));
  EXPECT_TRUE(p->Objects.empty());
  Trigger("actUndo");
  EXPECT_EQ(p->Objects.size(), 2u);
}

TEST_F(TEditorCommandsTest, UndoAndRedoRebuildThePanelForTheSameSelectedObject) {
  TKProject* p = NewProject();
  // at the baseline there is nothing to undo
  editor->UpdateActions();
  EXPECT_FALSE(Action("actUndo")->isEnabled());
  editor->actUndoExecute();
  TKObject* o = Shape(p, 0, 5000);
  editor->SetSelectedObject(o, true);
  auto* placement = o->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
  placement->SetLocked(true);
  p->History_AddModify(o, undoPlacement, undoIncrement);
  for (const char* step : {"actUndo", "actRedo"}) {
    SCOPED_TRACE(step);
    TKObject* selected = p->SelectedObject;
    ASSERT_NE(selected, p);
    selected->LastIndexShowProperties = 7;
    const int shown = Pages.Shown;
    Trigger(step);
    ASSERT_TRUE(p->IsLiveObject(p->SelectedObject));
    EXPECT_EQ(p->SelectedObject->LastIndexShowProperties, -1);
    EXPECT_GT(Pages.Shown, shown);
  }
}

TEST_F(TEditorCommandsTest, SelectAllTakesWhatIsUnderThePlayhead) {
  TKProject* p = NewProject();
  Shape(p, 0, 2000);
  Shape(p, 1000, 3000);
  Shape(p, 4000, 6000);
  editor->SetPlayHead(5000);
  // only the third is there: it alone is selected
  Trigger("actSelectAll");
  EXPECT_EQ(p->SelectedObject, p->Objects[2].get());
  editor->SetPlayHead(1500);
  StartPreview();
  Trigger("actSelectAll");
  EXPECT_FALSE(editor->PlayerRunning());
  EXPECT_EQ(p->SelectedObject, p);
  EXPECT_TRUE(p->Objects[0]->MultiSelect() && p->Objects[1]->MultiSelect() && !p->Objects[2]->MultiSelect());
  // nothing under the playhead: nothing to select
  editor->SetPlayHead(3500);
  editor->UpdateActions();
  EXPECT_FALSE(Action("actSelectAll")->isEnabled());
}

TEST_F(TEditorCommandsTest, TheEditMenuAndTheTimelineMenuShowTheirStates) {
  editor->show();
  TKProject* p = NewProject();
  TKObject* o = Shape(p, 0, 5000);
  editor->SetPlayHead(2500);
  editor->SetSelectedObject(o, true);
  Trigger("actCopy");
  editor->Timeline->SelectionStart = 1000;
  editor->Timeline->SelectionEnd = 3000;
  QDir().mkpath(TestOutputFolder());
  for (const auto& [menu, name] : {std::pair{editor->Menus[1], "edit-menu"}, std::pair{editor->pmPlayHead, "pmPlayHead"}}) {
    SCOPED_TRACE(name);
    menu->popup(editor->mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(menu->isVisible());
    const QImage shot = menu->grab().toImage();
    EXPECT_GT(shot.height(), 200);
    shot.save(TestOutputFolder() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    menu->hide();
  }
  // Paste is on, Redo is off
  EXPECT_TRUE(Action("actPaste")->isEnabled());
  EXPECT_FALSE(Action("actRedo")->isEnabled());
}

}  // namespace
