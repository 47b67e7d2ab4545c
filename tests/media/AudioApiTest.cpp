// The endpoint functions against the private sound server of the test run: lists, ids by exact
// friendly name, volumes of a device of the test's own and of the default, the posted volume
// message, the device report, and what happens without a server.
#include <gtest/gtest.h>

#include <QObject>

#include "media/UMFApi.h"
#include "media/UMFAudioApi.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioMessage.h"
#include "tests/platform/audio/PulseFixtures.h"

namespace {

// A window that keeps the messages posted to it.
struct TMessageWindow {
  struct TMessage {
    uint32_t Msg;
    intptr_t WParam, LParam;
  };
  std::vector<TMessage> Received;
  // The handler captures this, so the struct must stay where it was built; a copy or a move would
  // still append to the old object's list. Received stands before Window so that it exists for as
  // long as the handler can run.
  TAudioMessageWindow Window{[this](const TAudioMessage& m) { Received.push_back({m.Msg, m.WParam, m.LParam}); }};
  // Looks for one exact triple anywhere in the list, so other messages may arrive before or after
  // it.
  bool Has(uint32_t AMsg, intptr_t AWParam, intptr_t ALParam) const {
    for (const TMessage& m : Received)
      if (m.Msg == AMsg && m.WParam == AWParam && m.LParam == ALParam) return true;
    return false;
  }
};

// Matches on the id, not the shown name. The result points into AList and is valid only while that
// array lives; a missing id gives nullptr.
const TMFDeviceInfo* Find(const TMFDeviceInfoArray& AList, const QString& AId) {
  for (const TMFDeviceInfo& d : AList)
    if (d.DeviceId == AId) return &d;
  return nullptr;
}

class AudioApiTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test waits on a server that is
    // not there.
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    LoadMediaFoundation();
  }
};

}  // namespace

TEST_F(AudioApiTest, ListsEndpointsAndFindsIdsByTheExactName) {
  pulse::TOwnDevice sink(false, QStringLiteral("Speakers")), source(true, QStringLiteral("Mic"));
  ASSERT_TRUE(sink.Loaded() && source.Loaded());
  const TMFDeviceInfoArray render = GetAudioDevices(AUDIO_FLOW_RENDER), capture = GetAudioDevices(AUDIO_FLOW_CAPTURE);
  const TMFDeviceInfo* s = Find(render, sink.Name);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->DeviceName, sink.Description);
  EXPECT_EQ(s->DeviceState, 1);
  ASSERT_NE(Find(capture, source.Name), nullptr);
  // PulseAudio gives every sink a monitor source that records its output. It must not pass for a
  // microphone in the capture list.
  EXPECT_EQ(Find(capture, sink.Name + QStringLiteral(".monitor")), nullptr);
  EXPECT_TRUE(GetAudioDevices(2).empty());

  EXPECT_EQ(GetAudioDeviceId(AUDIO_FLOW_RENDER, sink.Description), sink.Name);
  EXPECT_EQ(GetAudioDeviceId(AUDIO_FLOW_CAPTURE, source.Description), source.Name);
  // Letter case counts, and so does the direction.
  EXPECT_TRUE(GetAudioDeviceId(AUDIO_FLOW_RENDER, sink.Description.toLower()).isEmpty());
  // The same name was just found among the playback devices, so the empty answer comes from the
  // direction alone.
  EXPECT_TRUE(GetAudioDeviceId(AUDIO_FLOW_CAPTURE, sink.Description).isEmpty());
  EXPECT_TRUE(GetAudioDeviceId(AUDIO_FLOW_RENDER, QString()).isEmpty());

  // scripts/test makes a null sink and a null source the defaults.
  EXPECT_TRUE(IsAudioDeviceAvailable(AUDIO_FLOW_RENDER));
  EXPECT_TRUE(IsAudioDeviceAvailable(AUDIO_FLOW_CAPTURE));
  EXPECT_FALSE(IsAudioDeviceAvailable(2));
}

TEST_F(AudioApiTest, VolumeOfTheNamedEndpointOrElseOfTheDefault) {
  pulse::TOwnDevice sink(false, QStringLiteral("Volume"));
  ASSERT_TRUE(sink.Loaded());
  // Both start at values the call has to overwrite: -1 is no volume, and the new sink is expected
  // to be unmuted.
  float level = -1;
  bool mute = true;
  ASSERT_EQ(SetEndpointVolume(AUDIO_FLOW_RENDER, sink.Description, 0.4f), 0);
  ASSERT_EQ(GetEndpointVolume(AUDIO_FLOW_RENDER, sink.Description, level, mute), 0);
  // The tolerance is one step of the server's scale, where 65536 is 100%. 0.4 x 65536 = 26214.4,
  // so the server can only keep a neighbouring whole step.
  EXPECT_NEAR(level, 0.4f, 1.0f / 65536);
  EXPECT_FALSE(mute);
  // Asks the server itself, so a setter and getter that share the same mistake cannot agree with
  // each other unnoticed.
  EXPECT_NE(pulse::Pactl({QStringLiteral("get-sink-volume"), sink.Name}).indexOf(QStringLiteral("40%")), -1);
  EXPECT_EQ(SetEndpointVolume(AUDIO_FLOW_RENDER, sink.Description, 1.5f), 1);

  // A name in other letters finds nothing: the default endpoint answers. Read only on the default
  // sink, which other test programs play into.
  const QString defaultSink = pulse::Pactl({QStringLiteral("get-default-sink")});
  // Opened directly by id as the reference. Both reads return the same stored volume, so the
  // comparison below can be exact.
  TAudioEndpointVolume def(eRender, defaultSink);
  float expected = -1;
  bool expectedMute = false;
  ASSERT_EQ(def.GetMasterVolumeLevelScalar(expected), S_OK);
  ASSERT_EQ(def.GetMute(expectedMute), S_OK);
  ASSERT_EQ(GetEndpointVolume(AUDIO_FLOW_RENDER, sink.Description.toUpper(), level, mute), 0);
  EXPECT_EQ(level, expected);
  EXPECT_EQ(mute, expectedMute);

  // Setting goes to the default too. The default source is a null source that nothing records from
  // and no other test program sets; its volume is put back.
  const QString defaultSource = pulse::Pactl({QStringLiteral("get-default-source")});
  TAudioEndpointVolume src(eCapture, defaultSource);
  float before = 0;
  ASSERT_EQ(src.GetMasterVolumeLevelScalar(before), S_OK);
  // Picks a level that surely differs from the current one: 1.0 gives 0.25 and 0.3 gives 0.75.
  // Both are whole server steps (16384 and 49152 of 65536), which allows the exact comparison
  // after reading back.
  const float other = before > 0.5f ? 0.25f : 0.75f;
  EXPECT_EQ(SetEndpointVolume(AUDIO_FLOW_CAPTURE, QStringLiteral("No Such Microphone"), other), 0);
  float now = 0;
  ASSERT_EQ(src.GetMasterVolumeLevelScalar(now), S_OK);
  EXPECT_EQ(now, other);
  EXPECT_EQ(src.SetMasterVolumeLevelScalar(before), S_OK);
}

TEST_F(AudioApiTest, VolumeCallbackPostsTheRoundedVolumeAndTheMute) {
  pulse::TOwnDevice sink(false, QStringLiteral("Callback"));
  ASSERT_TRUE(sink.Loaded());
  std::unique_ptr<TMMDeviceEnumerator> e;
  ASSERT_EQ(TMMDeviceEnumerator::Create(e), S_OK);
  TMMDevice device;
  ASSERT_EQ(e->GetDevice(eRender, GetAudioDeviceId(AUDIO_FLOW_RENDER, sink.Description), device), S_OK);
  std::unique_ptr<TAudioEndpointVolume> volume;
  ASSERT_EQ(device.ActivateEndpointVolume(volume), S_OK);
  TMessageWindow window;
  auto callback = std::make_shared<TMFVolumeCallback>(&window.Window);
  ASSERT_EQ(volume->RegisterControlChangeNotify(callback), S_OK);

  // 0.675 x 100 rounds to 68 (the server keeps 44237 / 65536).
  pulse::Pactl({QStringLiteral("set-sink-volume"), sink.Name, QStringLiteral("44237")});
  EXPECT_TRUE(pulse::WaitFor([&] { return window.Has(WM_AUDIO_VOLUME, 68, 0); }));
  pulse::Pactl({QStringLiteral("set-sink-mute"), sink.Name, QStringLiteral("1")});
  // A mute change is told as a full message: the unchanged volume 68 comes again, now with 1 in
  // LParam.
  EXPECT_TRUE(pulse::WaitFor([&] { return window.Has(WM_AUDIO_VOLUME, 68, 1); }));
  ASSERT_EQ(SetEndpointVolume(AUDIO_FLOW_RENDER, sink.Description, 0.2f), 0);
  // Setting the volume leaves the mute on, so LParam stays 1.
  EXPECT_TRUE(pulse::WaitFor([&] { return window.Has(WM_AUDIO_VOLUME, 20, 1); }));

  // Without a window nothing is posted.
  callback->SetHWin(nullptr);
  // Marks where the messages after the silencing begin; earlier ones are not counted.
  const size_t received = window.Received.size();
  pulse::Pactl({QStringLiteral("set-sink-mute"), sink.Name, QStringLiteral("0")});
  // Posts to the same window and proves that a change was delivered. Without it, silence from the
  // first callback could simply mean that the notification had not arrived yet.
  auto probe = std::make_shared<TMFVolumeCallback>(&window.Window);
  ASSERT_EQ(volume->RegisterControlChangeNotify(probe), S_OK);
  ASSERT_EQ(SetEndpointVolume(AUDIO_FLOW_RENDER, sink.Description, 0.3f), 0);
  // The probe's message shows the change was told; the silenced callback added nothing.
  EXPECT_TRUE(pulse::WaitFor([&] { return window.Has(WM_AUDIO_VOLUME, 30, 0); }));
  size_t thirty = 0;
  // Each comparison adds 0 or 1. Had the first callback still posted, the volume of 30 would be
  // counted twice.
  for (size_t i = received; i < window.Received.size(); ++i) thirty += window.Received[i].WParam == 30;
  EXPECT_EQ(thirty, 1u);
  // Locals are destroyed in reverse order, so volume outlives window. Both callbacks are therefore
  // taken off while the window they point to still exists.
  EXPECT_EQ(volume->UnregisterControlChangeNotify(callback), S_OK);
  EXPECT_EQ(volume->UnregisterControlChangeNotify(probe), S_OK);
}

TEST_F(AudioApiTest, DeviceReportListsRecordingBeforePlayback) {
  pulse::TOwnDevice sink(false, QStringLiteral("Report")), source(true, QStringLiteral("Report"));
  ASSERT_TRUE(sink.Loaded() && source.Loaded());
  // A line already in the list shows that the report appends and does not clear what the caller
  // put there.
  QStringList lines = {QStringLiteral("10.0")};
  ListAudioDevices(lines);
  // The least possible report: the line above, two titles and one device of each direction.
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("10.0"));
  ASSERT_TRUE(lines[1].startsWith(QStringLiteral("Recording devices: ")));
  // 19 is the length of the title text before the count; the playback title below has 18
  // characters.
  const int recording = lines[1].mid(19).toInt();
  ASSERT_GE(recording, 1);
  // Guards the index below. With 2 recording devices the playback title is lines[4], after the
  // first line, the recording title and the two devices; with 3 playback devices the list has 3 +
  // 2 + 3 = 8 lines.
  ASSERT_GT(lines.size(), 2 + recording);
  const QString playbackTitle = lines[2 + recording];
  ASSERT_TRUE(playbackTitle.startsWith(QStringLiteral("Playback devices: ")));
  const int playback = playbackTitle.mid(18).toInt();
  EXPECT_EQ(lines.size(), 3 + recording + playback);
  const QStringList recordingLines = lines.mid(2, recording), playbackLines = lines.mid(3 + recording);
  // A device line is name, id and the state as eight digits; state 1 becomes 00000001.
  EXPECT_TRUE(recordingLines.contains(source.Description + QStringLiteral(" : ") + source.Name + QStringLiteral(" : 00000001")));
  EXPECT_TRUE(playbackLines.contains(sink.Description + QStringLiteral(" : ") + sink.Name + QStringLiteral(" : 00000001")));
}

TEST_F(AudioApiTest, WithoutAServerListsAreEmptyAndCallsFail) {
  // Comes after SetUp, which insists on a running server.
  pulse::TNoServer none;
  EXPECT_TRUE(GetAudioDevices(AUDIO_FLOW_RENDER).empty());
  EXPECT_TRUE(GetAudioDevices(AUDIO_FLOW_CAPTURE).empty());
  EXPECT_FALSE(IsAudioDeviceAvailable(AUDIO_FLOW_RENDER));
  EXPECT_TRUE(GetAudioDeviceId(AUDIO_FLOW_RENDER, QStringLiteral("Null Output")).isEmpty());
  // Start values that must survive: a failing read returns 1 and leaves both outputs as they were.
  float level = 0.5f;
  bool mute = true;
  EXPECT_EQ(GetEndpointVolume(AUDIO_FLOW_RENDER, QString(), level, mute), 1);
  EXPECT_EQ(level, 0.5f);
  EXPECT_TRUE(mute);
  EXPECT_EQ(SetEndpointVolume(AUDIO_FLOW_CAPTURE, QString(), 0.5f), 1);
  QStringList lines;
  // Both titles appear even with nothing to list, each with a count of 0.
  ListAudioDevices(lines);
  EXPECT_EQ(lines, QStringList({QStringLiteral("Recording devices: 0"), QStringLiteral("Playback devices: 0")}));
}
