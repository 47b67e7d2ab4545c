// The sound layer against the private sound server of the test run: endpoints as the server lists
// them, volume and mute of a sink and a source of the test's own, change notifications, a missing
// server, and the converter's lengths and levels.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/audio/AudioConverter.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEndpointVolume.h"
#include "tests/platform/audio/PulseFixtures.h"

namespace {

// Ids are compared exactly and the first match ends the search. AFound is written only on a match,
// so after a miss the caller's device still holds what an earlier lookup left in it; null asks for
// presence alone.
bool Contains(const std::vector<TMMDevice>& AList, const QString& AId, TMMDevice* AFound = nullptr) {
  for (const TMMDevice& d : AList)
    if (d.Id == AId) {
      if (AFound) *AFound = d;
      return true;
    }
  return false;
}

// Gathers notifications so that a test can wait for one and afterwards look at the whole run of
// them. OnNotify adds to the list under the lock and wakes the waiters; WaitFor searches the full
// list on each wake, so the order of notification and wait does not matter.
class TRecordingCallback final : public IAudioEndpointVolumeCallback {
public:
  HRESULT OnNotify(const AUDIO_VOLUME_NOTIFICATION_DATA& ANotify) override {
    {
      std::lock_guard g(Lock);
      Seen.push_back(ANotify);
    }
    // Woken after the inner scope has released the lock, so a waiter can take it straight away.
    Changed.notify_all();
    return S_OK;
  }
  // Waits until a notification satisfies APredicate.
  bool WaitFor(const std::function<bool(const AUDIO_VOLUME_NOTIFICATION_DATA&)>& APredicate) {
    std::unique_lock g(Lock);
    // The predicate runs with Lock held, so APredicate must not take it. A match that arrived
    // before the call returns at once; without one the result is false after 60 seconds.
    return Changed.wait_for(g, std::chrono::seconds(60), [&] {
      for (const auto& n : Seen)
        if (APredicate(n)) return true;
      return false;
    });
  }
  std::mutex Lock;
  std::condition_variable Changed;
  // In order of arrival and never cleared: the tests compare neighbours and counts. Read it under
  // Lock, since notifications may still be coming in.
  std::vector<AUDIO_VOLUME_NOTIFICATION_DATA> Seen;
};

class AudioLayerTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so a missing server gives this one
  // message instead of a string of unrelated failures.
  void SetUp() override { ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server"; }
};

}  // namespace

TEST_F(AudioLayerTest, ListsSinksAndRecordingSourcesButNoMonitors) {
  pulse::TOwnDevice sink(false, QStringLiteral("Speakers")), source(true, QStringLiteral("Microphone"));
  ASSERT_TRUE(sink.Loaded() && source.Loaded());
  std::unique_ptr<TMMDeviceEnumerator> e;
  ASSERT_EQ(TMMDeviceEnumerator::Create(e), S_OK);
  std::vector<TMMDevice> render, capture;
  ASSERT_EQ(e->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, render), S_OK);
  ASSERT_EQ(e->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, capture), S_OK);
  TMMDevice d;
  ASSERT_TRUE(Contains(render, sink.Name, &d));
  EXPECT_EQ(d.FriendlyName, sink.Description);
  EXPECT_EQ(d.Flow, eRender);
  EXPECT_EQ(d.State, DEVICE_STATE_ACTIVE);
  EXPECT_GT(d.SampleRate, 0u);
  EXPECT_GT(d.Channels, 0u);
  ASSERT_TRUE(Contains(capture, source.Name, &d));
  EXPECT_EQ(d.FriendlyName, source.Description);
  // The sink's monitor is a source, but no recording endpoint; sinks are no recording endpoints.
  EXPECT_FALSE(Contains(capture, sink.Name + QStringLiteral(".monitor")));
  EXPECT_FALSE(Contains(capture, sink.Name));
  EXPECT_FALSE(Contains(render, source.Name));

  EXPECT_EQ(e->GetDevice(eRender, sink.Name, d), S_OK);
  EXPECT_EQ(d.FriendlyName, sink.Description);
  // A lookup by id has to follow the same rules as the list: a monitor is refused as a recording
  // endpoint, ids are case-sensitive, and an empty id does not stand for the default device.
  EXPECT_EQ(e->GetDevice(eCapture, sink.Name + QStringLiteral(".monitor"), d), E_NOTFOUND);
  EXPECT_EQ(e->GetDevice(eRender, sink.Name.toUpper(), d), E_NOTFOUND);
  EXPECT_EQ(e->GetDevice(eRender, QString(), d), E_NOTFOUND);

  // The defaults are the server's.
  ASSERT_EQ(e->GetDefaultAudioEndpoint(eRender, eMultimedia, d), S_OK);
  // The expected id is asked of the server at this moment rather than fixed, because which device
  // is the default depends on what is loaded.
  EXPECT_EQ(d.Id, pulse::Pactl({QStringLiteral("get-default-sink")}));
  ASSERT_EQ(e->GetDefaultAudioEndpoint(eCapture, eConsole, d), S_OK);
  EXPECT_EQ(d.Id, pulse::Pactl({QStringLiteral("get-default-source")}));
}

TEST_F(AudioLayerTest, MasterVolumeIsTheChannelsMeanAndSetsEveryChannel) {
  for (const bool isSource : {false, true}) {
    SCOPED_TRACE(isSource ? "source" : "sink");
    pulse::TOwnDevice dev(isSource);
    ASSERT_TRUE(dev.Loaded());
    const QString kind = isSource ? QStringLiteral("source") : QStringLiteral("sink");
    TAudioEndpointVolume volume(isSource ? eCapture : eRender, dev.Name);
    ASSERT_EQ(volume.SetMasterVolumeLevelScalar(0.5f), S_OK);
    // Outside the range 0 to 1, so a call that reports success without writing a level is noticed.
    float level = -1;
    ASSERT_EQ(volume.GetMasterVolumeLevelScalar(level), S_OK);
    EXPECT_FLOAT_EQ(level, 0.5f);
    // Every channel carries it, as the server reports.
    const QString listed = pulse::Pactl({QStringLiteral("get-%1-volume").arg(kind), dev.Name});
    // The server's normal volume is 65536, so 0.5 becomes 32768. Two matches mean that both
    // channels were set, not just the first.
    EXPECT_EQ(listed.count(QStringLiteral("32768 /  50%")), 2) << listed.toStdString();

    // Channels that differ: their mean, over the normal volume.
    ASSERT_FALSE(pulse::Pactl({QStringLiteral("set-%1-volume").arg(kind), dev.Name, QStringLiteral("16384"),
                               QStringLiteral("49152")})
                     .isNull());
    // 16384 / 65536 is 0.25 and 49152 / 65536 is 0.75, which gives a mean of 0.5.
    ASSERT_EQ(volume.GetMasterVolumeLevelScalar(level), S_OK);
    EXPECT_FLOAT_EQ(level, 0.5f);
    // A boost above the normal volume reads as full.
    pulse::Pactl({QStringLiteral("set-%1-volume").arg(kind), dev.Name, QStringLiteral("150%")});
    ASSERT_EQ(volume.GetMasterVolumeLevelScalar(level), S_OK);
    // 150% would be 1.5; the level is cut to exactly 1, so no tolerance is needed.
    EXPECT_EQ(level, 1.0f);

    // NaN has a place of its own here: every ordered comparison with it is false, so a check for
    // "below 0 or above 1" alone would let it through.
    for (const float bad : {-0.01f, 1.01f, std::nanf("")}) EXPECT_EQ(volume.SetMasterVolumeLevelScalar(bad), E_INVALIDARG);
    bool mute = true;
    ASSERT_EQ(volume.SetMute(true), S_OK);
    ASSERT_EQ(volume.GetMute(mute), S_OK);
    EXPECT_TRUE(mute);
    ASSERT_EQ(volume.SetMute(false), S_OK);
    // The variable is still true from the read before, so false can only come from this call
    // writing it.
    ASSERT_EQ(volume.GetMute(mute), S_OK);
    EXPECT_FALSE(mute);
  }
  // An endpoint that went away.
  TAudioEndpointVolume gone(eRender, QStringLiteral("orl_test_never_loaded"));
  // The constructor reports nothing about a missing device; the calls do. A failed read must leave
  // the caller's value as it was, hence a level that is checked again afterwards.
  float level = 0.25f;
  EXPECT_EQ(gone.GetMasterVolumeLevelScalar(level), AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(level, 0.25f);
  EXPECT_EQ(gone.SetMasterVolumeLevelScalar(0.5f), AUDCLNT_E_DEVICE_INVALIDATED);
}

TEST_F(AudioLayerTest, NotifiesChangesOfVolumeAndMuteWhoeverMadeThem) {
  pulse::TOwnDevice sink(false);
  ASSERT_TRUE(sink.Loaded());
  // A known level before registering, well away from the 30 % that follows, lets the check of the
  // first notification tell the starting state from a change.
  ASSERT_FALSE(pulse::Pactl({QStringLiteral("set-sink-volume"), sink.Name, QStringLiteral("100%")}).isNull());
  TAudioEndpointVolume volume(eRender, sink.Name);
  auto callback = std::make_shared<TRecordingCallback>();
  ASSERT_EQ(volume.RegisterControlChangeNotify(callback), S_OK);

  // Another program changes the volume.
  pulse::Pactl({QStringLiteral("set-sink-volume"), sink.Name, QStringLiteral("19661")});  // 30 %
  // 19661 / 65536 is about 0.300003, hence the tolerance. Waiting here before muting makes sure
  // that the unmuted state at 30 % is reported by itself.
  EXPECT_TRUE(callback->WaitFor([](const auto& n) { return std::abs(n.fMasterVolume - 0.3f) < 1e-4f && !n.bMuted; }));
  // This program mutes it.
  ASSERT_EQ(volume.SetMute(true), S_OK);
  EXPECT_TRUE(callback->WaitFor([](const auto& n) { return n.bMuted; }));
  {
    std::lock_guard g(callback->Lock);
    // The state it had at registration is no change; each change is told once.
    ASSERT_FALSE(callback->Seen.empty());
    // A report of the starting state would come first and carry 1.0.
    EXPECT_LT(callback->Seen.front().fMasterVolume, 0.99f);
    // Neighbours may share one value but not both: 0.3 unmuted followed by 0.3 muted is a change,
    // 0.3 muted twice is a repeat.
    for (size_t i = 1; i < callback->Seen.size(); ++i)
      EXPECT_TRUE(callback->Seen[i].fMasterVolume != callback->Seen[i - 1].fMasterVolume ||
                  callback->Seen[i].bMuted != callback->Seen[i - 1].bMuted);
  }
  ASSERT_EQ(volume.UnregisterControlChangeNotify(callback), S_OK);
  // Counted only after unregistering has returned, so a notification delivered up to then belongs
  // to the baseline.
  const size_t seen = [&] {
    std::lock_guard g(callback->Lock);
    return callback->Seen.size();
  }();
  // After unregistering nothing arrives: a second watcher sees the next change, the first does not.
  auto second = std::make_shared<TRecordingCallback>();
  ASSERT_EQ(volume.RegisterControlChangeNotify(second), S_OK);
  ASSERT_EQ(volume.SetMasterVolumeLevelScalar(0.75f), S_OK);
  // Without this wait an unchanged count could merely mean that the change had not been delivered
  // yet. 0.75 is 49152 / 65536 exactly, so it can be compared with ==.
  EXPECT_TRUE(second->WaitFor([](const auto& n) { return n.fMasterVolume == 0.75f; }));
  {
    std::lock_guard g(callback->Lock);
    EXPECT_EQ(callback->Seen.size(), seen);
  }
}

TEST_F(AudioLayerTest, WithoutAServerEverythingFailsAtOnce) {
  pulse::TNoServer none;
  std::unique_ptr<TMMDeviceEnumerator> e;
  EXPECT_EQ(TMMDeviceEnumerator::Create(e), AUDCLNT_E_SERVICE_NOT_RUNNING);
  EXPECT_FALSE(e);
  TAudioEndpointVolume volume(eRender, QStringLiteral("orl_null_sink"));
  // Both start with values that are checked at the end: failed reads must not touch them.
  float level = 0.5f;
  bool mute = true;
  EXPECT_EQ(volume.GetMasterVolumeLevelScalar(level), AUDCLNT_E_SERVICE_NOT_RUNNING);
  EXPECT_EQ(volume.GetMute(mute), AUDCLNT_E_SERVICE_NOT_RUNNING);
  EXPECT_EQ(volume.SetMasterVolumeLevelScalar(0.2f), AUDCLNT_E_SERVICE_NOT_RUNNING);
  EXPECT_EQ(volume.RegisterControlChangeNotify(std::make_shared<TRecordingCallback>()), AUDCLNT_E_SERVICE_NOT_RUNNING);
  EXPECT_EQ(level, 0.5f);
  EXPECT_TRUE(mute);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Amplitude of a sine of AFrequency in one channel of interleaved audio (correlation with the tone).
double ToneAmplitude(const std::vector<int16_t>& AValues, int AChannels, int AChannel, int ARate, double AFrequency,
                     size_t AFrom) {
  // Correlating with both cosine and sine makes the result independent of phase, so a delay in the
  // converter does not matter. For a tone of amplitude A each sum is about n * A / 2 times the
  // sine or cosine of its phase; hypot joins them and 2 / n gives A back.
  double re = 0, im = 0;
  size_t n = 0;
  // Counts frames, not samples. AFrom leaves out the start, where a filter is still settling.
  for (size_t i = AFrom; i * AChannels + AChannel < AValues.size(); ++i, ++n) {
    const double a = 2 * M_PI * AFrequency * double(i) / ARate;
    re += AValues[i * AChannels + AChannel] * std::cos(a);
    im += AValues[i * AChannels + AChannel] * std::sin(a);
  }
  // Audio no longer than AFrom gives 0 instead of a division by zero.
  return n ? 2 * std::hypot(re, im) / double(n) : 0;
}

}  // namespace

TEST(AudioConverter, ConvertsLayoutsAndRatesAtTheSameLevelAndHandsOutTheTailAtTheEnd) {
  struct TCase {
    const char* Name;
    TMFSampleFormat Format;
    bool Planar;
    int Channels, Rate;
  };
  // Between them the cases cover a lower and a higher rate than the output's 44100, fewer, equal
  // and more channels than its two, and both sample layouts.
  const TCase cases[] = {
      {"48 kHz mono float", sfFloat, false, 1, 48000},
      {"22.05 kHz stereo 16-bit", sfS16, false, 2, 22050},
      {"48 kHz 6-channel planar float", sfFloat, true, 6, 48000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int frames = c.Rate;  // one second of a 1 kHz tone at half scale on every channel
    std::vector<float> f;
    std::vector<int16_t> s;
    std::vector<const uint8_t*> planes;
    if (c.Format == sfFloat) {
      f.resize(size_t(frames) * c.Channels);
      for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < c.Channels; ++ch) {
          const float v = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / c.Rate));
          // Planar audio keeps each channel in one run: frame 5 of channel 2 is at 2 * 48000 + 5 =
          // 96005. Interleaved with six channels it would be at 5 * 6 + 2 = 32.
          f[c.Planar ? size_t(ch) * frames + i : size_t(i) * c.Channels + ch] = v;
        }
      // One pointer for each channel when planar, a single one when interleaved. They point into
      // f, which must not be resized from here on.
      for (int ch = 0; ch < (c.Planar ? c.Channels : 1); ++ch)
        planes.push_back(reinterpret_cast<const uint8_t*>(f.data() + size_t(ch) * frames));
    } else {
      s.resize(size_t(frames) * c.Channels);
      for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < c.Channels; ++ch)
          s[size_t(i) * c.Channels + ch] = int16_t(std::lround(16384 * std::sin(2 * M_PI * 1000.0 * i / c.Rate)));
      planes.push_back(reinterpret_cast<const uint8_t*>(s.data()));
    }
    TAudioConverter conv;
    ASSERT_EQ(conv.Open(c.Format, c.Planar, c.Channels, c.Rate, 2, 44100, 60), S_OK);
    EXPECT_TRUE(conv.Accepts(c.Format, c.Planar, c.Channels, c.Rate));
    EXPECT_FALSE(conv.Accepts(c.Format, c.Planar, c.Channels, c.Rate + 1));
    std::vector<int16_t> out;
    // In two calls: the filter's state carries over.
    std::vector<const uint8_t*> second = planes;
    const int half = frames / 2;
    const int bytes = c.Format == sfFloat ? 4 : 2;
    // The step is in bytes. A plane of floats moves 24000 * 4 = 96000; interleaved 16-bit stereo
    // at 22050 moves 11025 * 2 * 2 = 44100, as a frame there holds both channels.
    for (auto& p : second) p += size_t(half) * bytes * (c.Planar ? 1 : c.Channels);
    ASSERT_EQ(conv.Convert(planes.data(), half, out), S_OK);
    // Convert appends to out, so the second half follows the first; frames - half would also cover
    // an odd count.
    ASSERT_EQ(conv.Convert(second.data(), frames - half, out), S_OK);
    const size_t before = out.size() / 2;
    ASSERT_EQ(conv.Drain(out), S_OK);
    EXPECT_GT(out.size() / 2, before) << "the filter held a tail";
    // One second in, one second out, to the frame.
    EXPECT_EQ(out.size(), 2u * 44100u);
    // 16384 is half of full scale, the input's level. Six channels carrying the same tone must not
    // come out louder when mixed down to two.
    for (int ch = 0; ch < 2; ++ch) EXPECT_NEAR(ToneAmplitude(out, 2, ch, 44100, 1000.0, 1000), 16384, 200);
    // A counter-check at a neighbouring pitch: a shifted tone or strong noise would show here,
    // while a clean 1 kHz tone leaves almost nothing.
    EXPECT_LT(ToneAmplitude(out, 2, 0, 44100, 1100.0, 1000), 300);
    // After draining the converter starts afresh.
    std::vector<int16_t> again;
    ASSERT_EQ(conv.Convert(planes.data(), frames, again), S_OK);
    ASSERT_EQ(conv.Drain(again), S_OK);
    // Equal sample for sample, though this time the input went in as one block: neither the split
    // into calls nor the earlier run may leave a trace.
    EXPECT_EQ(again, out);
  }
  TAudioConverter bad;
  EXPECT_EQ(bad.Open(sfS16, false, 0, 44100, 2, 44100, 60), E_INVALIDARG);
  EXPECT_EQ(bad.Open(sfS16, false, 2, 0, 2, 44100, 60), E_INVALIDARG);
  // (A rate a file made up: its filter alone would take minutes to build.)
  EXPECT_EQ(bad.Open(sfS16, false, 1, 1073749824, 2, 44100, 60), E_INVALIDARG);
  // The output rate is bounded as well as the input rate; this is one above the limit.
  EXPECT_EQ(bad.Open(sfS16, false, 1, 44100, 2, TAudioConverter::kMaxAudioRate + 1, 60), E_INVALIDARG);
  EXPECT_EQ(bad.Open(sfNone, false, 2, 44100, 2, 44100, 60), E_INVALIDARG);
  std::vector<int16_t> out;
  const uint8_t* none[1] = {nullptr};
  // None of the refused calls to Open left the converter usable, so Convert must return the error
  // without reading the null plane.
  EXPECT_EQ(bad.Convert(none, 10, out), MF_E_NOT_INITIALIZED);
}
