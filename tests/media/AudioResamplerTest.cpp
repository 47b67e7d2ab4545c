// The resampler's three paths (the resampler, the linear converter, the tempo changer), its flush at
// the end of a stream, and the speed change of a mixdown file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "TestSupport.h"
#include "media/UMFAudioResampler.h"
#include "media/UWavFile.h"
#include "tests/media/AudioFixtures.h"

namespace {

std::vector<int16_t> Frames(std::initializer_list<std::pair<int16_t, int16_t>> AFrames) {
  std::vector<int16_t> v;
  for (const auto& f : AFrames) v.insert(v.end(), {f.first, f.second});
  return v;
}

// Runs the linear converter over AInput in blocks of ABlock frames.
std::vector<int16_t> Linear(TMFAudioResampler& AResampler, const std::vector<int16_t>& AInput, int AChannels,
                            uint32_t ABlock) {
  std::vector<int16_t> all;
  const uint32_t frames = uint32_t(AInput.size() / AChannels);
  for (uint32_t at = 0; at < frames; at += ABlock) {
    const uint32_t n = std::min(ABlock, frames - at);
    std::vector<int16_t> out(size_t(n) * 4 + 8);
    uint32_t got = 0;
    AResampler.ResampleLinear(n, AInput.data() + size_t(at) * AChannels, out.data(), got);
    all.insert(all.end(), out.begin(), out.begin() + ptrdiff_t(got) * 2);
  }
  return all;
}

std::vector<int16_t> Counting(size_t AFrames) {
  std::vector<int16_t> v(AFrames * 2);
  for (size_t i = 0; i < AFrames; ++i) {
    v[2 * i] = int16_t(i % 30000);
    v[2 * i + 1] = int16_t(-int(i % 30000));
  }
  return v;
}

}  // namespace

TEST(AudioResampler, LinearConverterTakesWholeFramesAndInterpolatesBetweenThem) {
  struct TCase {
    const char* Name;
    uint32_t From, To;
    std::vector<int16_t> Input, Expected;
  };
  const std::vector<int16_t> ramp = Frames({{0, 0}, {1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}, {6, -6}, {7, -7}});
  const std::vector<TCase> cases = {
      // Every second frame: the weights fall on whole frames.
      {"44.1 to 22.05 kHz", 44100, 22050, ramp, Frames({{0, 0}, {2, -2}, {4, -4}, {6, -6}})},
      // Every frame twice, unchanged.
      {"22.05 to 44.1 kHz", 22050, 44100, Frames({{5, 6}, {-7, 8}}), Frames({{5, 6}, {5, 6}, {-7, 8}, {-7, 8}})},
      // Between frames, halves rounded to the even neighbour: 1.5 -> 2, 4.5 -> 4.
      {"3 to 2", 66150, 44100, ramp, Frames({{0, 0}, {2, -2}, {3, -3}, {4, -4}, {6, -6}})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const uint32_t block : {1u, 3u, 100u}) {
      SCOPED_TRACE(block);
      TMFAudioResampler r;
      r.SetParams(c.From, c.To, 2, 2, 1000);
      EXPECT_EQ(Linear(r, c.Input, 2, block), c.Expected);
    }
  }
  // A long stretch keeps the ratio.
  TMFAudioResampler r;
  r.SetParams(44100, 22050, 2, 2, 1000);
  EXPECT_EQ(Linear(r, Counting(44100), 2, 441).size(), 2u * 22050);
  r.SetParams(22050, 44100, 2, 2, 1000);
  EXPECT_EQ(Linear(r, Counting(22050), 2, 441).size(), 2u * 44100);
}

TEST(AudioResampler, LinearConverterAveragesChannels) {
  TMFAudioResampler r;
  // Six channels: both outputs are the sum of each sample divided by 6 (truncated) first.
  r.SetParams(44100, 44100, 6, 2, 1000);
  const std::vector<int16_t> six = {600, 1200, -600, 7, 13, 6, -5, -5, -5, -5, -5, -5};
  EXPECT_EQ(Linear(r, six, 6, 2), Frames({{204, 204}, {0, 0}}));  // 100 + 200 - 100 + 1 + 2 + 1
  r.SetParams(44100, 44100, 1, 2, 1000);
  EXPECT_EQ(Linear(r, {-300, 301}, 1, 2), Frames({{-300, -300}, {301, 301}}));
}

TEST(AudioResampler, ResamplerReturnsWhatItHasAndFlushesTheRest) {
  TMFAudioResampler r;
  r.SetParams(48000, 44100, 2, 2, 1000);
  ASSERT_TRUE(r.UsesResampler());
  std::vector<int16_t> input(2 * 48000 * 3);
  for (size_t i = 0; i < input.size() / 2; ++i)
    input[2 * i] = input[2 * i + 1] = int16_t(std::lround(16384 * std::sin(2 * M_PI * 1000 * double(i) / 48000)));
  std::vector<int16_t> out(2 * 44100), all;
  uint32_t got = 99;
  // Less than a chunk (1600 frames at 48 kHz): nothing yet.
  r.Resample(1000, input.data(), out.data(), got);
  EXPECT_EQ(got, 0u);
  all.insert(all.end(), out.begin(), out.begin() + ptrdiff_t(got) * 2);
  size_t at = 1000;
  while (at < 48000) {
    const uint32_t n = uint32_t(std::min<size_t>(480, 48000 - at));
    r.Resample(n, input.data() + at * 2, out.data(), got);
    all.insert(all.end(), out.begin(), out.begin() + ptrdiff_t(got) * 2);
    at += n;
  }
  EXPECT_LT(all.size(), 2u * 44100);
  // The flush converts the partial chunk and the filter's tail: one second in, one second out.
  r.Flush(out.data(), got);
  all.insert(all.end(), out.begin(), out.begin() + ptrdiff_t(got) * 2);
  EXPECT_EQ(all.size(), 2u * 44100);
  EXPECT_NEAR(audio::ToneAmplitude(all, 2, 0, 44100, 1000, 1000, 43000), 16384, 164);
  r.Flush(out.data(), got);
  EXPECT_EQ(got, 0u);

  // Two seconds in one call: every chunk is converted, nothing dropped.
  std::vector<int16_t> big;
  r.Resample(2 * 48000, input.data(), big);
  r.Flush(big);
  EXPECT_EQ(big.size(), 2u * 2 * 44100);
  // Nothing to convert, and parameters without a rate: no output, no division.
  r.Resample(0, input.data(), out.data(), got);
  EXPECT_EQ(got, 0u);
  r.SetParams(48000, 0, 2, 2, 1000);
  EXPECT_FALSE(r.UsesResampler());
  r.Resample(100, input.data(), out.data(), got);
  EXPECT_EQ(got, 0u);
}

TEST(AudioResampler, TempoChangerMakesFixedSegmentsWithCrossFades) {
  const auto run = [](int ATempo, const std::vector<int16_t>& AInput, uint32_t ABlock, size_t& AWaiting) {
    TMFAudioResampler r;
    r.SetParams(44100, 44100, 2, 2, ATempo);
    std::vector<int16_t> out;
    for (size_t at = 0; at < AInput.size() / 2; at += ABlock) {
      const uint32_t n = uint32_t(std::min<size_t>(ABlock, AInput.size() / 2 - at));
      const size_t before = out.size();
      r.ResamplePreservePitch(n, AInput.data() + at * 2, out);
      // In step with the input: at most its frames x 1000 / tempo, an even count.
      EXPECT_LE((out.size() - before) / 2, size_t(n) * 1000 / ATempo);
      EXPECT_EQ((out.size() - before) / 2 % 2, 0u);
    }
    const size_t before = out.size();
    r.ResamplePreservePitch(0, nullptr, out);
    AWaiting = (out.size() - before) / 2;
    return out;
  };
  size_t waiting = 0;
  // Tempo 1000 on a constant: the first 512 frames fade in from silence, then every frame is kept.
  const std::vector<int16_t> constant(2 * 44100, 10000);
  std::vector<int16_t> out = run(1000, constant, 1000, waiting);
  for (int j = 0; j < 512; ++j) ASSERT_EQ(out[size_t(j) * 2], j * 10000 / 512) << j;
  for (size_t i = 512 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 10000) << i / 2;
  // As many frames as went in, less what never filled a segment (fewer than 3600 frames).
  EXPECT_LE(out.size(), constant.size());
  EXPECT_LT(constant.size() / 2 - out.size() / 2, 3600u);
  EXPECT_GT(waiting, 0u);

  // The segments' frames are the input's own: 512 .. 3087 of the first, and from 3088 on the next.
  const std::vector<int16_t> count = Counting(20000);
  out = run(1000, count, 1000, waiting);
  for (int i = 512; i < 3088; ++i) ASSERT_EQ(out[size_t(i) * 2], count[size_t(i) * 2]) << i;
  for (int j = 0; j < 512; ++j) {
    // The second segment fades from the saved frames 3088 .. 3599 to input 3088 + j.
    const int mid = count[size_t(3088 + j) * 2], in = count[size_t(3088 + j) * 2];
    ASSERT_EQ(out[size_t(3088 + j) * 2], (j * in + mid * (512 - j)) / 512) << j;
  }

  // Tempo 2000 consumes two frames for one; 500 one for two. Input that never filled a segment (fewer
  // than 3600 frames) is not heard.
  const std::vector<int16_t> tone = Counting(10 * 44100);
  out = run(2000, tone, 2000, waiting);
  EXPECT_NEAR(double(out.size() / 2), 5 * 44100.0, 3600 / 2);
  out = run(500, tone, 500, waiting);
  EXPECT_NEAR(double(out.size() / 2), 20 * 44100.0, 3600 * 2);
  // Blocks larger than a segment do not pile up.
  out = run(1000, tone, 44100, waiting);
  EXPECT_NEAR(double(out.size() / 2), 10 * 44100.0, 3600);

  // A tempo of 0 or less changes nothing and divides by nothing.
  for (const int bad : {0, -1000}) {
    TMFAudioResampler r;
    r.SetParams(44100, 44100, 2, 2, bad);
    std::vector<int16_t> none;
    r.ResamplePreservePitch(2000, tone.data(), none);
    r.ResamplePreservePitch(0, nullptr, none);
    EXPECT_TRUE(none.empty());
  }
}

namespace {

// A mixdown-like file: the 46-byte header and ASeconds of a tone.
QString WriteMixdown(const QString& AFile, double ASeconds, double AFrequency) {
  QFile f(AFile);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  WriteWavHeader(MixdownWaveFormat(), f);
  const size_t frames = size_t(ASeconds * 44100);
  std::vector<int16_t> v(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    v[2 * i] = v[2 * i + 1] = int16_t(std::lround(12000 * std::sin(2 * M_PI * AFrequency * double(i) / 44100)));
  f.write(reinterpret_cast<const char*>(v.data()), qint64(v.size() * 2));
  WriteWavHeader(MixdownWaveFormat(), f);
  return AFile;
}

std::vector<int16_t> ReadMixdown(const QString& AFile) {
  QFile f(AFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  EXPECT_GE(all.size(), 46);
  if (all.size() < 46) return {};
  EXPECT_EQ(qFromLittleEndian<uint32_t>(all.constData() + 4), uint32_t(all.size() - 8));
  EXPECT_EQ(qFromLittleEndian<uint32_t>(all.constData() + 24), 44100u);
  EXPECT_EQ(qFromLittleEndian<uint32_t>(all.constData() + 42), uint32_t(all.size() - 46));
  std::vector<int16_t> v(size_t(all.size() - 46) / 2);
  if (!v.empty()) std::memcpy(v.data(), all.constData() + 46, v.size() * 2);
  return v;
}

}  // namespace

TEST(AudioResampler, ChangeWavSpeedWithAndWithoutPitch) {
  QTemporaryDir dir;
  const QString source = WriteMixdown(dir.filePath(QStringLiteral("ktmp.wav")), 6.0, 440);
  const QString target = dir.filePath(QStringLiteral("kstmp.wav"));
  struct TCase {
    int Speed;
    bool Pitch;
    double Frequency;  // of the tone in the result
    int64_t Offset;    // bytes
    double Tolerance;  // frames
  };
  const TCase cases[] = {
      // Keeping the pitch, the input that never filled a segment (fewer than 3.088 x tempo frames, at
      // least 3600) is not heard: up to 3088 frames of output.
      {2000, false, 880, 0, 1},  {2000, true, 440, 0, 3088},  {500, false, 220, 0, 1},
      {4000, false, 1760, 0, 1}, {1500, true, 440, 176400, 3088},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Speed) + (c.Pitch ? " keeping the pitch" : " plainly"));
    EXPECT_TRUE(ChangeWavSpeed(source, target, c.Offset, c.Speed, c.Pitch));
    const std::vector<int16_t> v = ReadMixdown(target);
    const double expected = (6.0 * 44100 - double(c.Offset) / 4) * 1000 / c.Speed;
    EXPECT_NEAR(double(v.size() / 2), expected, c.Tolerance);
    // Measured in short blocks: the tempo changer's segments do not keep the tone's phase.
    EXPECT_GT(audio::BlockToneAmplitude(v, 2, 0, 44100, c.Frequency), 10000);
    EXPECT_LT(audio::BlockToneAmplitude(v, 2, 0, 44100, c.Frequency * 1.5), 1000);
  }
  // No target without a source or with a speed that is no speed; an old target does not survive.
  for (const int speed : {0, -1000, 44100001}) {
    ASSERT_TRUE(WriteBytes(target, "old"));
    EXPECT_FALSE(ChangeWavSpeed(source, target, 0, speed, false));
    EXPECT_FALSE(QFile::exists(target));
  }
  ASSERT_TRUE(WriteBytes(target, "old"));
  EXPECT_FALSE(ChangeWavSpeed(dir.filePath(QStringLiteral("missing.wav")), target, 0, 2000, true));
  EXPECT_FALSE(QFile::exists(target));
  // An offset beyond the end leaves a header alone.
  EXPECT_TRUE(ChangeWavSpeed(source, target, 1 << 30, 2000, false));
  EXPECT_EQ(ReadMixdown(target).size(), 0u);
}
