// Preview playback of the main window on a stopwatch the test moves: the playhead on the frame
// grid, the frame-rate menu, the end, the timeline scrolling along, the mute button, Stop and
// project switches while playing; once on the wall clock; and the voice-over against the sound
// server's null source.
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <csignal>
#include <sys/resource.h>

#include "TimelineFixture.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "foundation/UKServer.h"
#include "media/UAudioReader.h"
#include "media/UMFApi.h"
#include "platform/SystemInfo.h"
#include "platform/media/MediaTypes.h"
#include "recording/UKRecordingFailure.h"
#include "foundation/UKTimeTexts.h"
#include "tests/platform/audio/PulseFixtures.h"
#include "uikit/UKIcons.h"

namespace {

using TPlaybackTest = TTimelineTest;

// An audio object that counts what playback asks of it.
class TCountingAudio final : public TKObject {
public:
  explicit TCountingAudio(TKProject* AProject) : TKObject(AProject, otAudio) {}
  void PrepareAudioToPlay(int) override { ++Prepared; }
  void PlayAudio() override { ++Played; }
  void StopAudio() override { ++Stopped; }
  int Prepared = 0, Played = 0, Stopped = 0;
};

QAction* RateItem(TEditor& AEditor, int ARate) {
  for (QAction* a : AEditor.pmPlay->actions())
    if (a->property("Tag").toInt() == ARate) return a;
  return nullptr;
}

TEST_F(TPlaybackTest, PlayheadSnapsToTheFrameGrid) {
  const std::pair<int, int> cases[] = {{1016, 1000}, {1020, 1033}, {0, 0}, {16, 0}, {17, 33}, {999, 1000}, {61984, 62000}, {61983, 61967}};
  for (auto [given, snapped] : cases) {
    SCOPED_TRACE(given);
    editor->SetPlayHead(given);
    EXPECT_EQ(tl->PlayHead, snapped);
    EXPECT_EQ(editor->GetPlayHead(), snapped);
    EXPECT_EQ(project->InterfaceOptions.Timeline_PlayHead, snapped);
  }
}

TEST_F(TPlaybackTest, TenFramesASecondPlaysInTenthsAndStopsAtTheEnd) {
  Bar(0, 1000, 0);
  project->SetTimeEnd(1000);
  ASSERT_EQ(editor->pmPlay->actions().size(), 6);
  editor->pmPlayClick(RateItem(*editor, 10));
  EXPECT_TRUE(RateItem(*editor, 10)->isChecked());
  EXPECT_FALSE(RateItem(*editor, 30)->isChecked());
  editor->SetPlayHead(0);
  editor->Play();
  ASSERT_TRUE(editor->PlayerRunning());
  EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphIndex(), giStop);
  for (int t = 100; t <= 1000; t += 100) ASSERT_TRUE(ClockTo(t, t));
  // the end reaches Stop through the end timer, with the playhead at the end
  ASSERT_TRUE(WaitFor([&] { return !editor->PlayerRunning(); }));
  EXPECT_EQ(tl->PlayHead, 1000);
  // every position a tenth of a second, in order (a busy clock may hand over a later one)
  ASSERT_GE(Positions.size(), 2u);
  EXPECT_EQ(Positions.front(), 0);
  for (size_t i = 1; i < Positions.size(); ++i) {
    EXPECT_GT(Positions[i], Positions[i - 1]);
    EXPECT_EQ(Positions[i] % 100, 0) << Positions[i];
  }
  EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphIndex(), giPlay);
  EXPECT_EQ(project->StartPlay, 0);
  EXPECT_EQ(project->StopPlay, 1000);
}

TEST_F(TPlaybackTest, TheTimelineScrollsAlongWithItsBarGuarded) {
  Bar(0, 60000, 0);
  editor->UpdateMAXTimelineHScrollbar();
  editor->SetPlayHead(0);
  editor->Play();
  const int view = int((tl->width() - tl->LeftSpace) / tl->PixelPF * 1000 / 30);
  const int beyond = SnapToFrame(view + 2000);
  ASSERT_TRUE(ClockTo(beyond, beyond));
  const int head = tl->PlayHead;
  EXPECT_EQ(tl->StartTime, head - 500);
  QScrollBar* bar = editor->panelTimeline->sbhtimeline;
  EXPECT_EQ(bar->value(), int(std::lround((head - 500) * 30 / 1000.0)));
  EXPECT_EQ(TagOf(bar), 0);
  editor->Stop();
  EXPECT_FALSE(editor->PlayerRunning());
  EXPECT_EQ(project->StopPlay, tl->PlayHead);
}

TEST_F(TPlaybackTest, MuteAndSoundFollowPlayback) {
  auto owned = std::make_unique<TCountingAudio>(project);
  TCountingAudio* audio = owned.get();
  project->Objects.push_back(std::move(owned));
  project->SetTimeEnd(5000);
  for (const bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "sound on");
    audio->Prepared = audio->Played = audio->Stopped = 0;
    editor->panelPlayer->btnMuteSound->setChecked(muted);
    EXPECT_EQ(editor->panelPlayer->btnMuteSound->GlyphIndex(), muted ? giMuted : giSound);
    editor->SetPlayHead(0);
    editor->Play();
    ASSERT_TRUE(ClockTo(100, 100));
    editor->Stop();
    EXPECT_EQ(audio->Prepared, muted ? 0 : 1);
    EXPECT_EQ(audio->Played > 0, !muted);
    EXPECT_EQ(audio->Stopped, 1);
  }
}

TEST_F(TPlaybackTest, RapidPlayStopAndSwitchingProjectsWhilePlaying) {
  Bar(0, 5000, 0);
  for (int i = 0; i < 20; ++i) {
    editor->Play();
    editor->Stop();
    ASSERT_FALSE(editor->PlayerRunning());
  }
  // the end timer of a finished run does not stop the next one
  editor->Play();
  editor->PlayerEndPlay(5000);
  editor->Stop();
  editor->SetPlayHead(0);
  editor->Play();
  QCoreApplication::processEvents();
  EXPECT_TRUE(editor->PlayerRunning());
  // a new project stops the clock first; no position of the old one reaches it
  TKProject* other = NewProject();
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(editor->PlayerRunning());
  editor->scStyledFormTabs0Click(1);
  EXPECT_EQ(editor->ActiveProject, project);
  EXPECT_FALSE(editor->PlayerRunning());
  // nothing without an active project
  editor->SetActiveProject(nullptr);
  editor->Play();
  EXPECT_FALSE(editor->PlayerRunning());
}

// The highest alpha of the button's glyph as drawn in AMode.
int GlyphAlpha(TKGlyphButton* AButton, QIcon::Mode AMode) {
  const QImage img = AButton->icon().pixmap(QSize(24, 24), 1.0, AMode).toImage();
  int alpha = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) alpha = std::max(alpha, qAlpha(img.pixel(x, y)));
  return alpha;
}

TEST_F(TPlaybackTest, ThePlayGlyphRestsFaintAndShowsInFullWhilePlaying) {
  Bar(0, 5000, 0);
  TKPlayerBar* bar = editor->panelPlayer;
  TKGlyphButton* play = bar->btnPlay;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(play->GlyphIndex(), giPlay);
    EXPECT_EQ(GlyphAlpha(play, QIcon::Normal), 50);
    EXPECT_EQ(GlyphAlpha(play, QIcon::Active), 255);  // under the mouse
    editor->Play();
    EXPECT_EQ(play->GlyphIndex(), giStop);
    EXPECT_EQ(GlyphAlpha(play, QIcon::Normal), 255);
    editor->Stop();
  }
  // the microphone's level as the glyph's colour: green at 0, red at 100
  const std::pair<int, TColor> levels[] = {{0, 0x008000}, {100, 0x0000FF}, {50, 16511}, {-3, 0x008000}, {140, 0x0000FF}};
  for (auto [level, color] : levels) {
    SCOPED_TRACE(level);
    EXPECT_EQ(TKPlayerBar::MicLevelColor(level), color);
  }
}

TEST_F(TEditorTest, PlaysOnTheWallClock) {
  TKProject* p = NewProject();
  ASSERT_NE(p, nullptr);
  p->SetTimeEnd(300);
  editor->SetPlayHead(0);
  editor->Play();
  ASSERT_TRUE(WaitFor([&] { return !editor->PlayerRunning(); }));
  EXPECT_EQ(editor->Timeline->PlayHead, 300);
}

// The kind of a voice-over in these tests: its length is the recorded file's; a file that cannot
// be read fails the way a damaged recording does.
bool FailAudio = false;
class TRecordedAudio final : public TKObject {
public:
  explicit TRecordedAudio(TKProject* AProject) : TKObject(AProject, otAudio) {}
  bool LoadMedia(const QString& AFileName, int&, int&, const QString&) override {
    if (FailAudio) return false;
    if (!QFileInfo::exists(AFileName)) return false;
    File = AFileName;
    TAudioReader reader;
    if (reader.OpenFile(AFileName, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) && reader.Duration() > 0)
      SetTimeEnd(TimeStart() + int(reader.Duration()));
    return true;
  }
  QString File;
};
std::unique_ptr<TKObject> VoiceOverKinds(TKProject* AProject, TKObjectType AType) {
  if (AType == otAudio) return std::make_unique<TRecordedAudio>(AProject);
  return nullptr;
}

// The microphone: a source of the test's own that hums at 440 Hz.
class TVoiceOverTest : public TTimelineTest {
protected:
  void SetUp() override {
    TTimelineTest::SetUp();
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    static int counter = 0;
    const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    MicName = QStringLiteral("Orlendra_Test_Voice_") + tag;
    MicModule = pulse::Pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                              QStringLiteral("source_name=orl_test_voice_") + tag, QStringLiteral("frequency=440"),
                              QStringLiteral("source_properties=device.description=") + MicName});
    ASSERT_FALSE(MicModule.isEmpty());
    Settings.MicName.Set(MicName);
    LoadMediaFoundation();
    Bar(0, 60000, 0);
    FailAudio = false;
    SetObjectFactory(&VoiceOverKinds);
  }
  void TearDown() override {
    editor->Stop();
    RegisterObjectKinds();
    if (!MicModule.isEmpty()) pulse::Pactl({QStringLiteral("unload-module"), MicModule});
    Settings.MicName.Clear();
    TTimelineTest::TearDown();
  }
  // The voice-over as its command runs it, stopped once the microphone has been heard.
  void Record() {
    editor->Stop();
    editor->SetPlayHead(5000);
    editor->FStartRecordPlayHead = editor->GetPlayHead();
    editor->StartMic();
    const int64_t recording = MonotonicMs();
    editor->Play();
    ASSERT_TRUE(editor->VoiceOverRecording());
    // two level reports of the microphone; the play glyph takes the level's colour
    for (int i = 0; i < 2; ++i) {
      editor->FAudioMicLevel = 0;
      ASSERT_TRUE(WaitFor([&] { return editor->FAudioMicLevel > 0; }));
      EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphColor, TKPlayerBar::MicLevelColor(editor->FAudioMicLevel));
    }
    // Packets read do not say how much was recorded: this source hands out two seconds at a time,
    // dated before they are read, the first of them before the recording began. A recording of a
    // tenth of a second is more than a thirtieth, the least that makes a file.
    ASSERT_TRUE(WaitFor([&] { return MonotonicMs() - recording >= 100; }));
    ASSERT_TRUE(ClockTo(100, 5100));
    editor->Stop();
    EXPECT_FALSE(editor->VoiceOverRecording());
    EXPECT_EQ(editor->FAudioMicLevel, 0);
    EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphColor, clBtnText);
  }
  QString MicName, MicModule;
};

TEST_F(TVoiceOverTest, AddsTheRecordingAtItsStartSelectedAndPutsThePlayheadBack) {
  const size_t before = project->Objects.size();
  Record();
  ASSERT_EQ(project->Objects.size(), before + 1);
  auto* voice = dynamic_cast<TRecordedAudio*>(project->Objects.back().get());
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(QFileInfo(voice->File).fileName(), QStringLiteral("mic.m4a"));
  EXPECT_EQ(voice->TimeStart(), 5000);
  EXPECT_GT(voice->TimeEnd(), 5000);
  EXPECT_EQ(project->SelectedObject, voice);
  EXPECT_EQ(tl->PlayHead, 5000);
}

TEST_F(TVoiceOverTest, AFailedAddIsReportedAndTheRecordingKept) {
  FailAudio = true;
  const size_t before = project->Objects.size();
  Record();
  EXPECT_EQ(project->Objects.size(), before);
  ASSERT_FALSE(ScriptedBoxes().Shown.empty());
  EXPECT_TRUE(LastText().startsWith(QStringLiteral("The voice-over cannot be added")));
  const QString kept = project->TempFolder + QStringLiteral("mic 1.m4a");
  EXPECT_TRUE(LastText().contains(kept)) << LastText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(kept));
  // the next voice-over leaves it alone
  Record();
  EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST_F(TVoiceOverTest, AFileThatCannotGrowEndsItAndTheUserIsTold) {
  const size_t before = project->Objects.size();
  editor->Stop();
  editor->SetPlayHead(5000);
  editor->FStartRecordPlayHead = editor->GetPlayHead();
  editor->StartMic();
  editor->Play();
  ASSERT_TRUE(editor->VoiceOverRecording());
  // Once the recording's file holds some sound (its first fragment of about half a second, past the
  // header), the system lets no file of this process grow much further, as a full disk would.
  const QString file = project->TempFolder + QStringLiteral("mic.m4a");
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(file).size() > 2048; }));
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = rlim_t(QFileInfo(file).size() + 1024);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool ended = WaitFor([&] { return !editor->VoiceOverRecording(); });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(ended);

  EXPECT_FALSE(editor->PlayerRunning());
  ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u) << ScriptedBoxes().Shown.front().Text.toStdString();
  EXPECT_EQ(LastText(), RecordingFailureText(E_FILE_TOO_LARGE));
  // What was recorded until then is in the project.
  ASSERT_EQ(project->Objects.size(), before + 1);
  auto* voice = dynamic_cast<TRecordedAudio*>(project->Objects.back().get());
  ASSERT_NE(voice, nullptr);
  // at least the first fragment, which was in the file before it could not grow
  EXPECT_GE(voice->TimeEnd(), 5500);
}

}  // namespace

