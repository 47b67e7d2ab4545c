#pragma once
// A tone played into a sink of the test's own at a moment the test asks for, with the moment the
// server will play it (and, when asked, the moment it reached the sink's monitor); and where such a
// tone begins in a recorded file.

#include <pulse/simple.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SystemInfo.h"
#include "tests/media/AudioFixtures.h"
#include "tests/recording/RecordingFixtures.h"

namespace tone {

constexpr int kRate = 44100;
constexpr double kToneHz = 1000;

// Plays a quiet hum into ASink in 10 ms blocks and, once asked, 100 ms of tone; tells the monotonic ms
// at which the server will play the tone's first sample, as the stream's latency estimates it: a
// player that got no processor for longer than its lead misses the sink's deadline and the tone
// plays later than that. ALeadMs: how far ahead of the sink the player writes.
// AListen: also listens to the sink's monitor as a recorder of it does, and tells when each tone
// reached it. A null sink renders its blocks ahead of the moment it says it plays them, and its
// monitor (and a source remapped from it) delivers what it rendered: there the tone comes some
// 10-20 ms before that moment, which no recorder of such a source can see.
class TToneStream {
public:
  explicit TToneStream(const QString& ASink, bool AListen = false, int ALeadMs = 200)
      : FSink(ASink.toUtf8()), FLeadMs(ALeadMs) {
    FThread = std::thread([this] { Run(); });
    if (AListen) FListener = std::thread([this] { Listen(); });
  }
  ~TToneStream() {
    FEnd = true;
    FThread.join();
    if (FListener.joinable()) FListener.join();
  }
  void Ask() {
    {
      std::lock_guard g(FLock);
      FTones.push_back(-1);
    }
    FListening = true;
    FAsked = true;
  }
  int64_t HeardAt() const { return FHeardAt.load(); }
  // The monotonic ms at which the ATone-th tone asked for reached the monitor; -1 until it did.
  // From the monitor stream's own clock: its frame n came n frames after a base, and a block is
  // never read before its last frame came, so the earliest base any read tells is the true one
  // (a read the listener got to late tells a later one). Asked later, the answer is surer.
  int64_t ReachedAt(size_t ATone) const {
    std::lock_guard g(FLock);
    if (ATone >= FTones.size() || FTones[ATone] < 0) return -1;
    return int64_t(std::lround(FBaseMs + double(FTones[ATone]) * 1000.0 / kRate));
  }
  // The last tone asked for, as it reached the monitor; -1 until it did.
  int64_t ReachedAt() const {
    size_t tones = 0;
    {
      std::lock_guard g(FLock);
      tones = FTones.size();
    }
    return tones == 0 ? -1 : ReachedAt(tones - 1);
  }
  bool Failed() const { return FFailed.load(); }

private:
  void Run() {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // a player thread kept from the processor for less than its lead plays on unbroken
    attr.tlength = uint32_t(int64_t(kRate) * FLeadMs / 1000 * 4);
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

  void Listen() {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(kRate / 100 * 4);
    int error = 0;
    const QByteArray monitor = FSink + ".monitor";
    pa_simple* s = pa_simple_new(nullptr, "orlendra-test", PA_STREAM_RECORD, monitor.constData(), "tone heard",
                                 &spec, nullptr, &attr, &error);
    if (!s) {
      FFailed = true;
      return;
    }
    std::vector<int16_t> block(size_t(kRate / 100) * 2);
    const size_t frames = block.size() / 2;
    int64_t read = 0;
    while (!FEnd) {
      if (pa_simple_read(s, block.data(), block.size() * sizeof(int16_t), &error) < 0) {
        FFailed = true;
        break;
      }
      const int64_t arrived = MonotonicMs();
      read += int64_t(frames);
      std::lock_guard g(FLock);
      FBaseMs = std::min(FBaseMs, double(arrived) - double(read) * 1000.0 / kRate);
      if (!FListening) continue;
      // the hum stays far below this; the tone's first samples pass it within a tenth of a ms
      size_t at = 0;
      while (at < frames && std::abs(block[at * 2]) < 6000) ++at;
      if (at == frames) continue;
      if (!FTones.empty()) FTones.back() = read - int64_t(frames - at);
      FListening = false;
    }
    pa_simple_free(s);
  }

  QByteArray FSink;
  const int FLeadMs;
  std::thread FThread, FListener;
  std::atomic<bool> FListening{false};
  // Behind FLock: the monitor's base and the frame of the monitor stream each tone began at (-1 not
  // yet heard).
  mutable std::mutex FLock;
  double FBaseMs = 1e18;
  std::vector<int64_t> FTones;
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
