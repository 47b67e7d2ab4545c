// The audio player against the test run's sound server (it plays into the default sink), and the
// waveform on files the test writes: counts, peaks, the end of the file, the one callback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "media/UAudioPlayer.h"
#include "media/UAudioWaveForm.h"
#include "media/UMFApi.h"
#include "platform/audio/AudioDevices.h"
#include "tests/media/AudioFixtures.h"
#include "tests/platform/audio/PulseFixtures.h"
#include "TestSupport.h"

namespace {

double Square(int64_t i, int) { return (i / 50) % 2 ? -32768 : 32767; }
double Silence(int64_t, int) { return 0; }

class AudioPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    LoadMediaFoundation();
  }
  QString Wav(const QString& AName, int64_t AFrames, const std::function<double(int64_t, int)>& AValue) {
    const QString path = Dir.filePath(AName);
    EXPECT_TRUE(audio::WriteWav(path, 44100, 2, false, AFrames, AValue));
    return path;
  }
  QTemporaryDir Dir;
};

}  // namespace

TEST_F(AudioPlayerTest, StreamTakesTheDefaultSinksRateAndChannelsIn16Bits) {
  std::unique_ptr<TMMDeviceEnumerator> e;
  ASSERT_EQ(TMMDeviceEnumerator::Create(e), S_OK);
  TMMDevice sink;
  ASSERT_EQ(e->GetDefaultAudioEndpoint(eRender, eMultimedia, sink), S_OK);
  TAudioPlayer player;
  EXPECT_EQ(player.Format(), WAVE_FORMAT_PCM);
  EXPECT_EQ(player.SamplesPerSecond(), sink.SampleRate);
  EXPECT_EQ(player.NumChannels(), sink.Channels);
  EXPECT_EQ(player.BitsPerSample(), 16);
  EXPECT_FALSE(player.SetFile(Dir.filePath(QStringLiteral("missing.wav")), 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  player.Play();
  EXPECT_FALSE(player.Running());
}

TEST_F(AudioPlayerTest, PostsThePlayingTimeAndRunsUntilStopped) {
  // A third of a second: the time posted goes on past the end, and the player keeps running.
  const QString file = Wav(QStringLiteral("short.wav"), 44100 / 3, audio::Tone(440, 44100, 8000));
  TAudioPlayer player;
  ASSERT_TRUE(player.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  EXPECT_EQ(player.Duration(), 333);
  std::vector<int64_t> positions;
  player.OnPosition = [&](TAudioPlayer* ASender, int64_t APosition) {
    EXPECT_EQ(ASender, &player);
    positions.push_back(APosition);
  };
  QElapsedTimer wall;
  wall.start();
  player.Play();
  player.Play();  // already playing
  ASSERT_TRUE(pulse::WaitFor([&] { return !positions.empty() && positions.back() > 1000; }));
  const int64_t since = wall.elapsed();
  EXPECT_TRUE(player.Running());
  player.Stop();
  EXPECT_FALSE(player.Running());
  // At least 30 ms apart, behind the wall clock, and not much further apart on average than that.
  EXPECT_GE(positions.front(), 30);
  for (size_t i = 1; i < positions.size(); ++i) EXPECT_GE(positions[i] - positions[i - 1], 30);
  EXPECT_LE(positions.back(), since);
  EXPECT_GE(positions.size(), 8u);
}

TEST_F(AudioPlayerTest, NoPositionsWithoutOnPosition) {
  const QString file = Wav(QStringLiteral("long.wav"), 44100 * 4, audio::Tone(440, 44100, 8000));
  TAudioPlayer player;
  ASSERT_TRUE(player.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  player.Play();
  // The reader runs a second ahead of what is heard: past 1.5 s, half a second has been played.
  ASSERT_TRUE(pulse::WaitFor([&] { return player.Position() > 1500; }));
  int calls = 0;
  player.OnPosition = [&](TAudioPlayer*, int64_t) { ++calls; };
  QCoreApplication::processEvents();
  player.Stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
  // Seeking stops; playing again starts there.
  player.SetPosition(3000);
  EXPECT_EQ(player.Position(), 3000);
  EXPECT_FALSE(player.Running());
}

TEST_F(AudioPlayerTest, WithoutASoundServerThePlayerIsUnusable) {
  const QString file = Wav(QStringLiteral("tone.wav"), 44100, audio::Tone(440, 44100, 8000));
  pulse::TNoServer none;
  TAudioPlayer player;
  EXPECT_EQ(player.SamplesPerSecond(), 0u);
  EXPECT_FALSE(player.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  player.Play();
  EXPECT_FALSE(player.Running());
  player.SetVolume(0.5f);
  player.Stop();
}

TEST_F(AudioPlayerTest, WaveformHasAValueEverySixtiethOfASecond) {
  struct TCase {
    const char* Name;
    int64_t Frames;
    std::function<double(int64_t, int)> Value;
    int Count;
    int Expected;  // every value
  };
  const TCase cases[] = {
      {"10 s", 10 * 44100, audio::Tone(440, 44100, 16400), 600, 50},
      {"1,010 ms", 44541, Silence, 60, 0},
      {"full-scale square", 44100, Square, 60, 100},
      {"silence", 2 * 44100, Silence, 120, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = Wav(QString::fromLatin1(c.Name) + QStringLiteral(".wav"), c.Frames, c.Value);
    TAudioWaveForm wave;
    int callbacks = 0;
    wave.SetOnAudioUpdateWaveProc([&] { ++callbacks; });
    wave.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    ASSERT_TRUE(pulse::WaitFor([&] { return callbacks > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(wave.Count(), c.Count);
    EXPECT_EQ(wave.Duration(), int(c.Frames * 1000 / 44100));
    const std::vector<uint8_t> data = wave.Data();
    ASSERT_EQ(int(data.size()), c.Count);
    EXPECT_EQ(std::count(data.begin(), data.end(), uint8_t(c.Expected)), c.Count);
  }
}

TEST_F(AudioPlayerTest, WaveformAfterTheEndOfTheSoundIsZero) {
  // 1.01 s of full-scale square beside two seconds of pictures: the file lasts two seconds, and the
  // last block with sound is partly silence.
  const QString file = Dir.filePath(QStringLiteral("cut.mkv"));
  ASSERT_TRUE(fixtures::RunFfmpeg(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=black:s=16x16:r=10:d=2"),
       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("aevalsrc='if(lt(mod(n,100),50),32767/32768,-1)':s=44100:d=1.01:c=stereo"), QStringLiteral("-c:v"),
       QStringLiteral("ffv1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), file}));
  TAudioWaveForm wave;
  bool done = false;
  wave.SetOnAudioUpdateWaveProc([&] { done = true; });
  wave.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
  ASSERT_TRUE(pulse::WaitFor([&] { return done; }));
  const std::vector<uint8_t> v = wave.Data();
  ASSERT_EQ(v.size(), 120u);
  EXPECT_EQ(std::count(v.begin(), v.begin() + 61, uint8_t(100)), 61);
  EXPECT_EQ(std::count(v.begin() + 61, v.end(), uint8_t(0)), 59);
}

TEST_F(AudioPlayerTest, WaveformGoneBeforeItsThreadEndsCallsNothing) {
  const QString file = Wav(QStringLiteral("long.wav"), 30 * 44100, audio::Tone(440, 44100, 16384));
  int callbacks = 0;
  {
    TAudioWaveForm wave;
    wave.SetOnAudioUpdateWaveProc([&] { ++callbacks; });
    wave.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    // A second file ends the first computation; only the second one calls back.
    wave.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    ASSERT_TRUE(pulse::WaitFor([&] { return callbacks > 0; }));
    wave.SetFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(callbacks, 1);
}
