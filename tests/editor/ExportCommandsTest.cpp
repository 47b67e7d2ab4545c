// The export commands: the export engine on a small project inside the progress form behind a
// scripted export dialog, and Export Frame through a scripted picture dialog.
#include <QImageReader>
#include <stdexcept>

#include "EditorFixture.h"
#include "editor/UKProgress.h"
#include "editor/UKScene.h"
#include "editor/UKTimeline.h"
#include "export/UKEditorExporter.h"
#include "export/UKEncoderTest.h"
#include "export/UKExportEngine.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKSettings.h"
#include "media/UMFApi.h"
#include "media/UMFencoder.h"
#include "platform/DiskSpace.h"
#include "platform/SafeFile.h"
#include "platform/media/MediaHardware.h"
#include "tests/platform/media/MediaFixtures.h"

namespace {

// The real engine behind a dialog that answers as scripted (and, like the real one, stores the
// range it was offered in the project's export options).
class TScriptedExporter final : public TKEditorExporter {
public:
  // Records what was offered and notes the dimming while the dialog would be open. The range goes
  // into the active project's options because the engine takes it from there. The result is what
  // the user would have answered: false means cancelled and nothing is exported.
  bool Execute(bool ASelection, int AStart, int AEnd) override {
    Calls.push_back({ASelection, AStart, AEnd});
    DimmedDuring << (Window && Window->ClientInActive());
    if (Window && Window->ActiveProject) {
      TKProjectExportOptions& o = Window->ActiveProject->ExportOptions;
      o.Selection = ASelection;
      o.SelTimeStart = AStart;
      o.SelTimeEnd = AEnd;
    }
    return Go;
  }
  // When told to fail, it first empties the global error text, so that the exception arrives with
  // no text from an earlier export. Otherwise the real engine runs.
  void ExportProject(TKProject* AProject) override {
    if (Throw) {
      ::ExportErrorText.clear();
      throw std::runtime_error("engine gave up");
    }
    TKEditorExporter::ExportProject(AProject);
  }
  // The defaulted comparison lets the tests check a whole list of calls at once.
  struct TCall {
    bool Selection;
    int Start, End;
    friend bool operator==(const TCall&, const TCall&) = default;
  };
  std::vector<TCall> Calls;
  QList<bool> DimmedDuring;
  bool Go = true;
  bool Throw = false;
  // Not owned. The fixture sets it once the editor exists, and both uses test it for null.
  TEditor* Window = nullptr;
};

// An encoder that takes the frames and then refuses one.
class TRefusingEncoder final : public TMFEncoder {
public:
  HRESULT StartEncode() override { return S_OK; }
  // Starting succeeds and the first frame fails, so the error arises in the middle of the export
  // and not while it is being set up.
  HRESULT AddVideoFrame(const uint8_t*) override { return E_FAIL; }
  HRESULT AddAudioSamples(const uint8_t*, int) override { return S_OK; }
  HRESULT StopEncode() override { return S_OK; }
};

// The picture save dialog: answers in order (an empty name cancels) and may switch the filter.
class TPictureDialogs final : public IKFileDialogs {
public:
  // These three are not scripted and answer like a cancelled dialog. Export Frame goes through the
  // indexed version below, which also carries the filter.
  QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString GetExistingDirectory(QWidget*, const QString&) override { return {}; }
  // Notes what the caller proposed before it answers, so a cancelled dialog leaves a record too.
  // With no answer waiting it cancels. The filter is passed by reference, and an index of 0 in the
  // script leaves it as the caller set it.
  QString GetSaveFileNameIndexed(QWidget*, const QString& AProposed, const QString& AFilters,
                                 int& AFilterIndex) override {
    Proposed << AProposed;
    Filters = AFilters;
    IndexShown << AFilterIndex;
    if (Answers.empty()) return {};
    const auto [name, index] = Answers.front();
    Answers.pop_front();
    if (index) AFilterIndex = index;
    return name;
  }
  std::deque<std::pair<QString, int>> Answers;  // the name and the filter chosen (0: as shown)
  QStringList Proposed;
  QString Filters;
  QList<int> IndexShown;
};

// Adds the export machinery to the editor fixture: the scripted dialog, a progress form, and
// recorders for the summary and for status reports. Dialog and Progress are also reached through
// global pointers, so TearDown must take those back.
class ExportCommandsTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    static QString code;
    // SetUp runs before each test, but a static local is initialized once in the process, so the
    // effects are registered a single time. The result is kept and every later test asserts it
    // again. Media Foundation below is loaded in the same way.
    static const bool effects = RegisterCustomEffects(code);
    ASSERT_TRUE(effects) << code.toStdString();
    static const bool media = [] {
      LoadMediaFoundation();
      return MFAvailable;
    }();
    ASSERT_TRUE(media);
    // An empty device list hides the machine's own hardware encoders, so the results do not depend
    // on where the tests run.
    MediaSetHardwareDevicesForTests({});
    ResetEncoderTestForTests();
    ExportHooks() = TKExportHooks{};
    // The hook notes the destination instead of showing the summary. It holds this, so TearDown
    // replaces the hooks before the fixture goes away.
    ExportHooks().ShowSummary = [this](const QString& ADestination) { Summaries << ADestination; };
    Progress = std::make_unique<TkProgressForm>();
    kProgressForm = Progress.get();
    Dialog.Window = editor.get();
    SetExporter(&Dialog);
    editor->SendStatus = [this](const QString& AStatus) { Reports << AStatus; };
    editor->show();
    ASSERT_TRUE(QDir().mkpath(Out()));
  }
  void TearDown() override {
    // The globals are cleared before the objects behind them go: first the exporter, then the
    // form's pointer, then the form. The base fixture comes last, in the reverse of the order in
    // SetUp.
    SetExporter(nullptr);
    kProgressForm = nullptr;
    Progress.reset();
    ExportHooks() = TKExportHooks{};
    MediaResetHardwareDevicesForTests();
    ResetEncoderTestForTests();
    TEditorTest::TearDown();
  }
  QString Out() const { return Home->File("out"); }
  // A small open project that exports to Out()/clip.mp4.
  TKProject* SmallProject() {
    TKProject* p = NewProject();
    if (!p) return nullptr;
    // A tiny picture and one second of time keep the real encoding short. The software format fits
    // the empty list of hardware devices.
    p->SetProjectSize(64, 36);
    p->SetTimeEnd(1000);
    p->AddShape();
    p->ExportOptions.Format = efMP4H264Software;
    p->ExportOptions.FileName = "clip.mp4";
    p->ExportOptions.FilePath = Out() + "/";
    return p;
  }

  TScriptedExporter Dialog;
  std::unique_ptr<TkProgressForm> Progress;
  QStringList Summaries, Reports;
};

const QString ExportError =
    "There was an error while exporting video!\rPlease save your project and restart the application.";

}  // namespace

TEST_F(ExportCommandsTest, ExportProjectRunsTheEngineInTheProgressForm) {
  TKProject* p = SmallProject();
  ASSERT_NE(p, nullptr);
  // Removed so that the file found later must have been written by the export command.
  QFile::remove(p->TempFolder + "project.xml");
  editor->ActionManager.UpdateActions();
  ASSERT_TRUE(Action("actExport")->isEnabled());
  Action("actExport")->trigger();

  EXPECT_EQ(Dialog.Calls, (std::vector<TScriptedExporter::TCall>{{false, 0, 0}}));
  EXPECT_EQ(Dialog.DimmedDuring, QList<bool>{true});
  EXPECT_FALSE(editor->ClientInActive());
  EXPECT_TRUE(QFileInfo::exists(p->TempFolder + "project.xml")) << "autosaved before the dialog";
  EXPECT_EQ(Summaries, QStringList{Out() + "/clip.mp4"});
  EXPECT_TRUE(QFileInfo(Out() + "/clip.mp4").size() > 0);
  EXPECT_EQ(Settings.LastStep.Get(), "PF_Exporting..._End");
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  EXPECT_TRUE(Reports.isEmpty());

  // a dialog the user cancelled exports nothing
  QFile::remove(Out() + "/clip.mp4");
  // The clip of the first run is deleted before this one, or its absence would prove nothing. The
  // last step stays at the dialog's own entry, which shows that the progress form was not reached.
  Dialog.Go = false;
  Action("actExport")->trigger();
  EXPECT_FALSE(QFileInfo::exists(Out() + "/clip.mp4"));
  EXPECT_EQ(Settings.LastStep.Get(), "Export Form");
}

TEST_F(ExportCommandsTest, AFailedExportIsReportedAndTheErrorFlagCleared) {
  // The user sees the same single warning in each case. What differs is the status report, which
  // is sent when the engine left an error text; the two cases that throw have emptied it.
  struct Case {
    const char* name;
    bool refuse, engineThrows, progressForm;
    bool reported;
  };
  const Case cases[] = {
      {"the encoder refuses a frame", true, false, true, true},
      {"the engine throws before it reports", false, true, true, false},
      {"the engine throws outside the progress form", false, true, false, false},
  };
  ASSERT_NE(SmallProject(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBoxes().Clear();
    Reports.clear();
    Summaries.clear();
    // The hook captures the loop variable by reference, so it is set anew in each round. It hands
    // out the refusing encoder or a real software one.
    ExportHooks().CreateEncoder = [&](int) -> std::unique_ptr<TMFEncoder> {
      if (c.refuse) return std::make_unique<TRefusingEncoder>();
      return CreateExportEncoder(efMP4H264Software);
    };
    Dialog.Throw = c.engineThrows;
    // A null form makes the command run the engine directly, so an exception there must be caught
    // without the form's help.
    kProgressForm = c.progressForm ? Progress.get() : nullptr;

    editor->actExportProjectExecute(Action("actExport"));

    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Text, ExportError);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Icon, miWarning);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Buttons, mbOK);
    EXPECT_TRUE(Summaries.isEmpty());
    // The flag belongs to a form that is used for each export; if it stayed set, the next one
    // would start out as failed.
    EXPECT_FALSE(Progress->Error);
    EXPECT_FALSE(editor->ClientInActive());
    if (c.reported) {
      ASSERT_EQ(Reports.size(), 1);
      EXPECT_EQ(Reports[0], ::ExportErrorText);
      EXPECT_FALSE(Reports[0].isEmpty());
    } else {
      EXPECT_TRUE(Reports.isEmpty());
    }
  }
}

// A disk that holds nothing more, as far as the program can tell.
class TFullDisk final : public IDiskSpace {
public:
  TVolumeSpace VolumeOf(const QString& AFolder) const override { return {true, "full", AFolder, 0}; }
};

TEST_F(ExportCommandsTest, AFullDiskTheUserGivesUpOnIsToldOnceWithWhereItIs) {
  TKProject* p = SmallProject();
  ASSERT_NE(p, nullptr);
  // the copy's writes fail after 1000 bytes, as on a full disk
  TFullDisk full;
  SetDiskSpace(&full);
  // The fault is tied to this one path, so the clip is still encoded in full in the project's
  // temporary folder and the copy to the destination is what fails.
  SetSafeFileFaultForTests(Out() + "/clip.mp4", 1000);
  ScriptedBoxes().Clear();
  ScriptedBoxes().Answers = {{mrCancel, false}};
  editor->actExportProjectExecute(Action("actExport"));
  // Both globals are taken back before the first assertion. A failed ASSERT leaves the test at
  // once, and the disk object is on the stack.
  SetSafeFileFaultForTests(QString(), 0);
  SetDiskSpace(nullptr);

  // the question to try again, then one message; no restart frees a disk
  ASSERT_EQ(ScriptedBoxes().Shown.size(), 2u);
  EXPECT_EQ(ScriptedBoxes().Shown[0].Buttons, mbRetryCancel);
  // Rounds up to whole KB: 2048 bytes give 2 and 2049 give 3. The size comes from the finished
  // clip in the temporary folder, which is still there after the failed copy.
  const int64_t kb = (QFileInfo(p->TempFolder + "clip.mp4").size() + 1023) / 1024;
  EXPECT_EQ(ScriptedBoxes().Shown[1].Text.toStdString(),
            QStringLiteral("clip.mp4 was not saved: the disk that holds %1 is full.\rFree up %2 KB there, or export "
                           "to another folder.")
                .arg(Out())
                .arg(kb)
                .toStdString());
  EXPECT_TRUE(Reports.isEmpty());
  EXPECT_TRUE(Summaries.isEmpty());
  EXPECT_TRUE(RecordingOpener().Folders.isEmpty());
  EXPECT_FALSE(Progress->Error);
  EXPECT_FALSE(QFileInfo::exists(Out() + "/clip.mp4"));
}

TEST_F(ExportCommandsTest, TheMarkedRangeIsOfferedFromTheEarlierToTheLaterTime) {
  ASSERT_NE(SmallProject(), nullptr);
  // Each dialog is cancelled, so the table checks the offered range without the cost of an export.
  Dialog.Go = false;
  struct Case {
    int start, end;
    bool sender;
    TScriptedExporter::TCall offered;
  };
  // Marks set from right to left are swapped. A mark of -1 means not set, and one missing mark is
  // enough to offer no range. The last row goes through the command with a sender, which ignores
  // the marks.
  const Case cases[] = {
      {700, 200, false, {true, 200, 700}}, {200, 700, false, {true, 200, 700}}, {-1, -1, false, {false, 0, 0}},
      {-1, 400, false, {false, 0, 0}},     {200, 700, true, {false, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << (c.sender ? " with a sender" : ""));
    Dialog.Calls.clear();
    editor->Timeline->SelectionStart = c.start;
    editor->Timeline->SelectionEnd = c.end;
    if (c.sender)
      editor->actExportProjectExecute(Action("actExport"));
    else
      editor->actExportSelectionExecute();
    EXPECT_EQ(Dialog.Calls, std::vector<TScriptedExporter::TCall>{c.offered});
  }
  // and the engine exports that range: 200 to 700 ms at 30 frames a second
  Dialog.Go = true;
  int frames = 0;
  ExportHooks().CreateEncoder = [&](int) -> std::unique_ptr<TMFEncoder> {
    // counts the frames and leaves a file for the copy to the destination
    class TCounting final : public TMFEncoder {
    public:
      explicit TCounting(int& AFrames) : FFrames(AFrames) {}
      // The base class still gets its parameters. The file name is kept here as well, because
      // StopEncode needs it to write the result.
      void SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio, int AAudioFramePS,
                     int AAudioBytesPS, const QString& AFileName) override {
        TMFEncoder::SetParams(AWidth, AHeight, AVideoFramePS, AQuality, AAudio, AAudioFramePS, AAudioBytesPS,
                              AFileName);
        FName = AFileName;
      }
      HRESULT StartEncode() override { return S_OK; }
      HRESULT AddVideoFrame(const uint8_t*) override {
        ++FFrames;
        return S_OK;
      }
      HRESULT AddAudioSamples(const uint8_t*, int) override { return S_OK; }
      // The name arrives without its extension, so .mp4 is added. If no file were left here, the
      // copy to the destination would have nothing to take.
      HRESULT StopEncode() override { return WriteBytes(FName + ".mp4", "encoded") ? S_OK : E_FAIL; }

    private:
      int& FFrames;
      QString FName;
    };
    return std::make_unique<TCounting>(frames);
  };
  editor->Timeline->SelectionStart = 700;
  editor->Timeline->SelectionEnd = 200;
  editor->actExportSelectionExecute();
  // 500 ms at 30 frames a second are 15 frames; the whole second of the project would give 30. The
  // marks were set in reverse, so the swap holds through to the engine as well.
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(Summaries, QStringList{Out() + "/clip.mp4"});
}

TEST_F(ExportCommandsTest, ExportFrameProposesTheNameAndTimeAndKeepsTheFilter) {
  TPictureDialogs dialogs;
  SetFileDialogs(&dialogs);
  TKProject* p = NewProject();
  ASSERT_NE(p, nullptr);
  p->SetProjectSize(64, 36);
  // The project has to be longer than the latest play head position used below, 3725333 ms.
  p->SetTimeEnd(4000000);
  const QString images = Home->File("Pictures");
  ASSERT_TRUE(QDir().mkpath(images));
  Settings.ImagesFolders[1].Set(images);

  struct Proposal {
    QString name;
    int head;
    QString proposed;
  };
  // The time is minutes, seconds and frames, with the hours in front when there are any. 65333 ms
  // is 1 minute, 5 seconds and 333 ms, which is frame 10 at 30 a second; 3725333 ms adds one hour
  // and one minute. Slashes in the name become dashes, so it cannot lead into another folder.
  const Proposal proposals[] = {{"Name", 65333, "Name 01-05-10"},
                                {"Name", 3725333, "Name 1-02-05-10"},
                                {"../up/Name", 0, "..-up-Name 00-00-00"}};
  for (const Proposal& c : proposals) {
    SCOPED_TRACE(c.proposed.toStdString());
    p->SetObjectName(c.name);
    editor->SetPlayHead(c.head);
    editor->actExportFrameExecute();  // cancelled
    ASSERT_FALSE(dialogs.Proposed.isEmpty());
    EXPECT_EQ(QFileInfo(dialogs.Proposed.last()).fileName(), c.proposed);
    EXPECT_EQ(QFileInfo(dialogs.Proposed.last()).absolutePath(), images);
  }
  EXPECT_EQ(dialogs.Filters,
            "Bitmap (.bmp) (*.bmp);;Portable Network Graphics (.png) (*.png);;GIF Image (.gif) (*.gif);;"
            "JPEG Image (.jpg) (*.jpg);;TIFF Image (.tif) (*.tif);;High Efficiency Image File (.heif) (*.heif)");

  // each save in turn: the name typed, the filter chosen, the file written and its format
  const QString shots = Home->File("Shots");
  ASSERT_TRUE(QDir().mkpath(shots));
  struct Save {
    QString typed;
    int filter;
    int shown;
    QString written;
    QByteArray format;
  };
  // The filter shown starts at 2, and a choice is kept for the next save. An extension that fits
  // the filter stays as typed; otherwise the filter's own is added, so pic.png under JPEG becomes
  // pic.png.jpg. The cancelled row picks 1, yet the next dialog still shows 4: a choice counts
  // only when a file is saved.
  const Save saves[] = {
      {"shot.PNG", 0, 2, "shot.PNG", "png"},        {"frame", 4, 2, "frame.jpg", "jpeg"},
      {"", 1, 4, "", ""},                            {"pic.png", 0, 4, "pic.png.jpg", "jpeg"},
      {"Ünïcode", 1, 4, "Ünïcode.bmp", "bmp"},
  };
  // The cancelled dialogs above have left entries as well; from here the list belongs to the
  // saves.
  dialogs.IndexShown.clear();
  for (const Save& s : saves) {
    SCOPED_TRACE(s.typed.toStdString());
    dialogs.Answers.push_back({s.typed.isEmpty() ? QString() : shots + "/" + s.typed, s.filter});
    editor->actExportFrameExecute();
    EXPECT_EQ(dialogs.IndexShown.last(), s.shown);
    if (s.written.isEmpty()) continue;
    // The format is read from the file's content, so a picture with the right extension but the
    // wrong encoding is found.
    EXPECT_EQ(QImageReader::imageFormat(shots + "/" + s.written), s.format);
    EXPECT_EQ(Settings.ImagesFolders[1].Get(), shots);
  }
  // Five rows with one cancelled leave four files; a stray file under an unadjusted name would
  // raise the count.
  EXPECT_EQ(QDir(shots).entryList(QDir::Files).size(), 4);
  // The dialogs object is local to this test, so the fixture's own dialogs are put back before it
  // goes out of scope.
  SetFileDialogs(&Dialogs);
}

TEST_F(ExportCommandsTest, TheCanvasShowsTheSameAfterAnExportAndTheProjectKnowsItIsExporting) {
  TKProject* p = SmallProject();
  ASSERT_NE(p, nullptr);
  // a clip of half a second in a project of a second: the export ends where the clip is gone
  const QString clip = Home->File("clip.mp4");
  // 15 frames at 30 a second last half a second, so the second half of the project has no clip on
  // the canvas.
  ASSERT_TRUE(fixtures::MakeVideo(clip, 64, 36, "30", 15, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  int w = 0, h = 0;
  ASSERT_NE(p->AddVideo(clip, w, h), nullptr);
  p->SetTimeEnd(1000);
  // 200 ms lies inside the clip, so the picture taken here contains a video frame. After the
  // export the same frame has to be found again, although the export has moved past the clip's
  // end.
  editor->SetPlayHead(200);
  const QImage before = editor->Scene->RenderToImage();
  QList<bool> exporting;
  // The encoder is created while the export runs, which makes this hook the place to read the
  // flag. The list has one entry, so one encoder was made.
  ExportHooks().CreateEncoder = [&](int AFormat) {
    exporting << p->Exporting;
    return CreateExportEncoder(AFormat);
  };
  Action("actExport")->trigger();
  ASSERT_EQ(Summaries.size(), 1);
  EXPECT_EQ(exporting, QList<bool>{true});
  EXPECT_FALSE(p->Exporting);
  EXPECT_EQ(editor->GetPlayHead(), 200);
  EXPECT_EQ(p->TimePosition(), 200);
  // Both pictures are compared pixel by pixel, so a video frame or an object left at the export's
  // last position would show.
  EXPECT_EQ(editor->Scene->RenderToImage(), before);
}
