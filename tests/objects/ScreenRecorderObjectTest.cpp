// Screen recordings: adoption of the files a recording leaves in the working folder, the recorded
// pointer on the picture, and the click sounds of the cursor track in the preview and the mixdown.

#include <QFileInfo>
#include <QRegularExpression>

#include "MediaObjectsFixture.h"
#include "foundation/UKSettings.h"
#include "media/UAudioPlayer.h"
#include "media/UKAudioExporter.h"
#include "model/UKProject.h"
#include "objects/UKScreenRecorder.h"
#include "properties/UCursorReader.h"
#include "properties/UKPropCursor.h"
#include "properties/UKPropPlacement.h"

namespace {

class ScreenRecorderObjectTest : public TMediaObjectsTest {
protected:
  static TKPropCursor* Cursor(TKObject* AObject, size_t AKeyframe = 0) {
    return AObject->Transformations()[AKeyframe].Properties->Get<TKPropCursor>(ptCursor);
  }
  // A project holding the screen recording of AFrames pictures of 200 × 100 with a cursor track.
  TKScreenRecorder* Recording(TKProject& AProject, const std::vector<TTrackShape>& AShapes,
                              const std::vector<TTrackSample>& ASamples, int AFrames = 20) {
    const QString folder = AProject.TempFolder;
    EXPECT_TRUE(WriteQvf(folder + "screen.qvf", 200, 100, AFrames, 100));
    EXPECT_TRUE(WriteBytes(folder + "screen.qcf", CursorTrack(AShapes, ASamples)));
    int w = 0, h = 0;
    TKObject* selected = nullptr;
    EXPECT_TRUE(AProject.AddScreenRecorder(true, false, false, false, w, h, selected));
    return dynamic_cast<TKScreenRecorder*>(selected);
  }
  QString ClickWav() {
    const QString file = CursorFolder + "click.wav";
    EXPECT_TRUE(audio::WriteWav(file, 44100, 2, false, 44100 / 20, audio::Tone(1000, 44100, 8000)));
    return file;
  }
};

}  // namespace

TEST_F(ScreenRecorderObjectTest, ARecordingIsAdoptedUnderNamesOfItsOwnWithItsTrackAndSound) {
  auto project = NewProject();
  const QString folder = project->TempFolder;
  ASSERT_TRUE(WriteQvf(folder + "screen.qvf", 160, 90, 10, 100));
  ASSERT_TRUE(MakeVideo(folder + "screen.mp4", 64, 48, "10", 5, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  ASSERT_TRUE(WriteBytes(folder + "screen.qcf", CursorTrack({{4, 4, 0, 0, 0xFFFF0000u}}, SamplesEvery10({0, 0}))));
  ASSERT_TRUE(WriteLevel(folder + "sound.m4a", 900, 1000));
  int w = 0, h = 0;
  TKObject* selected = nullptr;
  ASSERT_TRUE(project->AddScreenRecorder(true, false, false, true, w, h, selected));
  ASSERT_EQ(project->Objects.size(), 1u);  // the sound went into the recording
  auto* screen = dynamic_cast<TKScreenRecorder*>(selected);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 90);
  const QRegularExpressionMatch m = QRegularExpression("^(m\\d+_\\d+_)screen\\.qvf$").match(screen->MediaName());
  ASSERT_TRUE(m.hasMatch()) << screen->MediaName().toStdString();
  EXPECT_EQ(screen->CursorName(), m.captured(1) + "screen.qcf");
  EXPECT_EQ(screen->AudioName(), m.captured(1) + "sound.m4a");
  for (const char* gone : {"screen.qvf", "screen.qcf", "sound.m4a"}) EXPECT_FALSE(QFileInfo::exists(folder + gone));
  EXPECT_TRUE(QFileInfo::exists(folder + "screen.mp4"));
  EXPECT_EQ(Settings.LastStep.Get(), "OpenMedia_" + screen->MediaName() + "_End1");
  EXPECT_NEAR(screen->MediaEnd(), 1000, 1);
  ASSERT_NE(screen->CursorReader, nullptr);
  EXPECT_EQ(screen->CursorReader->NrCursors(), 3);
  EXPECT_TRUE(screen->HasAudio());

  // Reopened as from a project file, and with the track gone.
  ASSERT_TRUE(screen->OpenMedia());
  EXPECT_NE(screen->CursorReader, nullptr);
  ASSERT_TRUE(QFile::remove(folder + screen->CursorName()));
  ASSERT_TRUE(screen->OpenMedia());
  EXPECT_EQ(screen->CursorReader, nullptr);
}

TEST_F(ScreenRecorderObjectTest, ARecordingWithoutCursorTrackKeepsItsPictureAndSound) {
  auto project = NewProject();
  const QString folder = project->TempFolder;
  ASSERT_TRUE(MakeVideo(folder + "screen.mp4", 64, 48, "10", 10, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  ASSERT_TRUE(WriteLevel(folder + "mic.m4a", 900, 1000));
  int w = 0, h = 0;
  TKObject* selected = nullptr;
  ASSERT_TRUE(project->AddScreenRecorder(true, false, true, false, w, h, selected));
  auto* screen = dynamic_cast<TKScreenRecorder*>(selected);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->MediaName().endsWith("_screen.mp4"));
  EXPECT_TRUE(screen->CursorName().isEmpty());
  EXPECT_EQ(screen->CursorReader, nullptr);
  EXPECT_TRUE(screen->AudioName().endsWith("_mic.m4a"));
  EXPECT_TRUE(screen->HasAudio());
  EXPECT_EQ(Settings.LastStep.Get(), "OpenMedia_" + screen->MediaName() + "_End1");

  // With no recording file at all nothing is adopted, and the marker shows where it stopped.
  TKScreenRecorder empty(project.get(), otScreenRecorder);
  EXPECT_FALSE(empty.LoadMedia(QString(), w, h, QString()));
  EXPECT_EQ(Settings.LastStep.Get(), "LoadMedia_screen.mp4");
}

TEST_F(ScreenRecorderObjectTest, ThePointerIsPaintedAtTheRecordedPlaceByItsHotSpotAndScale) {
  auto project = NewProject(200, 100);
  // The first sample comes at 300 ms: earlier media times take it as well.
  TKScreenRecorder* screen =
      Recording(*project, {{4, 4, 1, 1, 0xFFFF0000u}}, {{300, 50, 40, 0, 0}, {1000, 120, 60, 0, 0}});
  ASSERT_NE(screen, nullptr);
  Cursor(screen)->SetChecked(true);
  Cursor(screen)->SetScaleCursor(200);
  for (const auto& [at, x, y] : std::vector<std::tuple<int, int, int>>{{0, 50, 40}, {1500, 120, 60}}) {
    SCOPED_TRACE(at);
    screen->SetTimePosition(screen->TimeStart() + at);
    screen->UpdateBitmap();
    const QImage bitmap = Pixels(screen->Bitmap());
    // 8 × 8 pixels from the hot spot's place (x − 2, y − 2).
    EXPECT_TRUE(ColorNear(bitmap.pixel(x - 2, y - 2), 0xFFFF0000u, 40));
    EXPECT_TRUE(ColorNear(bitmap.pixel(x + 5, y + 5), 0xFFFF0000u, 40));
    EXPECT_FALSE(ColorNear(bitmap.pixel(x - 4, y), 0xFFFF0000u, 40));
    EXPECT_FALSE(ColorNear(bitmap.pixel(x + 7, y), 0xFFFF0000u, 40));
  }
}

TEST_F(ScreenRecorderObjectTest, TheClickOfAFrameIsFoundWithinItsScanWindow) {
  struct TCase {
    const char* Name;
    std::vector<TTrackSample> Samples;
    int At;
    uint32_t Expected;
  };
  const std::vector<TCase> cases = {
      {"left click at 40 ms", SamplesEvery10({0, 0, 0, 0, 2}), 0, 2},
      {"left click at 50 ms", SamplesEvery10({0, 0, 0, 0, 0, 2}), 0, 0},
      {"right click", SamplesEvery10({0, 0, 8}), 0, 8},
      {"both buttons", SamplesEvery10({0, 10, 0}), 0, 0},
      {"from the sample at the time", SamplesEvery10({2, 0, 0, 0, 0, 0, 0, 8}), 35, 8},
      {"before the first sample", {{100, 0, 0, 0, 0}, {120, 0, 0, 2, 0}, {200, 0, 0, 0, 0}}, 20, 2},
      {"never the last sample", {{0, 0, 0, 0, 0}, {10, 0, 0, 2, 0}}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = Home->File("track.qcf");
    ASSERT_TRUE(WriteBytes(file, CursorTrack({}, c.Samples)));
    TCursorReader reader;
    ASSERT_TRUE(reader.OpenFile(file, 0));
    EXPECT_EQ(ClickAtFrame(reader, c.At), c.Expected);
  }
}

TEST_F(ScreenRecorderObjectTest, PreviewClicksSoundOnceWithTheSettingAtThePlayhead) {
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  ClickWav();
  auto project = NewProject(200, 100);
  std::vector<uint32_t> buttons(120, 0);
  buttons[4] = 2;    // left at 40 ms
  buttons[11] = 8;   // right at 110 ms
  buttons[70] = 2;   // left at 700 ms, where the second keyframe switches the left sound off
  TKScreenRecorder* screen = Recording(*project, {}, SamplesEvery10(buttons));
  ASSERT_NE(screen, nullptr);
  TAudioPlayer* click = screen->ClickPlayer();
  ASSERT_NE(click, nullptr);
  screen->AddNewTransformation(700);
  ASSERT_EQ(screen->Transformations().size(), 2u);
  screen->Transformations()[1].AnimateDuration = 0;
  for (size_t k = 0; k < 2; ++k) {
    Cursor(screen, k)->SetLSChecked(k == 0);
    Cursor(screen, k)->SetLSVolume(50);
    Cursor(screen, k)->SetRSChecked(true);
    Cursor(screen, k)->SetRSVolume(80);
  }
  const int32_t start = screen->TimeStart();

  PlayHeadAt(*project, start);
  screen->PlayAudio();
  EXPECT_TRUE(click->Running());
  EXPECT_FLOAT_EQ(click->Volume(), 0.5f);
  // The right click comes while the left one still sounds: not restarted for it.
  PlayHeadAt(*project, start + 100);
  screen->PlayAudio();
  EXPECT_FLOAT_EQ(click->Volume(), 0.5f);
  // The player's first position report ends the click.
  EXPECT_TRUE(pulse::WaitFor([&] { return !click->Running(); }));
  screen->PlayAudio();
  EXPECT_TRUE(click->Running());
  EXPECT_FLOAT_EQ(click->Volume(), 0.8f);
  screen->StopAudio();
  EXPECT_FALSE(click->Running());

  // 20 ms before the keyframe the playhead's setting holds: the click at 700 ms sounds.
  PlayHeadAt(*project, start + 680);
  screen->PlayAudio();
  EXPECT_TRUE(click->Running());
  screen->StopAudio();
  // Past the object's end nothing starts.
  PlayHeadAt(*project, screen->TimeEnd() + 100);
  screen->PlayAudio();
  EXPECT_FALSE(click->Running());
}

TEST_F(ScreenRecorderObjectTest, ExportedClicksTakeTheSettingOfTheKeyframeAtTheClick) {
  ClickWav();
  auto project = NewProject(200, 100);
  std::vector<uint32_t> buttons(120, 0);
  buttons[10] = 2;    // before the in-point: cut away
  buttons[40] = 8;    // right at 400 ms
  buttons[60] = 10;   // both buttons: no click
  buttons[90] = 2;    // left at 900 ms, in the second keyframe, where the left sound is off
  buttons[115] = 8;   // right at 1150 ms
  TKScreenRecorder* screen = Recording(*project, {}, SamplesEvery10(buttons), 12);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->MediaEnd(), 1200);
  screen->SetTimeStartField(1000);
  screen->SetMediaStart(200);
  screen->SetTimeEnd(1000 + 900);  // the bar ends before the out-point: the last click is cut away
  screen->AddNewTransformation(600);
  ASSERT_EQ(screen->Transformations().size(), 2u);
  screen->Transformations()[1].AnimateDuration = 0;
  for (size_t k = 0; k < 2; ++k) {
    Cursor(screen, k)->SetLSChecked(k == 0);
    Cursor(screen, k)->SetLSVolume(50);
    Cursor(screen, k)->SetRSChecked(true);
    Cursor(screen, k)->SetRSVolume(80);
  }

  TKAudioExporter exporter;
  ASSERT_FALSE(exporter.ClickSoundData().empty());
  exporter.SetTempPath(project->TempFolder);
  project->AddAudioToVideoExporter(&exporter);
  exporter.SetFrameEnd(90);
  ASSERT_TRUE(exporter.Save());
  std::vector<std::pair<uint32_t, float>> clicks;
  for (const TKAudioExporterGroup& g : exporter.Groups())
    for (const TKAudioExporterItem& i : g.Items)
      if (i.Tag == "mouse_click_sound") clicks.push_back({i.FrameBegin, i.Volume});
  // (400 + 1000 − 200) × 30 div 1000 = 36
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, 36u);
  EXPECT_FLOAT_EQ(clicks[0].second, 0.8f);

  // With the whole range on the bar the last click comes in: (1150 + 800) × 30 div 1000 = 58.
  screen->SetTimeEnd(1000 + 1000);
  TKAudioExporter again;
  again.SetTempPath(project->TempFolder);
  project->AddAudioToVideoExporter(&again);
  again.SetFrameEnd(90);
  ASSERT_TRUE(again.Save());
  clicks.clear();
  for (const TKAudioExporterGroup& g : again.Groups())
    for (const TKAudioExporterItem& i : g.Items)
      if (i.Tag == "mouse_click_sound") clicks.push_back({i.FrameBegin, i.Volume});
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].first, 58u);
}

// The road's cut: split at 1 s, the first part ripple-deleted; frames painted one after another as the
// export paints them must show the pointer at the media time of each.
TEST_F(ScreenRecorderObjectTest, ThePointerFollowsTheMediaTimeAfterASplitAndRippleDeleteFrameByFrame) {
  auto project = NewProject(200, 100);
  std::vector<TTrackSample> samples;
  for (int t = 0; t <= 4000; t += 100) samples.push_back({t, 10 + t * 180 / 4000, 50, 0, 0});
  TKScreenRecorder* screen = Recording(*project, {{4, 4, 1, 1, 0xFFFF0000u}}, samples, 40);
  ASSERT_NE(screen, nullptr);
  Cursor(screen)->SetChecked(true);
  project->DeleteSelection(true, 0, 1000);
  ASSERT_EQ(project->Objects.size(), 1u);
  // A zoom area, away from the pointer's row, paints the recording below itself into its picture.
  TKObject* zoom = AddObject(*project, otZoomArea, {-70, -35}, {40, 20});
  zoom->SetTimeStart(0);
  zoom->SetTimeEnd(3000);
  auto redX = [](const QImage& AImage) {
    for (int x = 0; x < AImage.width(); ++x)
      if (ColorNear(AImage.pixel(x, AImage.height() / 2 + 1), 0xFFFF0000u, 40)) return x;
    return -1;
  };
  const QString target = Home->File("cut.orq");
  ASSERT_EQ(project->SaveToFile(target), QString());
  auto opened = NewProject();
  ASSERT_EQ(opened->OpenFromFile(target), QString());
  for (TKProject* p : {project.get(), opened.get()}) {
    SCOPED_TRACE(p == project.get() ? "edited" : "reopened");
    for (int at = 0; at <= 2500; at += 100) {
      SCOPED_TRACE(at);
      const int expected = 10 + (at + 1000) * 180 / 4000;
      EXPECT_NEAR(redX(Frame(*p, at)), expected, 2);
    }
  }
}

// After a stop on a full disk: a recording file the stop could not finish (still in fragments) is
// finished and adopted; one that cannot be opened gives back the sound it would have carried, which
// becomes an object of its own, and stays in the working folder under a name the user is told.
TEST_F(ScreenRecorderObjectTest, AfterAFullDiskEveryRecordedFileIsInTheProjectOrNamedToTheUser) {
  struct Case {
    const char* Name;
    bool Screen, Camera, Mic, Sound;
    const char* Broken;    // the recording file written as bytes that are no video; empty: none
    QStringList Objects;   // the objects made, by kind of name
    QString Kept;          // the name the broken file is kept under
  };
  const Case cases[] = {
      {"screen in fragments", true, false, true, true, "", {"Screen Recording 1", "Voice 1"}, ""},
      {"screen that cannot be opened", true, false, true, true, "screen.mp4", {"Voice 1", "Sound 2"},
       "Screen recording that could not be opened.mp4"},
      {"camera that cannot be opened", false, true, true, false, "camera.mp4", {"Voice 1"},
       "Camera recording that could not be opened.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptedBoxes().Clear();
    auto project = NewProject();
    const QString folder = project->TempFolder;
    if (QLatin1String(c.Broken) == QLatin1String("screen.mp4")) {
      ASSERT_TRUE(WriteBytes(folder + "screen.mp4", "no video here"));
    } else if (c.Screen) {
      // as a recording the stop could not finish: fragments with the index in front of them
      ASSERT_TRUE(MakeVideo(folder + "screen.mp4", 64, 48, "10", 10,
                            {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                             "frag_keyframe+delay_moov+default_base_moof", "-frag_duration", "500000"}));
    }
    if (c.Screen) {
      ASSERT_TRUE(WriteBytes(folder + "screen.qcf", CursorTrack({{4, 4, 0, 0, 0xFFFF0000u}}, SamplesEvery10({0, 0}))));
    }
    if (c.Camera) { ASSERT_TRUE(WriteBytes(folder + "camera.mp4", "no video here")); }
    if (c.Mic) { ASSERT_TRUE(WriteLevel(folder + "mic.m4a", 900, 1000)); }
    if (c.Sound) { ASSERT_TRUE(WriteLevel(folder + "sound.m4a", 900, 2000)); }
    int w = 0, h = 0;
    TKObject* selected = nullptr;
    EXPECT_TRUE(project->AddScreenRecorder(c.Screen, c.Camera, c.Mic, c.Sound, w, h, selected));
    QStringList names;
    for (const auto& o : project->Objects) {
      names << o->ObjectName();
      EXPECT_TRUE(QFileInfo::exists(folder + o->MediaName())) << o->MediaName().toStdString();
      if (o->ObjectType() != otAudio) { EXPECT_TRUE(o->HasAudio()) << "the clip carries the sound"; }
    }
    EXPECT_EQ(names, c.Objects);
    for (const char* f : {"screen.mp4", "screen.qcf", "camera.mp4", "mic.m4a", "sound.m4a"})
      EXPECT_FALSE(QFileInfo::exists(folder + f)) << f << " left behind unused";
    if (c.Kept.isEmpty()) {
      EXPECT_TRUE(ScriptedBoxes().Shown.empty());
      continue;
    }
    EXPECT_EQ(ReadBytes(folder + c.Kept), "no video here");
    if (c.Screen) { EXPECT_TRUE(QFileInfo::exists(folder + QFileInfo(c.Kept).completeBaseName() + ".qcf")); }
    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_TRUE(ScriptedBoxes().Shown[0].Text.endsWith(folder + c.Kept)) << ScriptedBoxes().Shown[0].Text.toStdString();
  }
}
