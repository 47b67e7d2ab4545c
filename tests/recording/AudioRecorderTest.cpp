// The audio recorder against the test run's sound server: a tone that the player plays into the
// default sink, recorded from the sink's monitor and from recording endpoints remapped from it in
// other formats; the meter, the volume and the size on their way to the owner; pauses; the live
// recorder's ring; the stop protocol; and the saver's end. These tests hold the default sink alone
// (a ctest resource lock).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "media/UAudioPlayer.h"
#include "media/UMFApi.h"
#include "platform/SystemInfo.h"
#include "recording/UCircleBuffer.h"
#include "tests/recording/RecordingFixtures.h"
#include "tests/support/DrivenClock.h"

namespace {

using rec::TEvents;
using rec::TRemapSource;

// Waits for ACount more level messages than AEvents holds now: packets the capture thread handled.
bool WaitForLevels(const TEvents& AEvents, size_t ACount) {
  const size_t target = AEvents.Levels.size() + ACount;
  return pulse::WaitFor([&] { return AEvents.Levels.size() >= target; });
}

bool HasLevelAbove0(const TEvents& AEvents, size_t AFrom) {
  for (size_t i = AFrom; i < AEvents.Levels.size(); ++i)
    if (AEvents.Levels[i] > 0) return true;
  return false;
}

class AudioRecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    LoadMediaFoundation();
    SetRecordingSteps(&Log);
    Sink = pulse::Pactl({QStringLiteral("get-default-sink")});
    ASSERT_FALSE(Sink.isEmpty());
  }
  void TearDown() override {
    SetRecordingSteps(nullptr);
    pulse::Pactl({QStringLiteral("set-sink-mute"), Sink, QStringLiteral("0")});
    pulse::Pactl({QStringLiteral("set-sink-volume"), Sink, QStringLiteral("100%")});
  }
  // A long 440 Hz tone at a quarter of full scale, playing into the default sink.
  void PlayTone() {
    const QString file = Dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(audio::WriteWav(file, 44100, 2, false, 60 * 44100, audio::Tone(440, 44100, 8000)));
    ASSERT_TRUE(Player.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
    Player.Play();
  }
  QString Monitor() const { return Sink + QStringLiteral(".monitor"); }
  // Starts ARecorder on the recording endpoint ADescription with the file "mic", and waits until its
  // sound has reached the recorder (a loaded machine may take a while to start the player).
  void StartHearing(TMFAudioRecorder& ARecorder, TEvents& AEvents, const QString& ADescription) {
    AEvents.Watch(ARecorder);
    ARecorder.SetParams(1, 44100, 24000, 1000, Path("mic"), true, ADescription);
    ARecorder.Start(false);
    ASSERT_TRUE(pulse::WaitFor([&] { return HasLevelAbove0(AEvents, 0); }));
  }
  QString Path(const char* AName) const { return Dir.filePath(QString::fromLatin1(AName)); }

  rec::TStepLog Log;
  QString Sink;
  QTemporaryDir Dir;
  TAudioPlayer Player;
};

// Suspends the source for 1.5 s from now and lets it run 2.5 s after it resumes (a resumed source too
// gives its first audio up to a second later); AQuiet and AResumed are counted from AStart.
void SuspendAWhile(const QString& ASource, int64_t AStart, int64_t& AQuiet, int64_t& AResumed) {
  AQuiet = MonotonicMs() - AStart;
  ASSERT_FALSE(pulse::Pactl({QStringLiteral("suspend-source"), ASource, QStringLiteral("1")}).isNull());
  ASSERT_TRUE(WaitUntil([&] { return MonotonicMs() - AStart >= AQuiet + 1500; }));
  ASSERT_FALSE(pulse::Pactl({QStringLiteral("suspend-source"), ASource, QStringLiteral("0")}).isNull());
  AResumed = MonotonicMs() - AStart;
  ASSERT_TRUE(WaitUntil([&] { return MonotonicMs() - AStart >= AResumed + 2500; }));
}

// SuspendAWhile, then the recording stops; ALength: how long it ran from AStart.
void SuspendAWhileAndStop(TMFAudioRecorder& ARecorder, const QString& ASource, int64_t AStart, int64_t& AQuiet,
                          int64_t& AResumed, int64_t& ALength) {
  ASSERT_NO_FATAL_FAILURE(SuspendAWhile(ASource, AStart, AQuiet, AResumed));
  ARecorder.SetRecording(false);
  ALength = MonotonicMs() - AStart;
  ARecorder.Terminate();
  ARecorder.Stop();
}

// The 440 Hz tone's amplitude in a 44.1 kHz stereo sound from AFromMs to AToMs; -1 outside it.
double ToneBetween(const rec::TSound& ASound, int64_t AFromMs, int64_t AToMs) {
  const size_t from = size_t(AFromMs) * 441 / 10 * 2, to = size_t(AToMs) * 441 / 10 * 2;
  if (to > ASound.Values.size() || from >= to) return -1.0;
  return audio::BlockToneAmplitude({ASound.Values.begin() + ptrdiff_t(from), ASound.Values.begin() + ptrdiff_t(to)},
                                   2, 0, 44100, 440);
}

}  // namespace

TEST_F(AudioRecorderTest, SystemSoundWithItsMeterVolumeAndSize) {
  TMFAudioRecorder recorder;
  TEvents ev;
  ev.Watch(recorder);
  recorder.SetParams(0, 44100, 24000, 1000, Path("sound"), true, QString());
  recorder.Start(false);
  // The volume once at the start, and the meter before recording: silence while nothing plays.
  ASSERT_TRUE(pulse::WaitFor([&] { return !ev.Volumes.empty() && ev.Levels.size() >= 3; }));
  EXPECT_EQ(ev.Volumes.front(), std::make_pair(100, 0));
  EXPECT_EQ(*std::max_element(ev.Levels.begin(), ev.Levels.end()), 0);
  EXPECT_EQ(recorder.Volume(), 100);
  EXPECT_FALSE(recorder.Mute());

  PlayTone();
  ASSERT_TRUE(pulse::WaitFor([&] { return HasLevelAbove0(ev, 0); }));
  recorder.SetRecording(true);
  QElapsedTimer recording;
  recording.start();
  ASSERT_TRUE(pulse::WaitFor([&] { return ev.Sizes.size() >= 2 && ev.LastSize() > ev.Sizes.front(); }));

  // Muted while recording: the meter shows 0 once the mute is told.
  pulse::Pactl({QStringLiteral("set-sink-mute"), Sink, QStringLiteral("1")});
  ASSERT_TRUE(pulse::WaitFor([&] { return !ev.Volumes.empty() && ev.Volumes.back().second == 1; }));
  ASSERT_TRUE(pulse::WaitFor([&] { return !ev.Levels.empty() && ev.Levels.back() == 0; }));
  ASSERT_TRUE(WaitForLevels(ev, 5));
  EXPECT_EQ(*std::max_element(ev.Levels.end() - 5, ev.Levels.end()), 0);
  EXPECT_TRUE(recorder.Mute());
  recorder.SetMute(false);
  ASSERT_TRUE(pulse::WaitFor([&] { return ev.Volumes.back().second == 0; }));
  const size_t unmuted = ev.Levels.size();
  ASSERT_TRUE(pulse::WaitFor([&] { return HasLevelAbove0(ev, unmuted); }));

  pulse::Pactl({QStringLiteral("set-sink-volume"), Sink, QStringLiteral("50%")});
  ASSERT_TRUE(pulse::WaitFor([&] { return ev.Volumes.back() == std::make_pair(50, 0); }));
  EXPECT_EQ(recorder.Volume(), 50);
  recorder.SetVolume(100);
  ASSERT_TRUE(pulse::WaitFor([&] { return ev.Volumes.back() == std::make_pair(100, 0); }));

  ASSERT_TRUE(pulse::WaitFor([&] { return ev.LastSize() >= 40; }));
  recorder.Terminate();
  const int64_t recorded = recording.elapsed();
  recorder.Stop();
  Player.Stop();

  const rec::TSound sound = rec::ReadSound(Path("sound.m4a"));
  ASSERT_GT(sound.Duration, 0);
  EXPECT_NEAR(double(sound.Duration), double(recorded), 300 + recorded * 0.15);
  const std::vector<int16_t> heard = rec::Audible(sound.Values);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(rec::DominantFrequency(heard), 440.0);
  EXPECT_TRUE(Log.Reports.isEmpty()) << Log.Reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(AudioRecorderTest, MicrophoneInOtherFormatsWithAPause) {
  PlayTone();
  struct TCase {
    const char* Name;
    int Rate, Channels;
    bool Pause;
  };
  const TCase cases[] = {
      {"44.1 kHz stereo, paused for a while", 44100, 2, true},
      {"48 kHz mono", 48000, 1, false},
      {"six channels", 44100, 6, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRemapSource source(Monitor(), c.Rate, c.Channels);
    ASSERT_TRUE(source.Loaded());
    const QString file = Path("mic");
    QFile::remove(file + QStringLiteral(".m4a"));
    TMFAudioRecorder recorder;
    TEvents ev;
    ev.Watch(recorder);
    recorder.SetParams(1, 44100, 24000, 1000, file, true, source.Description);
    recorder.Start(false);
    ASSERT_TRUE(pulse::WaitFor([&] { return HasLevelAbove0(ev, 0); }));

    QElapsedTimer stretch;
    recorder.SetRecording(true);
    stretch.start();
    ASSERT_TRUE(pulse::WaitFor([&] { return ev.LastSize() >= 16; }));
    int64_t on = 0, off = 0;
    if (c.Pause) {
      on = stretch.elapsed();
      recorder.SetRecording(false);
      stretch.restart();
      // Packets enough to tell in the file's length; the meter goes on meanwhile.
      ASSERT_TRUE(WaitForLevels(ev, 60));
      off = stretch.elapsed();
      recorder.SetRecording(true);
      stretch.restart();
      const int size = ev.LastSize();
      ASSERT_TRUE(pulse::WaitFor([&] { return ev.LastSize() >= size + 16; }));
    }
    recorder.Terminate();
    on += stretch.elapsed();
    recorder.Stop();

    const rec::TSound sound = rec::ReadSound(file + QStringLiteral(".m4a"));
    ASSERT_GT(sound.Duration, 0);
    EXPECT_NEAR(double(sound.Duration), double(on), 300 + on * 0.15) << "paused " << off << " ms";
    const std::vector<int16_t> heard = rec::Audible(sound.Values);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(rec::DominantFrequency(heard), 440.0);
  }
  Player.Stop();
}

TEST_F(AudioRecorderTest, WithoutAFileNameOnlyTheLiveRingIsFed) {
  TMFAudioRecorder recorder;
  TEvents ev;
  ev.Watch(recorder);
  recorder.SetParams(1, 44100, 24000, 1000, QString(), true, QString());
  recorder.Start(false);
  EXPECT_EQ(recorder.Saver(), nullptr);
  TCircleBufferThread ring(44100 * 40);
  recorder.SetVRBuffer(&ring);
  ASSERT_TRUE(WaitForLevels(ev, 5));
  EXPECT_EQ(ring.CanReadCount(), 0);  // not recording yet
  recorder.SetRecording(true);
  ASSERT_TRUE(pulse::WaitFor([&] { return ring.CanReadCount() >= 44100; }));
  recorder.SetVRBuffer(nullptr);
  const int held = ring.CanReadCount();
  EXPECT_EQ(held % 4, 0);
  ASSERT_TRUE(WaitForLevels(ev, 5));
  EXPECT_EQ(ring.CanReadCount(), held);
  recorder.Terminate();
  recorder.Stop();
  EXPECT_TRUE(Dir.isValid() && QDir(Dir.path()).entryList(QDir::Files).isEmpty());
  // A capture thread the machine holds back past the live ring's clock loses that audio, and says
  // so; nothing else is reported.
  EXPECT_TRUE(Log.Reports.filter(QStringLiteral(" lost ")).size() == Log.Reports.size())
      << Log.Reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(AudioRecorderTest, StopLeavesItsMarkersAndReportsAnEncoderFailure) {
  TMFAudioRecorder recorder;
  TEvents ev;
  ev.Watch(recorder);
  // A folder that does not exist: the encoder cannot start.
  recorder.SetParams(1, 44100, 24000, 1000, Path("missing/mic"), true, QString());
  recorder.Start(false);
  recorder.SetRecording(true);
  // The saver posts its size with its first chunk, after it tried to start the encoder.
  ASSERT_TRUE(pulse::WaitFor([&] { return !ev.Sizes.empty(); }));
  EXPECT_EQ(ev.Sizes.front(), 0);
  recorder.Terminate();
  recorder.Stop();

  ASSERT_EQ(Log.Reports.size(), 1);
  EXPECT_TRUE(Log.Reports[0].startsWith(QStringLiteral("Error:B:AudioSaverThread_wf_11"))) << Log.Reports[0].toStdString();
  EXPECT_TRUE(Log.Reports[0].endsWith(QStringLiteral("-1"))) << Log.Reports[0].toStdString();

  // The markers in order, each poll while a thread winds down with its count.
  QStringList fixed;
  for (const QString& s : Log.Steps) {
    const QRegularExpression polled(QStringLiteral("^B:Audio(Recorder|Saver)Thread_wf_[0-9A-F-]+_[0-9]+$"));
    if (!polled.match(s).hasMatch()) fixed << s;
  }
  ASSERT_EQ(fixed.size(), 9) << fixed.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(fixed[0], QStringLiteral("B:AudioRecorderThread"));
  EXPECT_TRUE(fixed[1].startsWith(QStringLiteral("B:AudioRecorderThread_wf_11"))) << fixed[1].toStdString();
  EXPECT_EQ(fixed[2], QStringLiteral("B:AudioRecorderThread_waitfor"));
  EXPECT_EQ(fixed[3], QStringLiteral("B:AudioRecorderThread_free"));
  EXPECT_EQ(fixed[4], Log.Reports[0].mid(6));
  EXPECT_EQ(fixed[5], QStringLiteral("B:AudioSaverThread_waitfor"));
  EXPECT_EQ(fixed[6], QStringLiteral("B:AudioSaverThread_Free"));
  EXPECT_EQ(fixed[7], QStringLiteral("B:AudioRecorder_free"));
  EXPECT_EQ(fixed[8], QStringLiteral("B:AudioRecorder_End"));
  EXPECT_FALSE(QFileInfo::exists(Path("missing/mic.m4a")));
}

TEST_F(AudioRecorderTest, SourceThatGoesAwayKeepsWhatWasRecorded) {
  PlayTone();
  TRemapSource source(Monitor(), 44100, 2);
  ASSERT_TRUE(source.Loaded());
  TMFAudioRecorder recorder;
  TEvents ev;
  ASSERT_NO_FATAL_FAILURE(StartHearing(recorder, ev, source.Description));
  recorder.SetRecording(true);
  ASSERT_TRUE(pulse::WaitFor([&] { return ev.LastSize() >= 20; }));
  source.Unload();
  recorder.Terminate();
  recorder.Stop();
  Player.Stop();
  const rec::TSound sound = rec::ReadSound(Path("mic.m4a"));
  EXPECT_GE(sound.Duration, 700);
  const std::vector<int16_t> heard = rec::Audible(sound.Values);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(rec::DominantFrequency(heard), 440.0);
}

// In the saved file and in the live recorder's ring alike: the time before the source's first audio
// and the time it was suspended are silence in their place, so that what follows keeps its time.
TEST_F(AudioRecorderTest, ATimeTheSourceGaveNothingIsSilenceInItsPlace) {
  PlayTone();
  TRemapSource source(Monitor(), 44100, 2);
  ASSERT_TRUE(source.Loaded());
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "live ring" : "saved file");
    TMFAudioRecorder recorder;
    TCircleBufferThread ring(44100 * 4 * 15);
    recorder.SetParams(1, 44100, 24000, 1000, live ? QString() : Path("mic"), true, source.Description);
    recorder.Start(false);
    if (live) recorder.SetVRBuffer(&ring);
    ASSERT_TRUE(recorder.WaitCapturing(30000));
    const int64_t start = MonotonicMs();
    recorder.SetRecording(true);
    // (The monitor gives its first audio up to a second after the stream starts.)
    ASSERT_TRUE(WaitUntil([&] { return MonotonicMs() - start >= 2500; }));
    // A suspended source gives its streams nothing until it resumes.
    int64_t quiet = 0, resumed = 0, length = 0;
    ASSERT_NO_FATAL_FAILURE(SuspendAWhileAndStop(recorder, source.Name, start, quiet, resumed, length));

    rec::TSound sound;
    if (live) {
      sound.Values.resize(size_t(ring.CanReadCount()) / 2);
      ring.Read(sound.Values.data(), ring.CanReadCount());
      sound.Duration = int64_t(sound.Values.size() / 2 * 1000 / 44100);
    } else {
      sound = rec::ReadSound(Path("mic.m4a"));
    }
    EXPECT_NEAR(double(sound.Duration), double(length), 50);
    // The tone before and after, silence while the source was suspended, each in its own time.
    EXPECT_GT(ToneBetween(sound, 1500, quiet - 200), 4000);
    EXPECT_LT(ToneBetween(sound, quiet + 300, resumed - 300), 100);
    EXPECT_GT(ToneBetween(sound, resumed + 1500, length - 200), 4000);
  }
  Player.Stop();
}

// A sound server that does not answer when the recording starts (held back on a busy machine) is
// asked again: the recording gets the sound from when it answers, silence before, and lasts as long.
TEST_F(AudioRecorderTest, ASourceThatOpensOnlyAfterTheStartIsRecordedFromThenOn) {
  PlayTone();
  TMFAudioRecorderThread::FailOpensForTests(2);
  TMFAudioRecorder recorder;
  recorder.SetParams(0, 44100, 24000, 1000, Path("sound"), true, QString());
  recorder.Start(false);
  const int64_t start = MonotonicMs();
  recorder.SetRecording(true);
  ASSERT_TRUE(WaitUntil([&] { return recorder.WaitCapturing(0); }));
  const int64_t opened = MonotonicMs() - start;
  EXPECT_GE(opened, 1500) << "two openings failed, a second apart";
  // (The monitor gives its first audio up to a second after the stream starts.)
  ASSERT_TRUE(WaitUntil([&] { return MonotonicMs() - start >= opened + 3000; }));
  recorder.SetRecording(false);
  const int64_t length = MonotonicMs() - start;
  recorder.Terminate();
  recorder.Stop();

  const rec::TSound sound = rec::ReadSound(Path("sound.m4a"));
  EXPECT_NEAR(double(sound.Duration), double(length), 50);
  EXPECT_LT(ToneBetween(sound, 100, opened - 100), 100);
  EXPECT_GT(ToneBetween(sound, opened + 1500, length - 200), 4000);
  Player.Stop();
}

// A capture that got no processor for a while, its own thread or the stream's client thread, loses
// nothing and adds nothing: what waited in the stream goes in its own time, not after silence put in
// for the wait. A time the source really gave nothing for, later on, is still silence in its place.
TEST_F(AudioRecorderTest, AThreadThatWaitedForAProcessorAddsNoTime) {
  PlayTone();
  TRemapSource source(Monitor(), 44100, 2);
  ASSERT_TRUE(source.Loaded());
  struct TCase {
    const char* Name;
    bool Thread, Client;
  };
  const TCase cases[] = {
      {"the recorder's thread held", true, false},
      {"the stream's client thread held", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(Path("mic.m4a"));
    TMFAudioRecorder recorder;
    recorder.SetParams(1, 44100, 24000, 1000, Path("mic"), true, source.Description);
    recorder.Start(false);
    ASSERT_TRUE(recorder.WaitCapturing(30000));
    TMFAudioRecorderThread& thread = *recorder.RecorderThread();
    const int64_t start = MonotonicMs();
    recorder.SetRecording(true);
    // (The monitor gives its first audio up to a second after the stream starts.)
    ASSERT_TRUE(WaitUntil([&] { return MonotonicMs() - start >= 2000; }));
    const int64_t held = MonotonicMs() - start;
    if (c.Thread) thread.HoldForTests(true);
    if (c.Client) thread.HoldClientForTests(true);
    // (Released before any check, so that a failure cannot leave the stream's client locked.)
    const bool waited = WaitUntil([&] { return MonotonicMs() - start >= held + 700; });
    if (c.Client) thread.HoldClientForTests(false);
    if (c.Thread) thread.HoldForTests(false);
    ASSERT_TRUE(waited);
    const int64_t released = MonotonicMs() - start;
    ASSERT_TRUE(WaitUntil([&] { return MonotonicMs() - start >= released + 1500; }));
    int64_t quiet = 0, resumed = 0, length = 0;
    ASSERT_NO_FATAL_FAILURE(SuspendAWhileAndStop(recorder, source.Name, start, quiet, resumed, length));

    const rec::TSound sound = rec::ReadSound(Path("mic.m4a"));
    EXPECT_NEAR(double(sound.Duration), double(length), 50)
        << "held " << held << " to " << released << " ms, suspended " << quiet << " to " << resumed << " ms";
    // The tone in every quarter second from before the hold to the suspension, so that no silence
    // went in for the hold; then silence where the source was suspended, and the tone after it.
    for (int64_t at = 1500; at + 250 <= quiet - 150; at += 250)
      EXPECT_GT(ToneBetween(sound, at, at + 250), 4000) << "at " << at << " ms";
    EXPECT_LT(ToneBetween(sound, quiet + 300, resumed - 300), 100);
    EXPECT_GT(ToneBetween(sound, resumed + 1500, length - 200), 4000);
  }
  Player.Stop();
}

// A source of a fixed latency of two seconds hands on two seconds at once, one of a normal latency a
// period at a time: from either the recording holds the tone from its start to its end, with nothing
// lost and nothing reported.
TEST_F(AudioRecorderTest, TheToneWithoutGapsWhateverBlocksTheSourceHandsOn) {
  PlayTone();
  for (const bool blocks : {true, false}) {
    SCOPED_TRACE(blocks ? "two seconds at once" : "a period at a time");
    pulse::TSineSource sine(440);
    TRemapSource remap(Monitor(), 44100, 2);
    ASSERT_TRUE(blocks ? sine.Loaded() : remap.Loaded());
    QFile::remove(Path("mic.m4a"));
    TMFAudioRecorder recorder;
    TEvents ev;
    ASSERT_NO_FATAL_FAILURE(StartHearing(recorder, ev, blocks ? sine.Description : remap.Description));
    const int64_t start = MonotonicMs();
    recorder.SetRecording(true);
    // Several of the source's deliveries in the file (about 23 KB a second).
    ASSERT_TRUE(pulse::WaitFor([&] { return ev.LastSize() >= 150; }));
    recorder.Terminate();
    const int64_t length = MonotonicMs() - start;
    recorder.Stop();

    const rec::TSound sound = rec::ReadSound(Path("mic.m4a"));
    EXPECT_NEAR(double(sound.Duration), double(length), 100);
    const double tone = audio::BlockToneAmplitude(sound.Values, 2, 0, 44100, 440);
    EXPECT_GT(tone, 2000);
    // Every tenth of a second holds the tone (the first and the last are spared the encoder's edges).
    int gaps = 0;
    for (int64_t at = 100; at + 200 <= sound.Duration; at += 100) {
      const size_t from = size_t(at) * 441 / 10 * 2, to = size_t(at + 100) * 441 / 10 * 2;
      const double a = audio::BlockToneAmplitude(
          {sound.Values.begin() + ptrdiff_t(from), sound.Values.begin() + ptrdiff_t(to)}, 2, 0, 44100, 440);
      if (a < tone / 2 && ++gaps <= 5) ADD_FAILURE() << "no tone at " << at << " ms of " << sound.Duration;
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(recorder.LostMs(), 0);
    EXPECT_TRUE(Log.Reports.isEmpty());
  }
  Player.Stop();
}

// A capture thread that falls behind by more than the stream holds loses audio: the loss is counted,
// reported at the stop and kept by the owner, and its time is silence in its place.
TEST_F(AudioRecorderTest, AudioLostBehindAStalledThreadIsCountedAndReported) {
  PlayTone();
  TRemapSource source(Monitor(), 44100, 2);
  ASSERT_TRUE(source.Loaded());
  TMFAudioRecorder recorder;
  TEvents ev;
  ASSERT_NO_FATAL_FAILURE(StartHearing(recorder, ev, source.Description));
  const int64_t start = MonotonicMs();
  recorder.SetRecording(true);
  ASSERT_TRUE(pulse::WaitFor([&] { return ev.LastSize() >= 16; }));
  TMFAudioRecorderThread& thread = *recorder.RecorderThread();
  thread.HoldForTests(true);
  const bool lost = pulse::WaitFor([&] { return thread.StreamLostForTests() > 0; });
  thread.HoldForTests(false);
  ASSERT_TRUE(lost);
  ASSERT_TRUE(pulse::WaitFor([&] { return thread.LostMs() > 0; }));
  EXPECT_TRUE(thread.GetStatus().contains(QStringLiteral(" lost "))) << thread.GetStatus().toStdString();
  const int size = ev.LastSize();
  ASSERT_TRUE(pulse::WaitFor([&] { return ev.LastSize() >= size + 30; }));
  recorder.Terminate();
  const int64_t length = MonotonicMs() - start;
  recorder.Stop();
  Player.Stop();

  EXPECT_GT(recorder.LostMs(), 0);
  ASSERT_EQ(Log.Reports.size(), 1);
  EXPECT_TRUE(Log.Reports[0].startsWith(QStringLiteral("Error:B:AudioRecorderThread_wf_1111")));
  EXPECT_TRUE(Log.Reports[0].endsWith(QStringLiteral(" lost %1 ms").arg(recorder.LostMs()))) << Log.Reports[0].toStdString();
  const rec::TSound sound = rec::ReadSound(Path("mic.m4a"));
  EXPECT_NEAR(double(sound.Duration), double(length), 100);
}

TEST_F(AudioRecorderTest, StopRightAfterTheStartAndNoSoundServer) {
  {
    TMFAudioRecorder recorder;
    recorder.SetParams(1, 44100, 24000, 1000, Path("quick"), true, QString());
    recorder.Start(false);
    recorder.SetRecording(true);
    recorder.Terminate();
    recorder.Stop();
    // At most a packet or two went in: less than a thirtieth of a second makes no file.
    const rec::TSound sound = rec::ReadSound(Path("quick.m4a"));
    EXPECT_LE(sound.Duration, 100);
  }
  pulse::TNoServer none;
  for (const uint32_t type : {0u, 1u}) {
    SCOPED_TRACE(type);
    TMFAudioRecorder recorder;
    TEvents ev;
    ev.Watch(recorder);
    recorder.SetParams(type, 44100, 24000, 1000, Path("idle"), true, QString());
    recorder.Start(false);
    recorder.SetRecording(true);
    // Idle once it found nothing to open.
    ASSERT_TRUE(pulse::WaitFor([&] { return recorder.RecorderThread()->GetStatus() == QStringLiteral("10012"); }));
    EXPECT_EQ(recorder.Volume(), 0);
    EXPECT_FALSE(recorder.Mute());
    recorder.Terminate();
    recorder.Stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ev.Levels.empty() && ev.Volumes.empty() && ev.Sizes.empty());
    EXPECT_FALSE(QFileInfo::exists(Path("idle.m4a")));
  }
}

TEST(AudioSaver, AtTheEndWritesEverythingStillWaiting) {
  LoadMediaFoundation();
  QTemporaryDir dir;
  constexpr int kChunk = 1470 * 4;
  struct TCase {
    const char* Name;
    int Bytes;        // waiting in the ring when the saver is told to end
    int64_t Duration;  // of the file, ms; -1: no file
  };
  const TCase cases[] = {
      {"ten seconds behind", 44100 * 40, 10000},
      {"one chunk and a little", kChunk + 400, 36},
      {"less than one chunk", kChunk - 4, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCircleBufferThread ring(44100 * 40);
    std::vector<int16_t> tone(size_t(c.Bytes / 2));
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i / 2) / 44100));
    ASSERT_EQ(ring.Write(tone.data(), c.Bytes), c.Bytes);
    const QString file = dir.filePath(QString::fromLatin1(c.Name));
    TMFAudioSaver saver(&ring, file, 44100, 24000, nullptr);
    // Ended at once: the ring is what is left at the end of a recording.
    saver.Terminate();
    saver.Start();
    saver.WaitFor();
    EXPECT_EQ(saver.GetStatus(), QStringLiteral("11115"));
    const rec::TSound sound = rec::ReadSound(file + QStringLiteral(".m4a"));
    if (c.Duration < 0) {
      EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".m4a")));
      continue;
    }
    EXPECT_NEAR(double(sound.Duration), double(c.Duration), 30);
    // The part of a chunk at the end is the end of the recording, not left behind.
    EXPECT_EQ(ring.CanReadCount(), 0);
  }
}
