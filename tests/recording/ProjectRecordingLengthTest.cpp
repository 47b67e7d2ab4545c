// A project recording as the recorder panel runs it, on the test display and sound server in real
// time: the sound files end with the picture, with the sound that played to the end. Also when the
// capture threads, or the sound library's threads of their streams, got no processor for a while just
// before the stop, so that the last of the sound was still waiting in the stream or at the server.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "codec/UVideoReaderQVC.h"
#include "media/UAudioPlayer.h"
#include "media/UMFApi.h"
#include "platform/SystemInfo.h"
#include "tests/recording/ScreenFixtures.h"

TEST(ProjectRecordingTest, SoundEndsWithThePicture) {
  ASSERT_TRUE(screen::HaveDisplay()) << "scripts/test starts the X display";
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  LoadMediaFoundation();
  screen::TStepsInstalled steps;
  QTemporaryDir dir;
  const QString tone = dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(audio::WriteWav(tone, 44100, 2, false, 60 * 44100, audio::Tone(440, 44100, 8000)));
  TAudioPlayer player;
  ASSERT_TRUE(player.SetFile(tone, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  player.Play();

  struct TCase {
    const char* Name;
    const char* Base;
    bool Thread, Client;  // held for 700 ms before the stop: the capture threads, their streams' clients
  };
  const TCase cases[] = {
      {"capture in time", "plain_", false, false},
      {"capture threads held for 700 ms before the stop", "held_", true, false},
      {"the streams' client threads held for 700 ms before the stop", "client_", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString base = dir.filePath(QString::fromLatin1(c.Base));
    // The sound engines run before the recording, for their meters.
    TMFAudioRecorder sound, mic;
    sound.SetParams(0, 44100, 24000, 1000, base + QStringLiteral("sound"), true, QString());
    mic.SetParams(1, 44100, 24000, 1000, base + QStringLiteral("mic"), true, QString());
    sound.Start(false);
    mic.Start(false);
    ASSERT_TRUE(sound.WaitCapturing(30000));
    ASSERT_TRUE(mic.WaitCapturing(30000));
    TMFScreenRecorder screen;
    screen.SetParams({0, 0, 160, 120}, base + QStringLiteral("screen"), 0, false, 30, 80, 0, nullptr);
    screen.StartRecord();
    const int64_t start = MonotonicMs();
    screen.SetStartTime(start);
    screen.SetRecording(true);
    mic.SetRecording(true);
    sound.SetRecording(true);
    ASSERT_TRUE(WaitUntil([&] { return MonotonicMs() - start >= 4000; }));
    if (c.Thread) {
      sound.RecorderThread()->HoldForTests(true);
      mic.RecorderThread()->HoldForTests(true);
    }
    if (c.Client) {
      sound.RecorderThread()->HoldClientForTests(true);
      mic.RecorderThread()->HoldClientForTests(true);
    }
    const bool waited = !(c.Thread || c.Client) || WaitUntil([&] { return MonotonicMs() - start >= 4700; });
    // The panel's stop: pause every engine, take the pause time, end them, then stop them in order.
    screen.SetRecording(false);
    mic.SetRecording(false);
    sound.SetRecording(false);
    screen.SetPauseTime(MonotonicMs());
    if (c.Client) {
      sound.RecorderThread()->HoldClientForTests(false);
      mic.RecorderThread()->HoldClientForTests(false);
    }
    sound.RecorderThread()->HoldForTests(false);
    mic.RecorderThread()->HoldForTests(false);
    EXPECT_TRUE(waited);
    screen.Terminate();
    mic.Terminate();
    sound.Terminate();
    screen.StopRecord();
    mic.Stop();
    sound.Stop();

    TVideoReaderQVC picture;
    picture.OpenFile(base + QStringLiteral("screen.qvf"), 0, 0);
    ASSERT_TRUE(picture.IsValid()) << picture.ErrorText.toStdString();
    const rec::TSound s = rec::ReadSound(base + QStringLiteral("sound.m4a"));
    const rec::TSound m = rec::ReadSound(base + QStringLiteral("mic.m4a"));
    EXPECT_NEAR(double(s.Duration), double(picture.DurationMs()), 50);
    EXPECT_NEAR(double(m.Duration), double(picture.DurationMs()), 50);
    // The last half second is the tone that played, not silence put in for it. (The first
    // seconds may be silence: the monitor gives its first audio late, later still on a busy machine.)
    ASSERT_GT(s.Values.size(), size_t(44100));
    const std::vector<int16_t> tail(s.Values.end() - 44100, s.Values.end());
    EXPECT_EQ(rec::DominantFrequency(tail), 440.0);
    EXPECT_GT(audio::BlockToneAmplitude(tail, 2, 0, 44100, 440), 4000);
    EXPECT_TRUE(steps.Log.Reports.isEmpty()) << steps.Log.Reports.join(QLatin1Char('\n')).toStdString();
  }
  player.Stop();
}
