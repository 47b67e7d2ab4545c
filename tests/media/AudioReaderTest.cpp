// The audio reader on files written by the test or made by the ffmpeg program from them: lengths,
// conversions, the pass-through of 44.1 kHz stereo 16-bit, seeking, the volume factor, the end of the
// stream, and files it cannot read.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "media/UAudioReader.h"
#include "tests/media/AudioFixtures.h"

namespace {

using audio::Counting;
using audio::ReadAll;
using audio::Tone;

// The frames the source reader decodes from the first audio stream, and their rate.
int64_t DecodedFrames(const QString& AFile, int& ARate) {
  std::unique_ptr<IMFSourceReader> r;
  if (FAILED(MFCreateSourceReaderFromURL(AFile, nullptr, r))) return -1;
  int64_t frames = 0;
  for (;;) {
    const TMFSourceSample* s = nullptr;
    if (FAILED(r->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, nullptr, nullptr, &s)) || !s)
      return frames;
    frames += s->Frames();
    ARate = s->SampleRate();
  }
}

class AudioReaderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Dir = new QTemporaryDir();
    const auto wav = [](const char* AName, int ARate, int AChannels, bool AFloat, int64_t AFrames,
                        const std::function<double(int64_t, int)>& AValue) {
      ASSERT_TRUE(audio::WriteWav(Path(AName), ARate, AChannels, AFloat, AFrames, AValue)) << AName;
    };
    wav("counting.wav", 44100, 2, false, 3 * 44100, Counting);
    wav("tone48mono.wav", 48000, 1, false, 2 * 48000, Tone(1000, 48000, 16384));
    wav("tone48six.wav", 48000, 6, false, 2 * 48000, Tone(1000, 48000, 16384));
    wav("tone44float.wav", 44100, 2, true, 2 * 44100, Tone(1000, 44100, 0.5));
    wav("tone22float.wav", 22050, 2, true, 2 * 22050, Tone(1000, 22050, 0.5));
    wav("tone8mono.wav", 8000, 1, false, 10 * 8000, Tone(1000, 8000, 16384));
    wav("empty.wav", 44100, 2, false, 0, Counting);
    const auto ff = [](const QStringList& AArgs) { ASSERT_TRUE(fixtures::RunFfmpeg(AArgs)) << AArgs.join(' ').toStdString(); };
    const QString tone = Path("tone44.wav");
    wav("tone44.wav", 44100, 2, false, 2 * 44100, Tone(1000, 44100, 16384));
    ff({"-i", tone, "-c:a", "libmp3lame", "-b:a", "192k", Path("tone.mp3")});
    ff({"-i", tone, "-c:a", "aac", "-b:a", "192k", Path("tone.m4a")});
    // A video with the sound as its second stream.
    ff({"-f", "lavfi", "-i", "color=c=blue:s=64x48:r=25:d=2", "-i", tone, "-map", "0:v", "-map", "1:a", "-c:v",
        "libx264", "-c:a", "aac", "-shortest", Path("clip.mkv")});
    ff({"-f", "lavfi", "-i", "color=c=blue:s=64x48:r=25:d=1", "-c:v", "libx264", Path("silent.mkv")});
    // Blocks of 7301 frames: block 9 starts at frame 65709, which is 1490 ms.
    ff({"-i", Path("counting.wav"), "-c:a", "flac", "-frame_size", "7301", Path("counting.flac")});
    // Blocks of 65535 frames at 8 kHz: more than 8 seconds of sound per packet.
    ff({"-i", Path("tone8mono.wav"), "-c:a", "flac", "-frame_size", "65535", Path("tone8mono.flac")});
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  static QString Path(const char* AName) { return Dir->filePath(QString::fromLatin1(AName)); }

  static std::unique_ptr<TAudioReader> Open(const char* AName) {
    auto r = std::make_unique<TAudioReader>();
    EXPECT_TRUE(r->OpenFile(Path(AName), 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM)) << AName;
    EXPECT_TRUE(r->SetFormat(44100, 2, 16)) << AName;
    return r;
  }

  static QTemporaryDir* Dir;
};

QTemporaryDir* AudioReaderTest::Dir = nullptr;

// Watches whether the reader takes the source reader's own PCM output.
class TWatchedReader final : public IMFSourceReader {
public:
  TWatchedReader(std::unique_ptr<IMFSourceReader> AInner, bool* AAccepted) : FInner(std::move(AInner)), FAccepted(AAccepted) {}
  HRESULT GetPresentationAttribute(uint32_t A, TMFKey K, uint64_t& V) override { return FInner->GetPresentationAttribute(A, K, V); }
  HRESULT GetNativeMediaType(uint32_t A, TMFMediaType& T) override { return FInner->GetNativeMediaType(A, T); }
  HRESULT GetCurrentMediaType(uint32_t A, TMFMediaType& T) override { return FInner->GetCurrentMediaType(A, T); }
  HRESULT SetCurrentMediaType(uint32_t A, const TMFMediaType& T) override {
    const HRESULT hr = FInner->SetCurrentMediaType(A, T);
    *FAccepted = SUCCEEDED(hr);
    return hr;
  }
  HRESULT SetStreamSelection(uint32_t A, bool S) override { return FInner->SetStreamSelection(A, S); }
  HRESULT SetCurrentPosition(int64_t P) override { return FInner->SetCurrentPosition(P); }
  HRESULT ReadSample(uint32_t A, uint32_t C, uint32_t* I, uint32_t* F, int64_t* T, const TMFSourceSample** S) override {
    return FInner->ReadSample(A, C, I, F, T, S);
  }

private:
  std::unique_ptr<IMFSourceReader> FInner;
  bool* FAccepted;
};

}  // namespace

TEST_F(AudioReaderTest, DeliversEveryDecodedFrameAt44100Stereo) {
  for (const char* name : {"counting.wav", "tone.mp3", "tone.m4a", "clip.mkv", "tone44float.wav"}) {
    SCOPED_TRACE(name);
    int rate = 0;
    const int64_t decoded = DecodedFrames(Path(name), rate);
    ASSERT_EQ(rate, 44100);
    bool direct = false;
    const TMFSourceReaderCreator old = MFSetSourceReaderCreator([&](const QString& AFile, std::unique_ptr<IMFSourceReader>& AOut) {
      std::unique_ptr<IMFSourceReader> inner;
      const HRESULT hr = MFCreateMediaSourceReader(AFile, inner);
      if (SUCCEEDED(hr)) AOut = std::make_unique<TWatchedReader>(std::move(inner), &direct);
      return hr;
    });
    auto r = Open(name);
    MFSetSourceReaderCreator(old);
    // The stream has the rate and channels asked for: the source reader converts, no resampler.
    EXPECT_TRUE(direct);
    EXPECT_EQ(r->SourceSamplesPerSecond(), 44100u);
    EXPECT_EQ(r->SourceNumChannels(), 2u);
    EXPECT_EQ(int64_t(ReadAll(*r).size() / 2), decoded);
    EXPECT_GE(r->Duration(), 1999);
  }
  // 16-bit stereo at 44.1 kHz passes bit for bit.
  auto r = Open("counting.wav");
  const std::vector<int16_t> all = ReadAll(*r);
  ASSERT_EQ(all.size(), 2u * 3 * 44100);
  for (size_t i = 0; i < all.size() / 2; ++i)
    if (all[2 * i] != int16_t(Counting(int64_t(i), 0)) || all[2 * i + 1] != int16_t(Counting(int64_t(i), 1)))
      FAIL() << "frame " << i;
}

TEST_F(AudioReaderTest, ConvertsOtherRatesChannelsAndFormatsKeepingFrequencyAndLevel) {
  struct TCase {
    const char* Name;
    uint32_t Rate, Channels;
    double Amplitude;  // of the tone in the source, in 16-bit units
  };
  const TCase cases[] = {{"tone48mono.wav", 48000, 1, 16384},
                         {"tone48six.wav", 48000, 6, 16384},
                         {"tone44float.wav", 44100, 2, 16383.5},
                         {"tone22float.wav", 22050, 2, 16383.5},
                         {"tone.m4a", 44100, 2, 16384}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto r = Open(c.Name);
    EXPECT_EQ(r->SourceSamplesPerSecond(), c.Rate);
    EXPECT_EQ(r->SourceNumChannels(), c.Channels);
    EXPECT_EQ(r->DestinationSamplesPerSecond(), 44100u);
    EXPECT_EQ(r->DestinationNumChannels(), 2u);
    int rate = 0;
    const int64_t decoded = DecodedFrames(Path(c.Name), rate);
    const std::vector<int16_t> all = ReadAll(*r);
    // Every frame, the resampler's tail included.
    EXPECT_NEAR(double(all.size() / 2), double(decoded) * 44100 / rate, 1.0);
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_NEAR(audio::ToneAmplitude(all, 2, ch, 44100, 1000, 4410, 80000), c.Amplitude, c.Amplitude * 0.01);
      EXPECT_LT(audio::ToneAmplitude(all, 2, ch, 44100, 1050, 4410, 80000), c.Amplitude * 0.01);
    }
  }
}

TEST_F(AudioReaderTest, KeepsPacketsOfMoreThanASecondWhole) {
  // 10 s at 8 kHz in packets of 65,535 frames: each comes out as more than 8 s at 44.1 kHz.
  auto r = Open("tone8mono.flac");
  const std::vector<int16_t> all = ReadAll(*r);
  EXPECT_NEAR(double(all.size() / 2), 441000.0, 1.0);
  EXPECT_NEAR(audio::ToneAmplitude(all, 2, 0, 44100, 1000, 44100, 400000), 16384, 164);
}

TEST_F(AudioReaderTest, SeeksWithinAMillisecond) {
  struct TCase {
    const char* Name;
    int64_t Position, HoldingStart;  // ms
    int64_t Frame;                    // the frame that comes next
  };
  const TCase cases[] = {
      // A sample starting exactly there: nothing skipped.
      {"counting.wav", 1500, 1500, 66150},
      // The sample holding 1,500 ms starts at 1,490 ms: 441 frames are skipped.
      {"counting.flac", 1500, 1490, 66150},
      {"counting.wav", 0, 0, 0},
      {"counting.flac", 2999, -1, 132255},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(c.Position));
    auto r = Open(c.Name);
    // Reading first, then seeking back or on.
    std::vector<int16_t> some(2 * 5000);
    uint32_t flags = 0;
    r->LoadData(5000, reinterpret_cast<uint8_t*>(some.data()), flags);
    r->SetPosition(c.Position);
    if (c.HoldingStart >= 0) {
      EXPECT_EQ(r->Position(), c.HoldingStart);
    }
    int16_t frame[2] = {};
    r->LoadData(1, reinterpret_cast<uint8_t*>(frame), flags);
    ASSERT_EQ(flags, 0u);
    const int64_t at = frame[0];
    EXPECT_EQ(frame[1], -frame[0]);
    // Within a millisecond (44 frames) of the frame asked for, counted modulo 32768.
    const int64_t expected = c.Frame % 32768;
    EXPECT_LE(std::abs(at - expected), 44) << at << " for " << expected;
    if (c.HoldingStart >= 0) {
      EXPECT_EQ(at, expected);
    }
  }
  // Every millisecond position of a WAV lands within a millisecond.
  auto r = Open("counting.wav");
  for (int64_t ms : {1, 7, 333, 1234, 2222, 2998}) {
    SCOPED_TRACE(ms);
    r->SetPosition(ms);
    int16_t frame[2];
    uint32_t flags = 0;
    r->LoadData(1, reinterpret_cast<uint8_t*>(frame), flags);
    EXPECT_LE(std::abs(int64_t(frame[0]) - (ms * 44100 / 1000) % 32768), 44);
  }
}

TEST_F(AudioReaderTest, VolumeScalesTruncatesAndHoldsTheLimit) {
  const int16_t values[] = {20000, -20000, 32767, -32768, 101, -101, 0, 7};
  const QString file = Path("values.wav");
  // Long enough to have a length in milliseconds.
  ASSERT_TRUE(audio::WriteWav(file, 44100, 2, false, 441, [&](int64_t i, int c) { return i < 4 ? values[i * 2 + c] : 0; }));
  struct TCase {
    float Volume;
    int16_t Expected[8];
  };
  const TCase cases[] = {
      {1.0f, {20000, -20000, 32767, -32768, 101, -101, 0, 7}},  // untouched, beyond the limit too
      {2.0f, {32700, -32700, 32700, -32700, 202, -202, 0, 14}},
      {0.5f, {10000, -10000, 16383, -16384, 50, -50, 0, 3}},
      {1e30f, {32700, -32700, 32700, -32700, 32700, -32700, 0, 32700}},
      {-1.0f, {0, 0, 0, 0, 0, 0, 0, 0}},
      {std::nanf(""), {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Volume);
    TAudioReader r;
    ASSERT_TRUE(r.OpenFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
    ASSERT_TRUE(r.SetFormat(44100, 2, 16));
    r.SetVolume(c.Volume);
    int16_t out[8];
    uint32_t flags = 0;
    r.LoadData(4, reinterpret_cast<uint8_t*>(out), flags);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], c.Expected[i]) << i;
  }
}

TEST_F(AudioReaderTest, PastTheEndZerosAndFlags) {
  const QString file = Path("short.wav");
  ASSERT_TRUE(audio::WriteWav(file, 44100, 2, false, 1000, [](int64_t i, int c) { return Counting(i + 1, c); }));
  TAudioReader r;
  ASSERT_TRUE(r.OpenFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  ASSERT_TRUE(r.SetFormat(44100, 2, 16));
  std::vector<int16_t> out(2 * 1500, 0x5A5A);
  uint32_t flags = 0;
  r.LoadData(1500, reinterpret_cast<uint8_t*>(out.data()), flags);
  EXPECT_EQ(flags, 2u);
  EXPECT_EQ(out[2 * 999], 1000);
  for (size_t i = 2 * 1000; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(r.Position(), r.Duration());
  // With the flags still 2 nothing is written; with them reset, zeros again.
  std::fill(out.begin(), out.end(), int16_t(0x5A5A));
  r.LoadData(10, reinterpret_cast<uint8_t*>(out.data()), flags);
  EXPECT_EQ(out[0], 0x5A5A);
  flags = 0;
  r.LoadData(10, reinterpret_cast<uint8_t*>(out.data()), flags);
  EXPECT_EQ(flags, 2u);
  EXPECT_EQ(out[0], 0);
  // A seek past the end gives the same.
  r.SetPosition(60000);
  flags = 0;
  std::fill(out.begin(), out.end(), int16_t(0x5A5A));
  r.LoadData(10, reinterpret_cast<uint8_t*>(out.data()), flags);
  EXPECT_EQ(flags, 2u);
  EXPECT_EQ(out[19], 0);
}

TEST_F(AudioReaderTest, FilesWithoutSoundAreNotValid) {
  TAudioReader r;
  std::vector<int16_t> out(20, 0x5A5A);
  uint32_t flags = 0;
  // No format set yet: nothing is written.
  r.LoadData(10, reinterpret_cast<uint8_t*>(out.data()), flags);
  EXPECT_EQ(out[0], 0x5A5A);
  EXPECT_FALSE(r.SetFormat(44100, 2, 16));
  for (const char* name : {"silent.mkv", "empty.wav", "missing.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(r.OpenFile(Path(name), 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(r.Duration(), 0);
    EXPECT_FALSE(r.SetFormat(44100, 2, 16));
    r.LoadData(10, reinterpret_cast<uint8_t*>(out.data()), flags);
    EXPECT_EQ(out[0], 0x5A5A);
  }
  // A part of a file is not supported; only 16-bit output is.
  EXPECT_FALSE(r.OpenFile(Path("counting.wav"), 46, 1000, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  ASSERT_TRUE(r.OpenFile(Path("counting.wav"), 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  EXPECT_FALSE(r.SetFormat(44100, 2, 8));
  r.LoadData(10, reinterpret_cast<uint8_t*>(out.data()), flags);
  EXPECT_EQ(out[0], 0x5A5A);
  // Opening again starts afresh: the volume is 1.0 again.
  r.SetVolume(0.25f);
  ASSERT_TRUE(r.OpenFile(Path("counting.wav"), 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  EXPECT_EQ(r.Volume(), 1.0f);
}
