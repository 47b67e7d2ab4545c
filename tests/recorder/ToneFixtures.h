#pragma once
// A tone played into a sink of the test's own at a moment the test asks for, with the moment the
// server will play it; and where such a tone begins in a recorded file.

#include <pulse/simple.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/SystemInfo.h"
#include "tests/media/AudioFixtures.h"
#include "tests/recording/RecordingFixtures.h"

namespace tone {

constexpr int kRate = 44100;
constexpr double kToneHz = 1000;

// Plays a quiet hum into ASink in 10 ms blocks and, once asked, 100 ms of tone; tells the monotonic ms
// at which the server will play the tone's first sample.
class TToneStream {
public:
  explicit TToneStream(const QString& ASink) : FSink(ASink.toUtf8()) {
    FThread = std::thread([this] { Run(); });
  }
  ~TToneStream() {
    FEnd = true;
    FThread.join();
  }
  void Ask() { FAsked = true; }
  int64_t HeardAt() const { return FHeardAt.load(); }
  bool Failed() const { return FFailed.load(); }

private:
  void Run() {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(kRate / 25 * 4);  // 40 ms ahead
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "orlendra-test", PA_STREAM_PLAYBACK, FSink.constData(), "tone", &spec, nullptr,
                                 &attr, &error);
    if (!s) {
      FFailed = true;
      return;
    }
    std::vector<int16_t> block(size_t(kRate / 100) * 2);
    int toneLeft = 0;
    int64_t phase = 0;
    while (!FEnd) {
      if (FAsked.exchange(false)) {
        toneLeft = 10;
        // a sample written now is heard once the ones queued before it have played
        const pa_usec_t latency = pa_simple_get_latency(s, &error);
        FHeardAt = MonotonicMs() + int64_t(latency / 1000);
      }
      for (size_t i = 0; i < block.size() / 2; ++i, ++phase) {
        // a quiet hum under it, so that the sources give sound all along
        const double hum = 300 * std::sin(2 * M_PI * 150 * double(phase) / kRate);
        const double t = toneLeft > 0 ? 12000 * std::sin(2 * M_PI * kToneHz * double(phase) / kRate) : 0;
        const int16_t v = int16_t(hum + t);
        block[i * 2] = block[i * 2 + 1] = v;
      }
      if (toneLeft > 0) --toneLeft;
      if (pa_simple_write(s, block.data(), block.size() * sizeof(int16_t), &error) < 0) {
        FFailed = true;
        break;
      }
    }
    pa_simple_free(s);
  }

  QByteArray FSink;
  std::thread FThread;
  std::atomic<bool> FEnd{false};
  std::atomic<bool> FAsked{false};
  std::atomic<int64_t> FHeardAt{-1};
  std::atomic<bool> FFailed{false};
};

// The ms at which the tone begins in 44.1 kHz stereo sound: the first 5 ms step from which on the
// tone stands out of its neighbours in 10 ms windows for 50 ms; -1 when it never does.
inline int64_t ToneOnsetIn(const std::vector<int16_t>& AValues) {
  const size_t frames = AValues.size() / 2;
  const size_t window = kRate / 100, step = kRate / 200;
  auto clear = [&](size_t AAt) {
    const double tone = audio::ToneAmplitude(AValues, 2, 0, kRate, kToneHz, AAt, AAt + window);
    const double other = std::max(audio::ToneAmplitude(AValues, 2, 0, kRate, kToneHz * 1.7, AAt, AAt + window),
                                  audio::ToneAmplitude(AValues, 2, 0, kRate, kToneHz * 0.45, AAt, AAt + window));
    return tone > 3000 && tone > 4 * other;
  };
  for (size_t at = 0; at + 11 * step + window <= frames; at += step) {
    bool held = true;
    for (size_t k = 0; k <= 10 && held; ++k) held = clear(at + k * step);
    if (held) return int64_t(at) * 1000 / kRate;
  }
  return -1;
}

// Where the tone begins in a recorded file, as the program reads it.
inline int64_t ToneOnset(const QString& AFile, int64_t& ADuration) {
  const rec::TSound sound = rec::ReadSound(AFile);
  ADuration = sound.Duration;
  return ToneOnsetIn(sound.Values);
}

}  // namespace tone
