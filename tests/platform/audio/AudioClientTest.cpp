// The stream layer against the test run's sound server, on devices of the test's own: mix formats,
// a tone played into a sink and read back from its monitor, packets of a recording endpoint, one
// that hands on two seconds at once, a buffer that overflows, an endpoint that goes away, misuse, and
// no server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/SystemInfo.h"
#include "platform/audio/AudioClient.h"
#include "platform/audio/AudioDevices.h"
#include "tests/platform/audio/PulseFixtures.h"

namespace {

// A null sink (or source) in a format of the test's choice.
class TFormatDevice {
public:
  TFormatDevice(bool ASource, const QString& AFormat, int ARate, int AChannels) {
    static int counter = 0;
    Name = QStringLiteral("orl_test_fmt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    Module = pulse::Pactl({QStringLiteral("load-module"),
                           ASource ? QStringLiteral("module-null-source") : QStringLiteral("module-null-sink"),
                           (ASource ? QStringLiteral("source_name=") : QStringLiteral("sink_name=")) + Name,
                           QStringLiteral("format=") + AFormat, QStringLiteral("rate=%1").arg(ARate),
                           QStringLiteral("channels=%1").arg(AChannels)});
    Device.Flow = ASource ? eCapture : eRender;
    Device.Id = Name;
  }
  ~TFormatDevice() { Unload(); }
  void Unload() {
    if (!Module.isEmpty()) pulse::Pactl({QStringLiteral("unload-module"), Module});
    Module.clear();
  }
  QString Name, Module;
  TMMDevice Device;
};

TWaveFormat Pcm16(uint32_t ARate, uint16_t AChannels) {
  TWaveFormat f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = AChannels;
  f.nSamplesPerSec = ARate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = uint16_t(AChannels * 2);
  f.nAvgBytesPerSec = ARate * f.nBlockAlign;
  return f;
}

// Reads every packet waiting, handing each to AEach (its samples and frames); false when a read failed.
template <typename TEach>
bool ReadWaiting(TAudioCaptureClient& ACapture, TEach AEach) {
  uint32_t next = 0;
  while (SUCCEEDED(ACapture.GetNextPacketSize(next)) && next > 0) {
    uint8_t* p = nullptr;
    uint32_t n = 0, flags = 0;
    if (ACapture.GetBuffer(p, n, flags) != S_OK) return false;
    AEach(reinterpret_cast<const int16_t*>(p), n);
    ACapture.ReleaseBuffer(n);
  }
  return true;
}

class AudioClientTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server"; }
};

}  // namespace

TEST(AudioFormat, SixteenBitIntegersForAMixFormat) {
  struct TCase {
    const char* Name;
    uint16_t Tag, Bits, Sub;
    bool Ok;
  };
  const TCase cases[] = {
      {"float", WAVE_FORMAT_IEEE_FLOAT, 32, 0, true},
      {"24-bit integers", WAVE_FORMAT_PCM, 24, 0, true},
      {"extensible float", WAVE_FORMAT_EXTENSIBLE, 32, WAVE_FORMAT_IEEE_FLOAT, true},
      {"extensible integers", WAVE_FORMAT_EXTENSIBLE, 32, WAVE_FORMAT_PCM, false},
      {"a-law", 6, 8, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFormat f;
    f.wFormatTag = c.Tag;
    f.nChannels = 6;
    f.nSamplesPerSec = 48000;
    f.wBitsPerSample = c.Bits;
    f.SubFormat = c.Sub;
    const TWaveFormat before = f;
    ASSERT_EQ(MakePcm16Format(f), c.Ok);
    if (!c.Ok) {
      EXPECT_EQ(f.wFormatTag, before.wFormatTag);
      continue;
    }
    EXPECT_EQ(f.wFormatTag, c.Tag == WAVE_FORMAT_EXTENSIBLE ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 12);
    EXPECT_EQ(f.nAvgBytesPerSec, 576000u);
    EXPECT_EQ(f.nChannels, 6);
    EXPECT_EQ(f.nSamplesPerSec, 48000u);
  }
}

TEST_F(AudioClientTest, MixFormatIsTheEndpointsOwn) {
  TFormatDevice sink(false, QStringLiteral("float32le"), 48000, 1);
  ASSERT_FALSE(sink.Module.isEmpty());
  std::unique_ptr<TAudioClient> client;
  ASSERT_EQ(TAudioClient::Activate(sink.Device, client), S_OK);
  TWaveFormat f;
  ASSERT_EQ(client->GetMixFormat(f), S_OK);
  EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
  EXPECT_EQ(f.wBitsPerSample, 32);
  EXPECT_EQ(f.nSamplesPerSec, 48000u);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(client->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, f), AUDCLNT_E_UNSUPPORTED_FORMAT);
  ASSERT_TRUE(MakePcm16Format(f));
  EXPECT_EQ(client->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, f), S_OK);
  EXPECT_EQ(client->IsFormatSupported(1, f), AUDCLNT_E_UNSUPPORTED_FORMAT);  // exclusive mode
}

TEST_F(AudioClientTest, ToneIntoASinkComesBackFromItsMonitor) {
  TFormatDevice sink(false, QStringLiteral("s16le"), 44100, 2);
  ASSERT_FALSE(sink.Module.isEmpty());
  std::unique_ptr<TAudioClient> player, recorder;
  ASSERT_EQ(TAudioClient::Activate(sink.Device, player), S_OK);
  ASSERT_EQ(TAudioClient::Activate(sink.Device, recorder), S_OK);
  const TWaveFormat f = Pcm16(44100, 2);
  ASSERT_EQ(player->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, f), S_OK);
  ASSERT_EQ(player->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, f), AUDCLNT_E_ALREADY_INITIALIZED);
  ASSERT_EQ(recorder->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 10000000, 0, f), S_OK);
  uint32_t bufferFrames = 0, recordFrames = 0;
  ASSERT_EQ(player->GetBufferSize(bufferFrames), S_OK);
  ASSERT_EQ(recorder->GetBufferSize(recordFrames), S_OK);
  EXPECT_GE(bufferFrames, 44100u);
  // A second beyond what the monitor hands on at once, which is about a period.
  int64_t latency = 0;
  ASSERT_EQ(recorder->GetStreamLatency(latency), S_OK);
  EXPECT_GT(latency, 0);
  EXPECT_LE(latency, 500000);
  EXPECT_EQ(recordFrames, 44100u + uint32_t(latency * 44100 / 10000000));
  std::unique_ptr<TAudioRenderClient> render;
  std::unique_ptr<TAudioCaptureClient> capture;
  ASSERT_EQ(player->GetRenderClient(render), S_OK);
  ASSERT_EQ(recorder->GetCaptureClient(capture), S_OK);
  EXPECT_EQ(player->GetCaptureClient(capture), AUDCLNT_E_WRONG_ENDPOINT_TYPE);
  ASSERT_EQ(recorder->GetCaptureClient(capture), S_OK);

  // Half a second of a 1 kHz tone, the rest of the buffer silence.
  uint32_t padding = 1;
  ASSERT_EQ(player->GetCurrentPadding(padding), S_OK);
  EXPECT_EQ(padding, 0u);
  uint8_t* data = nullptr;
  EXPECT_EQ(render->GetBuffer(bufferFrames + 1, data), AUDCLNT_E_BUFFER_TOO_LARGE);
  ASSERT_EQ(render->GetBuffer(22050, data), S_OK);
  auto* samples = reinterpret_cast<int16_t*>(data);
  for (int i = 0; i < 22050; ++i)
    samples[2 * i] = samples[2 * i + 1] = int16_t(10000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
  uint8_t* other = nullptr;
  EXPECT_EQ(render->GetBuffer(1, other), AUDCLNT_E_OUT_OF_ORDER);
  EXPECT_EQ(render->ReleaseBuffer(22051, 0), AUDCLNT_E_INVALID_SIZE);
  ASSERT_EQ(render->ReleaseBuffer(22050, 0), S_OK);
  ASSERT_EQ(player->GetCurrentPadding(padding), S_OK);
  EXPECT_EQ(padding, 22050u);
  ASSERT_EQ(render->GetBuffer(10000, data), S_OK);
  ASSERT_EQ(render->ReleaseBuffer(10000, AUDCLNT_BUFFERFLAGS_SILENT), S_OK);

  ASSERT_EQ(recorder->Start(), S_OK);
  ASSERT_EQ(player->Start(), S_OK);
  // Read until the tone has come back whole: a run of its peaks.
  std::vector<int16_t> heard;
  int peaks = 0;
  ASSERT_TRUE(pulse::WaitFor([&] {
    const bool read = ReadWaiting(*capture, [&](const int16_t* s, uint32_t n) {
      EXPECT_LE(n, recordFrames);
      for (uint32_t i = 0; i < n * 2; ++i) peaks += std::abs(s[i]) >= 9900;
    });
    return read && peaks >= 2 * 800;  // a thousand periods of two peaks on two channels, most of them
  }));
  EXPECT_EQ(player->Stop(), S_OK);
  EXPECT_EQ(player->Reset(), S_OK);
}

TEST_F(AudioClientTest, RecordingEndpointDeliversPacketsUntilItGoesAway) {
  TFormatDevice source(true, QStringLiteral("s16le"), 48000, 1);
  ASSERT_FALSE(source.Module.isEmpty());
  std::unique_ptr<TAudioClient> client;
  ASSERT_EQ(TAudioClient::Activate(source.Device, client), S_OK);
  const TWaveFormat f = Pcm16(48000, 1);
  EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 10000000, 0, f),
            AUDCLNT_E_WRONG_ENDPOINT_TYPE);
  ASSERT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, f), S_OK);
  std::unique_ptr<TAudioCaptureClient> capture;
  ASSERT_EQ(client->GetCaptureClient(capture), S_OK);
  uint8_t* p = nullptr;
  uint32_t n = 0, flags = 0;
  EXPECT_EQ(capture->GetBuffer(p, n, flags), AUDCLNT_S_BUFFER_EMPTY);  // stopped
  ASSERT_EQ(client->Start(), S_OK);
  uint32_t next = 0;
  ASSERT_TRUE(pulse::WaitFor([&] { return SUCCEEDED(capture->GetNextPacketSize(next)) && next > 0; }));
  ASSERT_EQ(capture->GetBuffer(p, n, flags), S_OK);
  EXPECT_EQ(n, next);
  EXPECT_EQ(capture->GetBuffer(p, n, flags), AUDCLNT_E_OUT_OF_ORDER);
  EXPECT_EQ(capture->ReleaseBuffer(n), S_OK);

  source.Unload();
  // Packets still on their way are read first.
  ASSERT_TRUE(pulse::WaitFor([&] {
    const HRESULT hr = capture->GetNextPacketSize(next);
    if (hr == S_OK && next > 0 && capture->GetBuffer(p, n, flags) == S_OK) capture->ReleaseBuffer(n);
    return hr == AUDCLNT_E_DEVICE_INVALIDATED;
  }));
  EXPECT_EQ(client->Start(), AUDCLNT_E_DEVICE_INVALIDATED);

  std::unique_ptr<TAudioClient> gone;
  EXPECT_EQ(TAudioClient::Activate(source.Device, gone), AUDCLNT_E_DEVICE_INVALIDATED);
}

// Audio that reached the stream before its endpoint went away is still read, however late the reader
// comes to it (it may be the last second of a recording), and each packet tells when it was
// captured, not when it was read.
TEST_F(AudioClientTest, WhatCameBeforeTheEndpointWentAwayIsStillRead) {
  TFormatDevice source(true, QStringLiteral("s16le"), 48000, 1);
  ASSERT_FALSE(source.Module.isEmpty());
  std::unique_ptr<TAudioClient> client;
  ASSERT_EQ(TAudioClient::Activate(source.Device, client), S_OK);
  ASSERT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, Pcm16(48000, 1)), S_OK);
  std::unique_ptr<TAudioCaptureClient> capture;
  ASSERT_EQ(client->GetCaptureClient(capture), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  // A fifth of a second waits unread, then the endpoint goes and the stream with it.
  uint32_t waiting = 0;
  ASSERT_TRUE(pulse::WaitFor([&] { return SUCCEEDED(client->GetCurrentPadding(waiting)) && waiting >= 9600; }));
  const int64_t seen = MonotonicMs();
  source.Unload();
  ASSERT_TRUE(pulse::WaitFor([&] { return client->Start() == AUDCLNT_E_DEVICE_INVALIDATED; }));

  uint32_t held = 0;
  ASSERT_EQ(client->GetCurrentPadding(held), S_OK);
  EXPECT_GE(held, waiting);
  uint64_t read = 0;
  uint32_t next = 0;
  double first = -1;
  HRESULT hr;
  while ((hr = capture->GetNextPacketSize(next)) == S_OK && next > 0) {
    uint8_t* p = nullptr;
    uint32_t n = 0, flags = 0;
    uint64_t at = 0;
    ASSERT_EQ(capture->GetBuffer(p, n, flags, &at), S_OK);
    const double start = double(at) / 10000.0;
    if (first < 0) first = start;
    EXPECT_LE(start, double(MonotonicMs()));
    read += n;
    ASSERT_EQ(capture->ReleaseBuffer(n), S_OK);
  }
  EXPECT_EQ(hr, AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(read, held);
  EXPECT_EQ(client->GetCurrentPadding(held), AUDCLNT_E_DEVICE_INVALIDATED);
  // A fifth of a second had come in when it was seen waiting: the oldest was captured well before,
  // however late it was read.
  EXPECT_GT(first, 0);
  EXPECT_LE(first, double(seen) - 100);
}

// A source of a fixed latency of two seconds hands on two seconds at once: the stream takes each
// block whole, so that a reader that keeps up reads as much as the source captured.
TEST_F(AudioClientTest, ASourceThatHandsOnTwoSecondsAtOnceLosesNothing) {
  pulse::TSineSource sine(440);
  ASSERT_TRUE(sine.Loaded());
  TMMDevice device;
  device.Flow = eCapture;
  device.Id = sine.Name;
  std::unique_ptr<TAudioClient> client;
  ASSERT_EQ(TAudioClient::Activate(device, client), S_OK);
  ASSERT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, Pcm16(44100, 1)), S_OK);
  int64_t latency = 0;
  uint32_t bufferFrames = 0;
  ASSERT_EQ(client->GetStreamLatency(latency), S_OK);
  ASSERT_EQ(client->GetBufferSize(bufferFrames), S_OK);
  EXPECT_NEAR(double(latency), 2e7, 1e5);
  EXPECT_EQ(bufferFrames, 44100u + uint32_t(latency * 44100 / 10000000));
  std::unique_ptr<TAudioCaptureClient> capture;
  ASSERT_EQ(client->GetCaptureClient(capture), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  const int64_t started = MonotonicMs();
  // Four deliveries and more, read as they come.
  uint64_t read = 0;
  int64_t last = 0;
  ASSERT_TRUE(pulse::WaitFor([&] {
    const bool ok = ReadWaiting(*capture, [&](const int16_t*, uint32_t n) {
      read += n;
      last = MonotonicMs();
    });
    return ok && read >= 8 * 44100;
  }));
  EXPECT_EQ(capture->LostFrames(), 0u);
  // All the source captured up to its last delivery, which came at most a block before the last
  // read; the first delivery may bring up to a block from before the start.
  const double seconds = double(read) / 44100;
  EXPECT_GE(seconds, double(last - started) / 1000 - 2.3);
  EXPECT_LE(seconds, double(last - started) / 1000 + 2.3);
}

// A reader that falls behind by more than the buffer loses the newest audio, and the stream counts it.
TEST_F(AudioClientTest, WhatComesWhileTheBufferIsFullIsLostAndCounted) {
  TFormatDevice source(true, QStringLiteral("s16le"), 48000, 1);
  ASSERT_FALSE(source.Module.isEmpty());
  std::unique_ptr<TAudioClient> client;
  ASSERT_EQ(TAudioClient::Activate(source.Device, client), S_OK);
  ASSERT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 1000000, 0, Pcm16(48000, 1)), S_OK);
  uint32_t bufferFrames = 0;
  ASSERT_EQ(client->GetBufferSize(bufferFrames), S_OK);
  std::unique_ptr<TAudioCaptureClient> capture;
  ASSERT_EQ(client->GetCaptureClient(capture), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  EXPECT_EQ(capture->LostFrames(), 0u);
  ASSERT_TRUE(pulse::WaitFor([&] { return capture->LostFrames() > 0; }));
  uint32_t held = 0;
  ASSERT_EQ(client->GetCurrentPadding(held), S_OK);
  EXPECT_LE(held, bufferFrames);
  EXPECT_GE(held, bufferFrames - 48000 / 50);  // full but for a part of a packet
  const uint64_t lost = capture->LostFrames();
  ASSERT_TRUE(pulse::WaitFor([&] { return capture->LostFrames() > lost; }));
}

TEST_F(AudioClientTest, WithoutAServerNothingConnects) {
  pulse::TNoServer none;
  TMMDevice device;
  device.Flow = eRender;
  device.Id = QStringLiteral("orl_null_sink");
  std::unique_ptr<TAudioClient> client;
  EXPECT_EQ(TAudioClient::Activate(device, client), AUDCLNT_E_SERVICE_NOT_RUNNING);
  EXPECT_EQ(client, nullptr);
}
