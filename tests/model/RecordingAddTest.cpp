// Objects of a finished recording, recovery of recordings and failing media, with media kinds that
// adopt their files the way the real ones do (moved to a name of their own).

#include <QFile>
#include <QFileInfo>

#include "ProjectFileFixture.h"
#include "model/UKCameraLoader.h"
#include "model/UKProgressSink.h"
#include "platform/SafeFile.h"

namespace {

// Checks what a project does with the files of a recording: which object takes each sound, on
// which track it lands and what undo takes back. SetUp installs an object factory and a camera
// loader that build TFakeMedia objects, which move their file to a name of their own instead of
// decoding it. The tests write small files into a project's temp folder, call the project's add,
// open or save methods, and then compare objects, file contents and history. The save test at the
// end uses a progress sink that can cancel the work.
class TFakeMedia : public TKObject {
public:
  // The type number and object id make the name predictable, so the expected lists can say "Kind5
  // 1" for a screen clip. Names such as "Camera 1" or "Voice 1" show that the project has renamed
  // the object afterwards.
  TFakeMedia(TKProject* AProject, TKObjectType AType) : TKObject(AProject, AType) {
    SetObjectName(QString("Kind%1 %2").arg(int(AType)).arg(ObjectId()));
  }
  bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString& AAudioFileName) override {
    const QString folder = Project()->TempFolder;
    QString source = AFileName;
    // An empty name stands for the screen recording, where the .qvf file wins over the .mp4.
    if (source.isEmpty())
      source = QFileInfo::exists(folder + "screen.qvf") ? folder + "screen.qvf" : folder + "screen.mp4";
    // Failing here, before any file is moved or name is set, leaves the temp folder as it was.
    if (!QFileInfo::exists(source)) return false;
    const QString own = QString("M%1_%2").arg(int(ObjectType())).arg(ObjectId()) + "_" + QFileInfo(source).fileName();
    // The file is moved, so its recorded name is gone afterwards. Object 1 of type 5 turns
    // "screen.qvf" into "M5_1_screen.qvf".
    QFile::rename(source, folder + own);
    SetMediaName(own);
    if (!AAudioFileName.isEmpty() && QFileInfo::exists(AAudioFileName)) {
      SetAudioName(own + ".audio");
      QFile::rename(AAudioFileName, folder + AudioName());
    }
    // The sizes differ so that a test can tell which clip set the width and height.
    AWidth = ObjectType() == otScreenRecorder ? 1920 : 640;
    AHeight = ObjectType() == otScreenRecorder ? 1080 : 480;
    // The clip runs 3000 ms from its start, so the start must be in place before loading.
    SetTimeEnd(TimeStart() + 3000);
    return true;
  }
};

// Every type gets the same fake, so even AddShape yields a TFakeMedia here, named "Kind2 1".
std::unique_ptr<TKObject> FakeFactory(TKProject* AProject, TKObjectType AType) {
  return std::make_unique<TFakeMedia>(AProject, AType);
}

// The camera takes the same path as other media, only with a fixed source file; the two unnamed
// numbers play no part.
bool FakeCamera(TKObject* AObject, int& AWidth, int& AHeight, int, int, const QString& AAudioFileName) {
  return AObject->LoadMedia(AObject->Project()->TempFolder + "camera.mp4", AWidth, AHeight, AAudioFileName);
}

class RecordingAddTest : public TProjectFileTest {
protected:
  void SetUp() override {
    TProjectFileTest::SetUp();
    SetObjectFactory(FakeFactory);
    SetCameraLoader(FakeCamera);
  }
  void TearDown() override {
    // The fake factory is not tied to one project, so the object kinds are registered again to
    // keep it from reaching tests that run later.
    RegisterObjectKinds();
    TProjectFileTest::TearDown();
  }
  // Each file contains its own name, so after a rename its bytes still tell which recorded file it
  // was.
  static void Recorded(const TKProject& AProject, const QStringList& AFiles) {
    for (const QString& f : AFiles) ASSERT_TRUE(WriteBytes(AProject.TempFolder + f, f.toUtf8()));
  }
  static QStringList Names(const TKProject& AProject) {
    QStringList names;
    for (const auto& o : AProject.Objects) names << o->ObjectName();
    return names;
  }
};

TEST_F(RecordingAddTest, EachRecordedSoundEndsUpInOneObject) {
  struct Case {
    bool screen, camera, mic, sound;
    QStringList names;
    QString screenAudio, cameraAudio;
  };
  // The camera takes the microphone when both are there. The screen takes the system sound or,
  // without one, a microphone that no camera took. What is left gets an object of its own: "Voice"
  // for the microphone, "Sound" for the system sound.
  const std::vector<Case> cases = {
      {true, false, true, true, {"Kind5 1", "Voice 1"}, "sound.m4a", ""},
      {false, true, true, true, {"Camera 1", "Sound 1"}, "", "mic.m4a"},
      {true, false, true, false, {"Kind5 1"}, "mic.m4a", ""},
      {true, true, true, false, {"Kind5 1", "Camera 1"}, "", "mic.m4a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen << c.camera << c.mic << c.sound);
    // A new project for each case starts the numbering again, so each expected name ends in 1.
    TKProject project;
    QStringList files;
    if (c.screen)
      files << "screen.qvf"
            << "screen.qcf";
    if (c.camera) files << "camera.mp4";
    if (c.mic) files << "mic.m4a";
    if (c.sound) files << "sound.m4a";
    Recorded(project, files);
    int w = 0, h = 0;
    TKObject* sel = nullptr;
    ASSERT_TRUE(project.AddScreenRecorder(c.screen, c.camera, c.mic, c.sound, w, h, sel));
    EXPECT_EQ(Names(project), c.names);
    EXPECT_EQ(sel, project.Objects[0].get());
    // The screen decides the size when there is one; otherwise the camera's 640 counts.
    EXPECT_EQ(w, c.screen ? 1920 : 640);
    for (const auto& o : project.Objects) {
      if (o->ObjectType() == otScreenRecorder) {
        EXPECT_EQ(ReadBytes(project.TempFolder + o->AudioName()), c.screenAudio.toUtf8());
      }
      if (o->ObjectName().startsWith("Camera")) {
        EXPECT_EQ(ReadBytes(project.TempFolder + o->AudioName()), c.cameraAudio.toUtf8());
      }
    }
    // One undo takes the whole recording back.
    project.History_Undo();
    EXPECT_TRUE(project.Objects.empty());
  }
}

TEST_F(RecordingAddTest, FailedMediaLeavesProjectAndHistoryAsTheyWere) {
  TKProject project;
  project.History_Init();
  project.SetModified(false);  // as after opening
  // Counted after History_Init, so any record left behind by a failed add would show.
  const size_t records = project.m_Undo_List.size();
  EXPECT_EQ(project.AddAudio(Home->File("missing.m4a")), nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(project.AddImage(Home->File("missing.png"), w, h), nullptr);
  EXPECT_TRUE(project.Objects.empty());
  EXPECT_EQ(project.m_Undo_List.size(), records);
  EXPECT_FALSE(project.Modified());

  ASSERT_TRUE(WriteBytes(Home->File("pic.png"), "P"));
  TKObject* image = project.AddImage(Home->File("pic.png"), w, h);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_TRUE(project.History_CanUndo());
  Recorded(project, {"mic.m4a"});
  EXPECT_NE(project.AddAudioMic(), nullptr);
  EXPECT_EQ(project.AddAudioTTS(), nullptr);  // no "tts.wav"
}

// A new object's track is chosen for the default span; a recording is longer and would lie over the
// objects of that track further on. Its screen and camera clips move to free tracks; its sound
// objects keep theirs.
TEST_F(RecordingAddTest, ARecordingAddedToABusyTrackMovesItsClipsToFreeTracks) {
  Settings.DefaultObjectDuration = 1;  // the recorded clips (3 s) outgrow it
  TKProject project;
  project.History_Init();
  TKObject* busy = project.AddShape();
  busy->SetTimeStartField(2000);
  busy->SetTimeEnd(6000);
  busy->SetTrack(0);
  Recorded(project, {"screen.qvf", "screen.qcf", "camera.mp4", "mic.m4a", "sound.m4a"});
  int w = 0, h = 0;
  TKObject* sel = nullptr;
  ASSERT_TRUE(project.AddScreenRecorder(true, true, true, true, w, h, sel));
  // Four streams give only two new objects, because the camera took the microphone and the screen
  // took the system sound.
  ASSERT_EQ(Names(project), QStringList({"Kind2 1", "Kind5 1", "Camera 1"}));
  // Spans that merely touch do not overlap: 0 to 3000 against 3000 to 6000 gives 3000 < 3000,
  // which is false. Against 2000 to 6000 it gives 2000 < 3000, a hit.
  auto overlapping = [&](const TKObject* AObject) {
    QStringList over;
    for (const auto& o : project.Objects)
      if (o.get() != AObject && o->Track() == AObject->Track() &&
          std::max(o->TimeStart(), AObject->TimeStart()) < std::min(o->TimeEnd(), AObject->TimeEnd()))
        over << o->ObjectName();
    return over;
  };
  // Kept by name rather than by pointer, since redo may create the clips anew.
  QMap<QString, int32_t> tracks;
  for (const auto& o : project.Objects) {
    SCOPED_TRACE(o->ObjectName().toStdString());
    EXPECT_TRUE(overlapping(o.get()).isEmpty()) << overlapping(o.get()).join(' ').toStdString();
    tracks[o->ObjectName()] = o->Track();
  }
  EXPECT_EQ(tracks["Kind2 1"], 0);

  // A sound object of its own is not moved: the microphone, beside the camera that took the sound.
  TKProject voiced;
  voiced.History_Init();
  TKObject* other = voiced.AddShape();
  other->SetTimeStartField(2000);
  other->SetTimeEnd(6000);
  other->SetTrack(0);
  Recorded(voiced, {"screen.qvf", "screen.qcf", "mic.m4a", "sound.m4a"});
  // Without a camera the screen takes the system sound, so the microphone needs its own object.
  ASSERT_TRUE(voiced.AddScreenRecorder(true, false, true, true, w, h, sel));
  ASSERT_EQ(Names(voiced), QStringList({"Kind2 1", "Kind5 1", "Voice 1"}));
  EXPECT_NE(voiced.Objects[1]->Track(), 0);
  EXPECT_EQ(voiced.Objects[2]->Track(), 0) << "the track its constructor chose";

  // Undone and redone as one step, the clips come back on their free tracks.
  project.History_Undo();
  EXPECT_EQ(Names(project), QStringList({"Kind2 1"}));
  project.History_Redo();
  ASSERT_EQ(project.Objects.size(), 3u);
  for (const auto& o : project.Objects) {
    SCOPED_TRACE(o->ObjectName().toStdString());
    EXPECT_EQ(o->Track(), tracks[o->ObjectName()]);
    EXPECT_TRUE(overlapping(o.get()).isEmpty());
  }
}

TEST_F(RecordingAddTest, RecoveredRecordingTakesItsSizeAndTrimsTheEnd) {
  QString folder;
  {
    TKProject crashed;
    Recorded(crashed, {"screen.qvf", "mic.m4a"});
    folder = crashed.TempFolder;
    // With the path cleared, the project going out of scope no longer knows the folder, and the
    // recorded files stay behind as after a crash.
    crashed.TempFolder.clear();
    UnlockTempFolder(folder);
  }
  TKProject project;
  // Passing a folder instead of a project file starts the recovery; an empty string means no
  // error.
  EXPECT_EQ(project.OpenFromFile(folder), QString());
  int32_t w = 0, h = 0;
  project.GetProjectSize(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  ASSERT_EQ(project.Objects.size(), 1u);  // the microphone went into the screen clip
  EXPECT_EQ(project.Objects[0]->ObjectType(), otScreenRecorder);
  // The clip was loaded with its end at 3000; recovery leaves it one millisecond shorter.
  EXPECT_EQ(project.TimeEnd(), 2999);
  EXPECT_TRUE(project.ObjectName().endsWith("_r"));
  EXPECT_TRUE(project.Modified());
}

// Records the step titles and the last progress value, and asks for cancelling once progress
// reaches CancelAt. The request then stays set until the sink is replaced. The default of 1000
// lies beyond the final 100, so such a sink lets the save finish.
class TCancelAt : public IKProgressSink {
public:
  void InitSteps(const QString& A, const QString& B, const QString& C) override { Steps << A << B << C; }
  void StartStep(int) override {}
  void EndStep(int) override {}
  void SetProgress(int AValue) override {
    if (AValue >= CancelAt) Cancel = true;
    Last = AValue;
  }
  bool Canceled() const override { return Cancel; }
  QStringList Steps;
  int CancelAt = 1000;
  int Last = -1;
  bool Cancel = false;
};

TEST_F(RecordingAddTest, CancelledCopyKeepsTheTargetAndTheProjectModified) {
  TKProject project;
  ASSERT_TRUE(WriteBytes(project.TempFolder + "big.bin", QByteArray(3 * 1024 * 1024, 'b')));
  project.AddShape()->SetMediaName("big.bin");
  const QString target = Home->File("Demo.orq");
  ASSERT_TRUE(WriteBytes(target, "OLD"));
  TCancelAt sink;
  sink.CancelAt = 61;  // during the copy over the target
  SetProgressSink(&sink);
  // A cancelled save returns an empty string just as a finished one does; only the modified state
  // and the untouched target tell them apart.
  EXPECT_EQ(project.SaveToFile(target), QString());
  // The sink is a local object, so it must be unset before it goes out of scope.
  SetProgressSink(nullptr);
  EXPECT_EQ(sink.Steps, QStringList({"Saving objects...", "Saving media files...", "Saving project..."}));
  EXPECT_EQ(ReadBytes(target), "OLD");
  EXPECT_FALSE(QFileInfo::exists(Home->File("Demo_backup.orq")));
  EXPECT_TRUE(project.Modified());

  TCancelAt done;
  SetProgressSink(&done);
  EXPECT_EQ(project.SaveToFile(target), QString());
  SetProgressSink(nullptr);
  EXPECT_EQ(done.Last, 100);
  EXPECT_FALSE(project.Modified());
}

}  // namespace
