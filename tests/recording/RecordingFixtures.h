#pragma once
// What the audio recorder tests share: the steps the recorder leaves, sources of the test's own
// remapped from the default sink's monitor, the recorder's events, and measures of a recorded file.

#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <utility>
#include <vector>

#include "media/UAudioReader.h"
#include "recording/UKRecordingSteps.h"
#include "recording/UMFAudioRecorder.h"
#include "tests/media/AudioFixtures.h"
#include "tests/platform/audio/PulseFixtures.h"

namespace rec {

// Keeps the markers and reports; the marker current at a stop is "B".
class TStepLog final : public IKRecordingSteps {
public:
  QString CurrentStep() override { return QStringLiteral("B"); }
  void SaveStep(const QString& AText) override { Steps << AText; }
  void SendReport(const QString& AText) override { Reports << AText; }
  QStringList Steps, Reports;
};

// A recording endpoint that hears what the default sink plays, in a format of the test's choice.
class TRemapSource {
public:
  TRemapSource(const QString& AMaster, int ARate, int AChannels) {
    static int counter = 0;
    const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    Name = QStringLiteral("orl_test_remap_") + tag;
    Description = QStringLiteral("Orlendra_Test_Remap_") + tag;
    const QString map = AChannels == 1   ? QStringLiteral("mono")
                        : AChannels == 6 ? QStringLiteral("front-left,front-right,front-center,lfe,rear-left,rear-right")
                                         : QStringLiteral("front-left,front-right");
    Module = pulse::Pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                           QStringLiteral("master=") + AMaster, QStringLiteral("source_name=") + Name,
                           QStringLiteral("source_properties=device.description=") + Description,
                           QStringLiteral("rate=%1").arg(ARate), QStringLiteral("channels=%1").arg(AChannels),
                           QStringLiteral("channel_map=") + map});
  }
  ~TRemapSource() { Unload(); }
  void Unload() {
    if (!Module.isEmpty()) pulse::Pactl({QStringLiteral("unload-module"), Module});
    Module.clear();
  }
  bool Loaded() const { return !Module.isEmpty(); }
  QString Name, Description, Module;
};

// The recorder's events, as they arrived.
struct TEvents {
  std::vector<int> Levels;
  std::vector<std::pair<int, int>> Volumes;  // level, mute
  std::vector<int> Sizes;
  void Watch(TMFAudioRecorder& ARecorder) {
    ARecorder.OnLevel = [this](TMFAudioRecorder*, int ALevel) { Levels.push_back(ALevel); };
    ARecorder.OnVolume = [this](TMFAudioRecorder*, int ALevel, int AMute) { Volumes.push_back({ALevel, AMute}); };
    ARecorder.OnSize = [this](TMFAudioRecorder*, int ASize) { Sizes.push_back(ASize); };
  }
  int LastSize() const { return Sizes.empty() ? -1 : Sizes.back(); }
};

// A recorded file as 44.1 kHz stereo, and its duration in ms (-1 when it does not open).
struct TSound {
  int64_t Duration = -1;
  std::vector<int16_t> Values;
};
inline TSound ReadSound(const QString& AFile) {
  TSound s;
  TAudioReader reader;
  if (!reader.OpenFile(AFile, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) || !reader.SetFormat(44100, 2, 16)) return s;
  s.Duration = reader.Duration();
  s.Values = audio::ReadAll(reader);
  return s;
}

// The frequency among a few candidates that is strongest in the left channel.
inline double DominantFrequency(const std::vector<int16_t>& AValues) {
  double best = 0, strongest = -1;
  for (const double f : {220.0, 330.0, 440.0, 550.0, 660.0, 880.0, 1000.0, 1500.0}) {
    const double a = audio::BlockToneAmplitude(AValues, 2, 0, 44100, f);
    if (a > strongest) {
      strongest = a;
      best = f;
    }
  }
  return best;
}

// The blocks of a recording (44.1 kHz stereo) in which something is heard, in the tone measure's
// blocks. A muted stretch is silence, and so is a time the stream lost because the capture, the
// player or the sound server got no processor for longer than the stream holds (a loaded machine):
// what is heard must still be the tone.
inline std::vector<int16_t> Audible(const std::vector<int16_t>& AValues) {
  constexpr size_t kBlock = 1024 * 2;
  std::vector<int16_t> heard;
  for (size_t at = 0; at + kBlock <= AValues.size(); at += kBlock) {
    const auto first = AValues.begin() + ptrdiff_t(at);
    const auto [low, high] = std::minmax_element(first, first + ptrdiff_t(kBlock));
    if (std::max(-int(*low), int(*high)) >= 200) heard.insert(heard.end(), first, first + ptrdiff_t(kBlock));
  }
  return heard;
}

}  // namespace rec
