// The export engine through an encoder that keeps what it is given: frame arithmetic, sizes,
// scaling, the sound's chunks, progress and cancel, the error texts and the copy to the destination.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "ExportFixture.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKTables.h"
#include "platform/MessageBox.h"

namespace {

class ExportEngineTest : public TExportTest {};

struct TRangeCase {
  const char* Name;
  int32_t Rate, TimeEnd;
  bool Selection;
  int32_t SelStart, SelEnd, Speed;
  int64_t First, Count, Begin, Finish, Position1, PositionLast;
};

}  // namespace

TEST_F(ExportEngineTest, FramesAndPositionsFollowRateSelectionAndSpeed) {
  const TRangeCase cases[] = {
      {"10 s at 30 fps", 30, 10000, false, 0, 0, 100, 0, 299, 0, 10000, 33, 9966},
      {"at 200 %", 30, 10000, false, 0, 0, 200, 0, 149, 0, 10000, 66, 9933},
      {"GIF at 10 fps", 10, 10000, false, 0, 0, 100, 0, 99, 0, 10000, 100, 9900},
      {"selection from 5000 ms", 30, 10000, true, 5000, 8000, 100, 150, 89, 5000, 8000, 5033, 7966},
      {"end equals start", 30, 10000, true, 5000, 5000, 100, 150, 1, 5000, 5000, 5033, 5033},
      {"end before start", 30, 10000, true, 5000, 3000, 100, 150, 1, 5000, 5000, 5033, 5033},
      {"speed 0 is normal speed", 30, 10000, false, 0, 0, 0, 0, 299, 0, 10000, 33, 9966},
      {"50 %", 30, 10000, false, 0, 0, 50, 0, 598, 0, 10000, 16, 9966},
      // 24.8 days at 1000 fps and 1 %: beyond 32 bits.
      {"long at 1 %", 1000, 2147483647, false, 0, 0, 1, 0, 214748364600, 0, 2147483647, 0, 2147483646},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TKExportRange r = ExportRange(c.Rate, c.TimeEnd, c.Selection, c.SelStart, c.SelEnd, c.Speed);
    EXPECT_EQ(r.FirstFrame, c.First);
    EXPECT_EQ(r.FrameCount, c.Count);
    EXPECT_EQ(r.BeginTime, c.Begin);
    EXPECT_EQ(r.FinishTime, c.Finish);
    EXPECT_EQ(r.Position(1), c.Position1);
    EXPECT_EQ(r.Position(r.FrameCount), c.PositionLast);
  }
  // The sound of a selection from 5000 ms at 30 fps starts at byte 46 + 150 × 5880.
  EXPECT_EQ(46 + ExportAudioSamplesBefore(150, 30) * 4, 882046);
  // At 24 fps the chunks take turns at 1837 and 1838 samples and an hour is exactly an hour.
  EXPECT_EQ(ExportAudioSamplesBefore(1, 24), 1837);
  EXPECT_EQ(ExportAudioSamplesBefore(2, 24), 3675);
  EXPECT_EQ(ExportAudioSamplesBefore(24 * 3600, 24), int64_t(44100) * 3600);
}

TEST_F(ExportEngineTest, AnExportReportsItsStepsAndProgressAndCopiesTheFile) {
  auto project = NewProject(320, 180, 1000);
  project->ExportOptions.Audio = false;
  const auto log = Capture(*project, false);
  EXPECT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
  EXPECT_EQ(log->VideoFrames, 30);
  EXPECT_EQ(log->FileName, project->TempFolder + QStringLiteral("clip"));
  const std::vector<QString> calls = {QStringLiteral("init:Preparing audio...|Building video...|Copying file..."),
                                      QStringLiteral("start:1"), QStringLiteral("end:1"), QStringLiteral("start:2"),
                                      QStringLiteral("end:2"),   QStringLiteral("start:3"), QStringLiteral("end:3")};
  EXPECT_EQ(Progress.Calls, calls);
  // 0 at the start, 5 before the first frame, then every tenth frame of 30, 90 and 100.
  EXPECT_EQ(Progress.Values, (std::vector<int>{0, 5, 5, 33, 62, 90, 100}));
  EXPECT_EQ(ReadBytes(Out() + QStringLiteral("/clip.mp4")), QByteArray("encoded"));
  EXPECT_EQ(Summaries, std::vector<QString>{Out() + QStringLiteral("/clip.mp4")});
  // A name with another extension, or none, gives the same files.
  for (const char* name : {"clip", "clip.video"}) {
    SCOPED_TRACE(name);
    project->ExportOptions.FileName = QString::fromLatin1(name);
    Capture(*project, false);
    EXPECT_EQ(Summaries.back(), Out() + QStringLiteral("/clip.mp4"));
  }
}

TEST_F(ExportEngineTest, OddSizesAreMadeEvenWithBlackEdgesAndHevcTakesWholeBlocks) {
  struct TCase {
    int Format, Width, Height;
  } cases[] = {{efMP4H264Software, 1282, 722}, {efMP4HEVCSoftware, 1296, 736}, {efWMV, 1282, 722},
               {efGIF, 1281, 721},           {efM4A, 0, 0}};
  auto project = NewProject(1281, 721, 1000);
  project->ExportOptions.Selection = true;  // two frames
  project->ExportOptions.Audio = false;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    project->ExportOptions.Format = c.Format;
    const auto log = Capture(*project);
    ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    EXPECT_EQ(log->Width, c.Width);
    EXPECT_EQ(log->Height, c.Height);
    if (c.Format == efM4A) {
      EXPECT_EQ(log->VideoFrames, 0);
      continue;
    }
    ASSERT_EQ(log->Frames.size(), 2u);
    const QImage& f = log->Frames[0];
    EXPECT_TRUE(ColorNear(f.pixel(1279, 719), qRgb(255, 255, 255), 2));
    for (int x = 1281; x < c.Width; ++x) EXPECT_EQ(f.pixel(x, 300), 0u) << x;
    for (int y = 721; y < c.Height; ++y) EXPECT_EQ(f.pixel(600, y), 0u) << y;
  }
}

TEST_F(ExportEngineTest, APresetOrCustomSizeScalesAsAskedOverTheBackgroundColour) {
  auto project = NewProject(320, 180, 200);
  project->ExportOptions.Audio = false;
  project->ExportOptions.VideoSize = 1;
  project->ExportOptions.Width = 640;
  project->ExportOptions.Height = 270;
  project->ExportOptions.Color = 0xFF0000;  // blue
  const QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255);
  struct TCase {
    int Scale;
    QPoint Point;
    QRgb Color;
  } cases[] = {
      // unscaled in the middle: 160..480 × 45..225
      {0, {320, 135}, white}, {0, {150, 135}, blue}, {0, {320, 40}, blue},
      // stretched over everything
      {1, {2, 2}, white}, {1, {637, 267}, white},
      // fitted: 1.5 times, 480 × 270 in the middle
      {2, {75, 135}, blue}, {2, {85, 135}, white}, {2, {320, 2}, white}, {2, {565, 135}, blue},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.Scale << " at " << c.Point.x() << "," << c.Point.y());
    project->ExportOptions.Scale = c.Scale;
    const auto log = Capture(*project);
    ASSERT_FALSE(log->Frames.empty());
    EXPECT_EQ(log->Width, 640);
    EXPECT_TRUE(ColorNear(log->Frames[0].pixel(c.Point), c.Color, 2));
  }
  // A preset: "240p" is the second size.
  project->ExportOptions.VideoSize = 2;
  const auto preset = Capture(*project, false);
  EXPECT_EQ(preset->Width, VideoSizePresets[1].Width);
  EXPECT_EQ(preset->Height, VideoSizePresets[1].Height);
}

TEST_F(ExportEngineTest, EveryFrameCarriesItsShareOfTheSound) {
  const QString wav = Home->File(QStringLiteral("count.wav"));
  ASSERT_TRUE(WriteCountingWav(wav, 300));
  auto project = NewProject(64, 36, 10000);
  project->Objects.push_back(std::make_unique<TSoundObject>(project.get(), wav, 300));
  TKProjectExportOptions& o = project->ExportOptions;

  // A selection from 5000 ms reads the sound from its 150th thirtieth of a second on.
  o.Selection = true;
  o.SelTimeStart = 5000;
  o.SelTimeEnd = 6000;
  o.AudioBitrate = 1;
  auto log = Capture(*project, false);
  ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
  EXPECT_TRUE(log->Audio);
  EXPECT_EQ(log->AudioBytesPS, 16000);
  ASSERT_EQ(log->AudioCounts.size(), 30u);
  EXPECT_EQ(log->AudioCounts, std::vector<int>(30, 1470));
  EXPECT_NEAR(log->AudioSamples[0], 150, 1);
  EXPECT_NEAR(log->AudioSamples[1], 0, 1);
  EXPECT_NEAR(log->AudioSamples[size_t(1470 * 29) * 2], 179, 1);
  EXPECT_FALSE(QFile::exists(project->TempFolder + QStringLiteral("kstmp.wav")));

  // At 24 fps no sample is dropped: the chunks add up to the frames' time.
  o.Selection = false;
  o.FramePS = 24;
  log = Capture(*project, false);
  ASSERT_EQ(log->AudioCounts.size(), 240u);
  EXPECT_EQ(log->AudioCounts[0], 1837);
  EXPECT_EQ(log->AudioCounts[1], 1838);
  int64_t total = 0;
  for (int n : log->AudioCounts) total += n;
  EXPECT_EQ(total, 441000);
  // The last thirtieth of the sound arrives at the end, not half a second early.
  EXPECT_NEAR(log->AudioSamples[size_t(total - 1) * 2], 299, 1);

  // Half speed: the sound is slowed down into "kstmp.wav", with and without its pitch.
  o.FramePS = 30;
  o.VideoSpeed = 50;
  for (bool pitch : {true, false}) {
    SCOPED_TRACE(pitch);
    o.AudioPitch = pitch;
    QFile::remove(project->TempFolder + QStringLiteral("kstmp.wav"));
    log = Capture(*project, false);
    ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    EXPECT_TRUE(QFile::exists(project->TempFolder + QStringLiteral("kstmp.wav")));
    EXPECT_EQ(log->VideoFrames, 599);
    EXPECT_EQ(log->AudioCounts.size(), 599u);
    // Slowed sound runs twice as long: the second half of the output still has sound.
    EXPECT_NEAR(log->AudioSamples[size_t(1470 * 560) * 2], 280, 3);
  }

  // A GIF has no sound and takes its own frame rate.
  o.VideoSpeed = 100;
  o.Format = efGIF;
  QFile::remove(project->TempFolder + QStringLiteral("ktmp.wav"));
  log = Capture(*project, false);
  EXPECT_FALSE(log->Audio);
  EXPECT_EQ(log->FramePS, 10);
  EXPECT_EQ(log->VideoFrames, 100);
  EXPECT_TRUE(log->AudioCounts.empty());
  EXPECT_FALSE(QFile::exists(project->TempFolder + QStringLiteral("ktmp.wav")));
}

TEST_F(ExportEngineTest, AProjectWithoutSoundGetsSilenceAndM4aRunsTheLoopWithoutPictures) {
  auto project = NewProject(64, 36, 1000);
  project->ExportOptions.Format = efM4A;
  project->ExportOptions.FileName = QStringLiteral("Tön – 音.m4a");
  const auto log = Capture(*project, false);
  ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
  EXPECT_EQ(log->VideoFrames, 0);
  EXPECT_EQ(log->AudioCounts.size(), 30u);
  EXPECT_TRUE(std::all_of(log->AudioSamples.begin(), log->AudioSamples.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(Summaries, std::vector<QString>{Out() + QStringLiteral("/Tön – 音.m4a")});
}

TEST_F(ExportEngineTest, CancelStopsAtATenthFrameAndLeavesNoDestination) {
  auto project = NewProject(64, 36, 10000);
  project->ExportOptions.Audio = false;
  Progress.CancelAtCall = 4;  // 0, 5, frame 0, frame 10
  const auto log = Capture(*project, false);
  EXPECT_EQ(log->VideoFrames, 11);
  EXPECT_FALSE(Progress.Error());
  EXPECT_EQ(Progress.Values.back(), 90);
  EXPECT_EQ(Progress.Calls.back(), QStringLiteral("end:2"));
  EXPECT_FALSE(QFile::exists(Out() + QStringLiteral("/clip.mp4")));
  // The encoder was closed normally: its file is in the working folder.
  EXPECT_TRUE(QFile::exists(project->TempFolder + QStringLiteral("clip.mp4")));
  EXPECT_TRUE(Summaries.empty());
}

// Frames are encoded on a thread of their own while later ones are painted: a failure part way
// names the frame that failed, not the one being painted, and nothing after it is encoded.
TEST_F(ExportEngineTest, AFailurePartWayNamesItsFrameAndEndsTheEncoding) {
  const QString wav = Home->File(QStringLiteral("count.wav"));
  ASSERT_TRUE(WriteCountingWav(wav, 60));
  auto project = NewProject(64, 36, 2000);
  project->Objects.push_back(std::make_unique<TSoundObject>(project.get(), wav, 60));
  auto log = std::make_shared<TCaptureLog>();
  log->KeepFrames = false;
  log->FailVideoAt = 25;
  ExportHooks().CreateEncoder = [log](int AFormat) -> std::unique_ptr<TMFEncoder> {
    return AFormat >= 1 && AFormat <= 7 ? std::make_unique<TCaptureEncoder>(log) : nullptr;
  };
  ExportProjectToFile(project.get(), Progress);
  EXPECT_TRUE(Progress.Error());
  EXPECT_EQ(ExportErrorText, QStringLiteral("Cannot encode the video frame [1,64x36,80004005_3] at position 833"));
  EXPECT_EQ(log->VideoFrames, 26);
  // The sound of every frame before the failed one, in order: its samples count the frames.
  ASSERT_EQ(log->AudioCounts.size(), 25u);
  for (size_t f = 0; f < 25; ++f) EXPECT_NEAR(log->AudioSamples[f * 1470 * 2], int(f), 1) << f;
  EXPECT_TRUE(QDir(Out()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportEngineTest, FailuresGiveTheirTextsAndNoDestination) {
  struct TCase {
    const char* Name;
    std::function<void(TKProjectExportOptions&, TCaptureLog&)> Set;
    QString Text;
  };
  const QString missing = Home->File(QStringLiteral("missing/"));
  const TCase cases[] = {
      {"no encoder", [](TKProjectExportOptions& o, TCaptureLog&) { o.Format = efAVI; },
       QStringLiteral("Cannot create the encoder [8,1280x720]")},
      {"frame", [](TKProjectExportOptions&, TCaptureLog& l) { l.VideoResult = E_FAIL; },
       QStringLiteral("Cannot encode the video frame [1,1280x720,80004005_3] at position 0")},
      {"audio", [](TKProjectExportOptions&, TCaptureLog& l) { l.AudioResult = E_FAIL; },
       QStringLiteral("Cannot encode the audio frame [1,1280x720,80004005_3] at position 0")},
      {"close", [](TKProjectExportOptions&, TCaptureLog& l) { l.StopResult = E_FAIL; },
       QStringLiteral(" Cannot close the encoder [1,1280x720,80004005]")},
      {"frame rate", [](TKProjectExportOptions& o, TCaptureLog&) { o.FramePS = 0; },
       QStringLiteral("Cannot export: the frame rate 0 is not valid")},
      {"GIF frame rate", [](TKProjectExportOptions& o, TCaptureLog&) { o.Format = efGIF, o.FramePSGIF = -5; },
       QStringLiteral("Cannot export: the frame rate -5 is not valid")},
      {"video size", [](TKProjectExportOptions& o, TCaptureLog&) { o.VideoSize = 10; },
       QStringLiteral("Cannot export: the video size 10 is not valid")},
      {"custom size", [](TKProjectExportOptions& o, TCaptureLog&) { o.VideoSize = 1, o.Width = 0, o.Height = 0; },
       QStringLiteral("Cannot create the bitmaps [1,0x0]")},
      {"file name", [](TKProjectExportOptions& o, TCaptureLog&) { o.FileName = QStringLiteral("../clip.mp4"); },
       QStringLiteral("Cannot export: the file name \"../clip.mp4\" is not valid")},
      {"folder", [&](TKProjectExportOptions& o, TCaptureLog&) { o.FilePath = missing; },
       QStringLiteral("Cannot export: the folder \"") + missing + QStringLiteral("\" does not exist")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto project = NewProject(1280, 720, 1000);
    project->ExportOptions.Selection = true;
    auto log = std::make_shared<TCaptureLog>();
    log->KeepFrames = false;
    c.Set(project->ExportOptions, *log);
    ExportHooks().CreateEncoder = [log](int AFormat) -> std::unique_ptr<TMFEncoder> {
      return AFormat >= 1 && AFormat <= 7 ? std::make_unique<TCaptureEncoder>(log) : nullptr;
    };
    ExportProjectToFile(project.get(), Progress);
    EXPECT_TRUE(Progress.Error());
    EXPECT_EQ(ExportErrorText, c.Text);
    EXPECT_TRUE(QDir(Out()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Summaries.empty());
  }
  // A nil project does nothing but clear the last text.
  ExportProjectToFile(nullptr, Progress);
  EXPECT_TRUE(ExportErrorText.isEmpty());
  EXPECT_FALSE(Progress.Error());
}

TEST_F(ExportEngineTest, ADestinationThatCannotBeWrittenAsksToRetryOrSaysWhereAndWhy) {
  auto project = NewProject(64, 36, 200);
  project->ExportOptions.Audio = false;
  const QString blocked = Out() + QStringLiteral("/clip.mp4");
  TAnsweringBoxes boxes;
  SetMessageBoxes(&boxes);
  const QString retryText = QStringLiteral(
      "Cannot copy clip.mp4.\rClose any programs that might be using the file and try again.");

  // Retry after the obstacle is gone completes the export.
  ASSERT_TRUE(QDir().mkpath(blocked));
  boxes.Answer = [&](const TMessageRequest&) {
    QDir(blocked).removeRecursively();
    return int(mrRetry);
  };
  Capture(*project, false);
  EXPECT_FALSE(Progress.Error());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Text, retryText);
  EXPECT_EQ(boxes.Shown[0].Buttons, mbRetryCancel);
  EXPECT_EQ(boxes.Shown[0].Icon, miError);
  EXPECT_EQ(ReadBytes(blocked), QByteArray("encoded"));
  EXPECT_EQ(Summaries.size(), 1u);

  // Cancel: one message that says where the file could not go and why, an error that is told.
  QFile::remove(blocked);
  ASSERT_TRUE(QDir().mkpath(blocked));
  boxes.Shown.clear();
  boxes.Answer = [](const TMessageRequest& ARequest) { return ARequest.Buttons == mbRetryCancel ? mrCancel : mrOK; };
  Progress = TScriptedProgress{};
  Capture(*project, false);
  SetMessageBoxes(&ScriptedBoxes());  // what every test starts with
  EXPECT_TRUE(Progress.Error());
  EXPECT_TRUE(ExportErrorText.isEmpty());
  EXPECT_TRUE(ExportErrorTold);
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[1].Text, QStringLiteral("clip.mp4 was not saved: it cannot be written to ") + Out() +
                                     QStringLiteral(".\rIs a directory."));
  EXPECT_TRUE(RecordingOpener().Folders.isEmpty());
  EXPECT_TRUE(QFileInfo(blocked).isDir());
  EXPECT_EQ(Summaries.size(), 1u);
  // The progress form stepped aside for the question.
  EXPECT_NE(std::find(Progress.Calls.begin(), Progress.Calls.end(), QStringLiteral("hide")), Progress.Calls.end());
}
