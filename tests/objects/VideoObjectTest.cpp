// Video clips: import of ffmpeg-made files (length, size, the frame at the playhead, their sound),
// the media time at a timeline time, the webcam video of a recording, and reopening when files
// are missing.

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "MediaObjectsFixture.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioReader.h"
#include "media/UAudioWaveForm.h"
#include "media/UVideoReader.h"
#include "model/UKProject.h"
#include "objects/UKVideo.h"
#include "properties/UKPropPlacement.h"
#include "tests/platform/media/WatchedReader.h"

namespace {

class VideoObjectTest : public TMediaObjectsTest {
protected:
  static TKPropPlacement* Placement(TKObject* AObject) {
    return AObject->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
  }
  // The clip the project file AFile holds first, opened into AProject; nullptr when it did not open.
  static TKVideo* OpenClip(TKProject& AProject, const QString& AFile) {
    if (!AProject.OpenFromFile(AFile).isEmpty() || AProject.Objects.empty()) return nullptr;
    return dynamic_cast<TKVideo*>(AProject.Objects[0].get());
  }
  // A tone for ffmpeg's second input.
  static QStringList Sine(double ASeconds) {
    return {"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(ASeconds)};
  }
};

}  // namespace

TEST_F(VideoObjectTest, ImportedClipsTakeTheirLengthSizeAndShowTheFrameAtThePlayhead) {
  struct TCase {
    QString Name;
    QString Rate;
    int Frames;
    QStringList Args, Inputs;
    int Duration;  // ms
    bool Sound, Loops;
  };
  const std::vector<TCase> cases = {
      {"clip.mp4", "10", 20,
       {"-map", "1:a", "-map", "0:v", "-c:a", "aac", "-shortest", "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p"}, Sine(2),
       2000, true, false},
      {"clip.mkv", "10", 20, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, {}, 2000, false, false},
      {"anim.gif", "10", 12, {"-loop", "0"}, {}, 1200, false, true},
      {"anim.webp", "10", 12, {"-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0"}, {}, 1200, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    const QString file = Home->File(c.Name);
    ASSERT_TRUE(MakeVideo(file, 96, 72, c.Rate, c.Frames, c.Args, c.Inputs));
    auto project = NewProject();
    project->SetTimePosition(1000);
    int w = 0, h = 0;
    auto* video = dynamic_cast<TKVideo*>(project->AddVideo(file, w, h));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 72);
    EXPECT_EQ(Placement(video)->Size().width, 96);
    EXPECT_TRUE(Placement(video)->AspectRatio());
    EXPECT_TRUE(QRegularExpression("^m\\d+_\\d+_" + QRegularExpression::escape(c.Name) + "$")
                    .match(video->MediaName())
                    .hasMatch())
        << video->MediaName().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));  // imports are copies
    EXPECT_EQ(video->TimeStart(), 1000);
    EXPECT_NEAR(video->MediaEnd(), c.Duration, 40);
    EXPECT_EQ(video->MediaStart(), 0);
    EXPECT_NEAR(video->TimeEnd() - video->TimeStart(), video->MediaEnd(), 34);  // snapped to frames
    EXPECT_EQ(video->LoopAnimation, c.Loops);
    EXPECT_EQ(video->HasAudio(), c.Sound);
    EXPECT_EQ(BitmapIndex(video->MediaBitmap()), 0);
    // Frame 7 lies at 700 ms of the media.
    for (const auto& [at, index] : std::vector<std::pair<int, int>>{{1750, 7}, {1050, 0}, {1330, 3}}) {
      video->SetTimePosition(at);
      video->FetchMediaFrame();
      EXPECT_EQ(BitmapIndex(video->MediaBitmap()), index) << at;
    }
    if (c.Loops) {
      video->SetTimePosition(1000 + c.Duration + 250);  // past the end: from the start again
      video->FetchMediaFrame();
      EXPECT_EQ(BitmapIndex(video->MediaBitmap()), 2);
    }
  }
}

TEST_F(VideoObjectTest, MediaTimeAtATimelineTime) {
  struct TCase {
    int TimeStart, MediaStart, MediaEnd;
    bool Loop;
    int At, Expected;
  };
  const std::vector<TCase> cases = {
      {1000, 0, 3000, true, 5500, 1500},    // a looping GIF comes round again
      {1000, 0, 3000, false, 5500, 3000},   // a clip holds its out-point
      {1000, 500, 3000, false, 200, 500},   // before the start: the in-point
      {1000, 500, 3000, false, 1700, 1200},  // inside
      {1000, 800, 800, true, 5000, 800},    // an empty range does not loop
      {0, 1000, 3000, true, 2500, 1500},    // loops over the range only
  };
  auto project = NewProject();
  TKVideo video(project.get(), otVideo);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At);
    video.SetTimeStartField(c.TimeStart);
    video.SetMediaStart(c.MediaStart);
    video.SetMediaEnd(c.MediaEnd);
    video.LoopAnimation = c.Loop;
    EXPECT_EQ(video.GetMediaTime(c.At), c.Expected);
  }
}

TEST_F(VideoObjectTest, CameraScaleAndCorner) {
  for (const auto& [height, scale] :
       std::vector<std::pair<int, float>>{{1080, 0.25f}, {720, 0.5f}, {480, 0.5f}, {320, 0.75f}, {240, 1.0f}}) {
    SCOPED_TRACE(height);
    EXPECT_EQ(CameraScale(height), scale);
  }

  // A 640 × 480 camera into a 1366 × 768 screen recording: half size, in the bottom-right corner.
  auto project = NewProject(1366, 768);
  const QString folder = project->TempFolder;
  ASSERT_TRUE(MakeVideo(folder + "camera.mp4", 640, 480, "10", 5, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  ASSERT_TRUE(WriteLevel(folder + "mic.m4a", 500, 1000));
  TKVideo camera(project.get(), otVideo);
  int w = 1366, h = 768;
  ASSERT_TRUE(camera.LoadCamera(w, h, 1366, 768, folder + "mic.m4a"));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(Placement(&camera)->Scale(), 0.5f);
  EXPECT_EQ(Placement(&camera)->Position().x, 523);  // Trunc(683 - 160)
  EXPECT_EQ(Placement(&camera)->Position().y, 264);  // Trunc(384 - 120)
  EXPECT_TRUE(camera.MediaName().contains(QRegularExpression("^m\\d+_\\d+_camera\\.mp4$")));
  EXPECT_TRUE(camera.AudioName().contains(QRegularExpression("^m\\d+_\\d+_mic\\.m4a$")));
  EXPECT_FALSE(QFileInfo::exists(folder + "camera.mp4"));
  EXPECT_FALSE(QFileInfo::exists(folder + "mic.m4a"));
  EXPECT_TRUE(camera.HasAudio());  // the video has no sound: the microphone's is taken

  // Without "camera.mp4" the recorded-video file is taken; without a screen it keeps its place.
  ASSERT_TRUE(WriteQvf(folder + "camera.qvf", 320, 240, 3, 100));
  TKVideo own(project.get(), otVideo);
  w = h = 0;
  ASSERT_TRUE(own.LoadCamera(w, h, 0, 0, QString()));
  EXPECT_TRUE(own.MediaName().endsWith("_camera.qvf"));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(Placement(&own)->Scale(), 1.0f);
  EXPECT_EQ(Placement(&own)->Position().x, 0);
  EXPECT_EQ(Placement(&own)->Position().y, 0);
  EXPECT_FALSE(own.HasAudio());

  TKVideo none(project.get(), otVideo);
  EXPECT_FALSE(none.LoadCamera(w, h, 0, 0, QString()));
}

TEST_F(VideoObjectTest, TheClipsOwnSoundComesFirstAndTheSeparateFileOnlyWithoutIt) {
  auto project = NewProject();
  const QString folder = project->TempFolder;
  ASSERT_TRUE(MakeVideo(folder + "with.mp4", 64, 48, "10", 20,
                        {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}, Sine(2)));
  ASSERT_TRUE(MakeVideo(folder + "without.mp4", 64, 48, "10", 20, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  ASSERT_TRUE(WriteLevel(folder + "other.wav", 700, 1000));
  for (const auto& [media, duration] : std::vector<std::pair<QString, int>>{{"with.mp4", 2000}, {"without.mp4", 700}}) {
    SCOPED_TRACE(media.toStdString());
    TKVideo video(project.get(), otVideo);
    video.SetMediaName(media);
    video.SetAudioName("other.wav");
    ASSERT_TRUE(video.OpenMedia());
    ASSERT_TRUE(video.HasAudio());
    ASSERT_NE(video.Sound().Reader(), nullptr);
    EXPECT_NEAR(video.Sound().Reader()->Duration(), duration, 50);
  }

  // Missing media on reopening: no picture, no sound, and no crash on the paths that use them.
  TKVideo gone(project.get(), otVideo);
  gone.SetMediaName("gone.mp4");
  gone.SetAudioName("other.wav");
  EXPECT_FALSE(gone.OpenMedia());
  EXPECT_FALSE(gone.HasAudio());
  gone.FetchMediaFrame();
  gone.PlayAudio();
  gone.AddAudioToVideoExporter(nullptr);
}

TEST_F(VideoObjectTest, ARecordedVideoCutShortByACrashStillOpens) {
  auto project = NewProject();
  const QString folder = project->TempFolder;
  ASSERT_TRUE(WriteQvf(folder + "cut.qvf", 64, 48, 10, 100));
  QFile file(folder + "cut.qvf");
  ASSERT_TRUE(file.resize(file.size() * 2 / 3));  // the index at the end is lost
  TKVideo video(project.get(), otVideo);
  video.SetMediaName("cut.qvf");
  ASSERT_TRUE(video.OpenMedia());
  video.SetMediaEnd(video.Reader()->GetDurationMs());
  video.SetTimePosition(video.TimeStart());
  video.FetchMediaFrame();
  EXPECT_EQ(BitmapIndex(video.MediaBitmap()), 0);
  video.SetTimePosition(video.TimeStart() + 5000);  // beyond what survived: the last frame is held
  video.FetchMediaFrame();
  EXPECT_GT(BitmapIndex(video.MediaBitmap()), 0);
}

TEST_F(VideoObjectTest, AnOpenedClipsSoundIsOpenedWhenItsBarComesIntoViewOrThePreviewReachesIt) {
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  const QString source = Home->File("clip.mp4");
  ASSERT_TRUE(MakeVideo(source, 64, 48, "10", 20,
                        {"-map", "1:a", "-map", "0:v", "-c:a", "aac", "-shortest", "-c:v", "libx264", "-pix_fmt",
                         "yuv420p"},
                        Sine(2)));
  const QString file = Home->File("clip.orq");
  {
    auto project = NewProject();
    int w = 0, h = 0;
    TKObject* clip = project->AddVideo(source, w, h);
    ASSERT_NE(clip, nullptr);
    clip->SetTimeStartField(1000);
    clip->SetTimeEnd(3000);
    ASSERT_EQ(project->SaveToFile(file), QString());
  }
  for (const bool timeline : {true, false}) {
    SCOPED_TRACE(timeline ? "the bar" : "the preview");
    TWatch watch;
    TKProject project;
    TKVideo* clip = OpenClip(project, file);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(watch.Opened.load(), 0);  // the picture waits for its first showing too
    if (timeline) {
      // a bar left or right of the view wants no waveform yet
      Timeline.Width = 400;
      for (const float left : {-900.f, 500.f}) {
        clip->rectTimeline = {left, 0, left + 240, 30};
        clip->PaintWaveForm();
        EXPECT_EQ(watch.Opened.load(), 0) << left;
      }
      clip->rectTimeline = {300, 0, 540, 30};
      clip->PaintWaveForm();
      EXPECT_EQ(watch.Opened.load(), 1);
      EXPECT_NE(clip->Sound().Reader(), nullptr);
    } else {
      // A playback from 1.5 s: the clip's sound is opened only once the playhead is in the clip,
      // and plays from the media time prepared at the start.
      project.PrepareAudioToPlay(1500);
      PlayHeadAt(project, 500);
      clip->PlayAudio();
      EXPECT_EQ(watch.Opened.load(), 0);
      PlayHeadAt(project, 1500);
      clip->PlayAudio();
      TAudioPlayer* player = clip->Sound().MadePlayer();
      ASSERT_NE(player, nullptr);
      EXPECT_TRUE(player->Running());
      // about 500 ms of the media (the player tells its position by the blocks it has queued), not 0
      EXPECT_GT(player->Position(), 300);
      clip->StopAudio();
    }
  }
}

TEST_F(VideoObjectTest, AnOpenedClipDecodesWhatIsPaintedAndKeepsItsReadersAcrossUndo) {
  const QString source = Home->File("clip.mp4");
  ASSERT_TRUE(MakeVideo(source, 64, 48, "10", 20,
                        {"-map", "1:a", "-map", "0:v", "-c:a", "aac", "-shortest", "-c:v", "libx264", "-bf", "0",
                         "-pix_fmt", "yuv420p"},
                        Sine(2)));
  const QString file = Home->File("clip.orq");
  {
    auto project = NewProject();
    int w = 0, h = 0;
    ASSERT_NE(project->AddVideo(source, w, h), nullptr);
    ASSERT_EQ(project->SaveToFile(file), QString());
  }

  TWatch watch;
  TKProject project;
  ASSERT_EQ(project.OpenFromFile(file), QString());
  ASSERT_EQ(project.Objects.size(), 1u);
  auto* clip = dynamic_cast<TKVideo*>(project.Objects[0].get());
  ASSERT_NE(clip, nullptr);
  // Opened: nothing read, no picture; the project counted the frame by the size saved with the
  // clip. The sound is looked for when first asked for, and no player and no waveform are made
  // until the clip plays or its bar is painted.
  EXPECT_EQ(watch.Opened.load(), 0);
  EXPECT_FALSE(clip->MediaBitmap());
  EXPECT_EQ(clip->PictureToCome().width, 64u);
  EXPECT_EQ(clip->PictureToCome().height, 48u);
  EXPECT_TRUE(clip->HasAudio());
  EXPECT_EQ(watch.Opened.load(), 1);
  EXPECT_EQ(clip->Sound().MadePlayer(), nullptr);

  // An undo and a redo before the clip was shown leave it waiting.
  auto* placement = clip->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
  placement->SetPosition({25, 0});
  project.History_AddModify(clip, undoPlacement, undoIncrement);
  project.History_Undo();
  project.History_Redo();
  EXPECT_EQ(watch.Opened.load(), 1);

  clip->SetTimePosition(clip->TimeStart() + 700);
  clip->FetchMediaFrame();
  EXPECT_EQ(watch.Opened.load(), 2);
  EXPECT_EQ(BitmapIndex(clip->MediaBitmap()), 7);
  EXPECT_EQ(clip->PictureToCome().width, 0u);
  EXPECT_GT(watch.Samples.load(), 0);

  // An undo and a redo of its placement read the clip back from its snapshots: the file did not
  // change, so nothing is opened or decoded again, and the picture stays.
  const TVideoReaderEx* reader = clip->Reader();
  const int samples = watch.Samples.load();
  for (int i = 0; i < 3; ++i) {
    project.History_Undo();
    EXPECT_EQ(Placement(clip)->Position().x, 0);
    project.History_Redo();
    EXPECT_EQ(Placement(clip)->Position().x, 25);
  }
  clip->FetchMediaFrame();
  EXPECT_EQ(clip->Reader(), reader);
  EXPECT_EQ(watch.Opened.load(), 2);
  EXPECT_EQ(watch.Samples.load(), samples);
  EXPECT_EQ(BitmapIndex(clip->MediaBitmap()), 7);

  // Another file put under its name is opened anew by the next undo.
  const QString media = project.TempFolder + clip->MediaName();
  ASSERT_TRUE(QFile::remove(media));
  ASSERT_TRUE(MakeVideo(media, 64, 48, "10", 30, {"-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p"}));
  project.History_Undo();
  EXPECT_NE(clip->Reader(), nullptr);
  EXPECT_FALSE(clip->HasAudio());  // the new file has no sound
  clip->SetTimePosition(clip->TimeStart() + 2500);
  clip->SetMediaEnd(3000);
  clip->FetchMediaFrame();
  EXPECT_EQ(BitmapIndex(clip->MediaBitmap()), 25);
  EXPECT_EQ(watch.Opened.load(), 4);  // its picture, and a look for its sound

  // The player and the waveform are made when first asked for, each with a reader of its own.
  ASSERT_TRUE(MakeVideo(media + ".new.mp4", 64, 48, "10", 20,
                        {"-map", "1:a", "-map", "0:v", "-c:a", "aac", "-shortest", "-c:v", "libx264", "-pix_fmt",
                         "yuv420p"},
                        Sine(2)));
  ASSERT_TRUE(QFile::remove(media));
  ASSERT_TRUE(QFile::rename(media + ".new.mp4", media));
  project.History_Redo();
  ASSERT_TRUE(clip->HasAudio());
  const int opened = watch.Opened.load();
  ASSERT_NE(clip->Sound().Player(), nullptr);
  ASSERT_NE(clip->Sound().WaveForm(), nullptr);
  EXPECT_TRUE(pulse::WaitFor([&] { return clip->Sound().WaveForm()->Count() > 0; }));
  EXPECT_EQ(watch.Opened.load(), opened + 2);
}

// A bar that comes into view shows the clip's first frame, read off the main thread, before the
// scene has decoded anything; the open reads nothing, and a bar out of view asks for nothing.
TEST_F(VideoObjectTest, ABarInViewGetsItsPictureReadOffTheMainThread) {
  const QString source = Home->File("clip.mp4");
  ASSERT_TRUE(MakeVideo(source, 64, 48, "10", 20, {"-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p"}));
  const QString file = Home->File("clip.orq");
  {
    auto project = NewProject();
    int w = 0, h = 0;
    TKObject* clip = project->AddVideo(source, w, h);
    ASSERT_NE(clip, nullptr);
    clip->SetMediaStart(700);  // trimmed: the bar shows frame 7
    ASSERT_EQ(project->SaveToFile(file), QString());
  }
  int repaints = 0;
  EditorView.RepaintTimeline = [&] { ++repaints; };
  Timeline.Width = 400;
  {
    TWatch watch;
    TKProject project;
    TKVideo* clip = OpenClip(project, file);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(watch.Samples.load(), 0);
    for (const float left : {-900.f, 500.f}) {
      clip->rectTimeline = {left, 0, left + 240, 30};
      EXPECT_EQ(clip->BarThumbnail(), nullptr) << left;
    }
    EXPECT_EQ(watch.Opened.load(), 0);
    clip->rectTimeline = {300, 0, 540, 30};
    // the first paint asks; the picture is there once the timeline is told to repaint
    clip->BarThumbnail();
    ASSERT_TRUE(WaitFor([&] { return repaints > 0; }));
    const ID2D1Bitmap1 thumb = clip->BarThumbnail();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(BitmapIndex(thumb), 7);
    EXPECT_EQ(watch.Opened.load(), 1);  // a reader of its own, gone with its job
    EXPECT_EQ(clip->BarThumbnail(), thumb);
    // the scene's own frame takes over once decoded
    clip->SetTimePosition(clip->TimeStart() + 500);
    clip->FetchMediaFrame();
    EXPECT_EQ(clip->BarThumbnail(), clip->MediaBitmap());
  }
  {
    // A clip closed while its picture is asked for takes its job with it.
    TKProject project;
    TKVideo* clip = OpenClip(project, file);
    ASSERT_NE(clip, nullptr);
    clip->rectTimeline = {300, 0, 540, 30};
    EXPECT_EQ(clip->BarThumbnail(), nullptr);
  }
  EditorView.RepaintTimeline = nullptr;
}

// A clip read from a project opens its file when first shown: a file that cannot be read, or
// whose frames are larger than the size saved with the clip (which the project counted), shows
// nothing and is named in one message, after the paint.
TEST_F(VideoObjectTest, AClipThatCannotBeShownIsNamedWhenFirstShown) {
  const QString source = Home->File("clip.mp4");
  ASSERT_TRUE(MakeVideo(source, 64, 48, "10", 20, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  const QString large = Home->File("large.mp4");
  ASSERT_TRUE(MakeVideo(large, 128, 48, "10", 20, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  const QString broken = Home->File("broken.mp4");
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  const QString file = Home->File("clip.orq");
  {
    auto project = NewProject();
    int w = 0, h = 0;
    TKObject* clip = project->AddVideo(source, w, h);
    ASSERT_NE(clip, nullptr);
    clip->SetObjectName("Interview");
    ASSERT_EQ(project->SaveToFile(file), QString());
  }
  struct TCase {
    const char* Name;
    QString Replacement;
    QString Why;
  } cases[] = {
      {"the same file", QString(), QString()},
      {"larger frames", large, "its frames of 128 × 48 pixels are larger than the 64 × 48 the project gives it."},
      {"not a video", broken, "its file cannot be read."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptedBoxes().Clear();
    TKProject project;
    ASSERT_EQ(project.OpenFromFile(file), QString());
    auto* clip = dynamic_cast<TKVideo*>(project.Objects[0].get());
    ASSERT_NE(clip, nullptr);
    const QString media = project.TempFolder + clip->MediaName();
    if (!c.Replacement.isEmpty()) {
      ASSERT_TRUE(QFile::remove(media));
      ASSERT_TRUE(QFile::copy(c.Replacement, media));
      // the file changed: the next read of the object looks at it again
      project.History_AddModify(clip, undoPlacement, undoIncrement);
      project.History_Undo();
    }
    for (int i = 0; i < 2; ++i) {
      clip->SetTimePosition(clip->TimeStart() + 700 + 100 * i);
      clip->FetchMediaFrame();
    }
    EXPECT_TRUE(ScriptedBoxes().Shown.empty());  // not inside the paint
    QCoreApplication::sendPostedEvents();
    if (c.Why.isEmpty()) {
      EXPECT_EQ(BitmapIndex(clip->MediaBitmap()), 8);
      EXPECT_TRUE(ScriptedBoxes().Shown.empty());
      continue;
    }
    EXPECT_FALSE(clip->MediaBitmap());
    EXPECT_EQ(clip->Reader(), nullptr);
    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Text, "The clip \"Interview\" (clip.mp4) cannot be shown: " + c.Why);
  }
}

// Clips not shown yet are budgeted by the size saved with them: a few clips claiming the largest
// frames refuse the open before anything is read or made.
TEST_F(VideoObjectTest, TheSavedSizesOfClipsCountInTheProjectsBudget) {
  const QString source = Home->File("clip.mp4");
  ASSERT_TRUE(MakeVideo(source, 64, 48, "10", 20, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  const QString file = Home->File("clips.orq");
  {
    auto project = NewProject();
    for (int i = 0; i < 5; ++i) {
      int w = 0, h = 0;
      TKObject* clip = project->AddVideo(source, w, h);
      ASSERT_NE(clip, nullptr);
      Placement(clip)->SetOriginalSize({8192, 8192});
    }
    ASSERT_EQ(project->SaveToFile(file), QString());
  }
  TWatch watch;
  TKProject project;
  const QString error = project.OpenFromFile(file);
  EXPECT_TRUE(error.startsWith("The project needs ")) << error.toStdString();
  // refused at the fourth clip, as it is read
  EXPECT_TRUE(error.contains("its pictures 1,024 MB")) << error.toStdString();
  EXPECT_EQ(watch.Opened.load(), 0);
}
