#include "media/UKAudioExporter.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "foundation/UKFolders.h"
#include "foundation/UKMath.h"
#include "media/UAudioReader.h"
#include "media/UAudioSamples.h"
#include "media/UWavFile.h"

namespace {

constexpr int kFrameSamples = 1470;                  // stereo frames in 1/30 s
constexpr int kFrameValues = 2 * kFrameSamples;      // 2940
constexpr int kFrameBytes = kFrameValues * 2;        // 5880
constexpr uint32_t kPieceFrames = 30;                // a group is mixed a second at a time
constexpr int64_t kMaxClickFrames = 60 * 44100;      // a longer "click" is a damaged file
const QString kClickTag = QStringLiteral("mouse_click_sound");

void ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The gain of frame k of a clip: fades in and out over whole frames, constant within a frame.
float FrameGain(const TKAudioExporterItem& AItem, uint32_t k) {
  double gain;
  if (k < AItem.FrameFIn && AItem.FrameBegin < AItem.FrameFIn)
    gain = double(AItem.Volume) * double(k - AItem.FrameBegin) / double(AItem.FrameFIn - AItem.FrameBegin);
  else if (k > AItem.FrameFOut && AItem.FrameFOut < AItem.FrameEnd)
    gain = double(AItem.Volume) * double(AItem.FrameEnd - k) / double(AItem.FrameEnd - AItem.FrameFOut);
  else
    gain = AItem.Volume;
  return float(gain);
}

}  // namespace

TKAudioExporter::TKAudioExporter() {
  if (CursorFolder.isEmpty()) return;
  const QString file = JoinPath(CursorFolder, QStringLiteral("click.wav"));
  if (!QFile::exists(file)) return;
  TAudioReader reader;
  if (!reader.OpenFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) || !reader.SetFormat(44100, 2, 16)) return;
  const int64_t frames = std::min<int64_t>(Trunc(double(reader.Duration()) * 44100 / 1000), kMaxClickFrames);
  if (frames <= 0) return;
  FClickSoundData.resize(size_t(frames) * 2);
  uint32_t flags = 0;
  reader.LoadData(uint32_t(frames), reinterpret_cast<uint8_t*>(FClickSoundData.data()), flags);
}

TKAudioExporter::~TKAudioExporter() = default;

void TKAudioExporter::AddSound(TAudioReader* AReader, uint32_t AFrameBegin, uint32_t AFrameEnd, uint32_t AFrameFIn,
                               uint32_t AFrameFOut, float AVolume) {
  if (!AReader || AFrameEnd < AFrameBegin) return;
  TKAudioExporterItem item;
  item.FrameBegin = AFrameBegin;
  item.FrameEnd = AFrameEnd;
  item.FrameFIn = AFrameFIn;
  item.FrameFOut = AFrameFOut;
  item.Volume = AVolume;
  item.Reader = AReader;
  FList.push_back(item);
}

void TKAudioExporter::AddMouseClickSound(uint32_t AFrameBegin, float AVolume) {
  TKAudioExporterItem item;
  item.FrameBegin = AFrameBegin;
  const uint64_t end = uint64_t(AFrameBegin) + FClickSoundData.size() / kFrameValues;
  item.FrameEnd = uint32_t(std::min<uint64_t>(end, UINT32_MAX));
  item.FrameFIn = item.FrameBegin;
  item.FrameFOut = item.FrameEnd;
  item.Volume = AVolume;
  item.Tag = kClickTag;
  FList.push_back(item);
}

void TKAudioExporter::BuildGroups() {
  // A clip joins a group when it touches the group's range; the scan starts over after every join,
  // so the clips of a group keep the order in which they joined.
  std::vector<bool> used(FList.size(), false);
  size_t remaining = FList.size();
  for (size_t first = 0; first < FList.size(); ++first) {
    if (used[first]) continue;
    TKAudioExporterGroup group;
    group.FrameBegin = FList[first].FrameBegin;
    group.FrameEnd = FList[first].FrameEnd;
    group.Items.push_back(FList[first]);
    used[first] = true;
    --remaining;
    bool joined = true;
    while (joined && remaining > 0) {
      joined = false;
      for (size_t i = first + 1; i < FList.size(); ++i) {
        if (used[i]) continue;
        const TKAudioExporterItem& item = FList[i];
        if (item.FrameBegin <= group.FrameEnd && item.FrameEnd >= group.FrameBegin) {
          group.FrameBegin = std::min(group.FrameBegin, item.FrameBegin);
          group.FrameEnd = std::max(group.FrameEnd, item.FrameEnd);
          group.Items.push_back(item);
          used[i] = true;
          --remaining;
          joined = true;
          break;
        }
      }
    }
    FGroups.push_back(std::move(group));
  }
  FList.clear();
  // Adjacent swaps keep equal keys in their order: a stable sort does the same.
  std::stable_sort(FGroups.begin(), FGroups.end(),
                   [](const TKAudioExporterGroup& A, const TKAudioExporterGroup& B) { return A.FrameBegin < B.FrameBegin; });
  for (TKAudioExporterGroup& g : FGroups)
    std::stable_sort(g.Items.begin(), g.Items.end(),
                     [](const TKAudioExporterItem& A, const TKAudioExporterItem& B) { return A.FrameEnd < B.FrameEnd; });
}

bool TKAudioExporter::WriteSilence(QFile& AFile, uint64_t AFrames) {
  static const QByteArray zeros(int(kPieceFrames) * kFrameBytes, '\0');
  while (AFrames > 0) {
    const uint64_t n = std::min<uint64_t>(AFrames, kPieceFrames);
    const qint64 bytes = qint64(n) * kFrameBytes;
    if (AFile.write(zeros.constData(), bytes) != bytes) return false;
    AFrames -= n;
  }
  return true;
}

bool TKAudioExporter::MixGroup(TKAudioExporterGroup& AGroup, QFile& AFile) {
  std::vector<int16_t> block;
  std::vector<int16_t> frame(kFrameValues);
  // Every value of the mix is the clips' contributions summed in the group's order, each sum held to
  // the limit; mixing a piece at a time gives the same values as the whole group at once.
  for (uint64_t p = AGroup.FrameBegin; p <= AGroup.FrameEnd; p += kPieceFrames) {
    const uint32_t pieceBegin = uint32_t(p);
    const uint32_t pieceEnd = uint32_t(std::min<uint64_t>(p + kPieceFrames - 1, AGroup.FrameEnd));
    block.assign(size_t(pieceEnd - pieceBegin + 1) * kFrameValues, 0);
    for (const TKAudioExporterItem& item : AGroup.Items) {
      if (item.Reader) {
        const uint32_t from = std::max(item.FrameBegin, pieceBegin), to = std::min(item.FrameEnd, pieceEnd);
        for (uint64_t k = from; k <= to; ++k) {
          // After the end of the stream the reader supplies zeros.
          uint32_t flags = 0;
          item.Reader->LoadData(kFrameSamples, reinterpret_cast<uint8_t*>(frame.data()), flags);
          const float gain = FrameGain(item, uint32_t(k));
          int16_t* out = block.data() + size_t(k - pieceBegin) * kFrameValues;
          for (int i = 0; i < kFrameValues; ++i) out[i] = MixSample(out[i], frame[size_t(i)], gain);
        }
      } else if (!FClickSoundData.empty()) {
        // The click's values from its first frame on, where they fall into this piece.
        const int64_t start = (int64_t(item.FrameBegin) - int64_t(pieceBegin)) * kFrameValues;
        const int64_t lo = std::max<int64_t>(start, 0);
        const int64_t hi = std::min<int64_t>(start + int64_t(FClickSoundData.size()), int64_t(block.size()));
        for (int64_t i = lo; i < hi; ++i)
          block[size_t(i)] = MixClickSample(block[size_t(i)], FClickSoundData[size_t(i - start)], item.Volume);
      }
    }
    const qint64 bytes = qint64(block.size() * sizeof(int16_t));
    if (AFile.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes) return false;
    ProcessMessages();
  }
  return true;
}

bool TKAudioExporter::Save() {
  // The events processed while mixing may ask for another mixdown; the clips are in use.
  if (FSaving || FSaved) return false;
  FSaving = true;
  FSaved = true;
  BuildGroups();
  const QString name = JoinPath(FTempPath, QStringLiteral("ktmp.wav"));
  QFile::remove(name);
  QFile file(name);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  const TWaveFormatEx format = MixdownWaveFormat();
  ok = ok && WriteWavHeader(format, file);
  uint32_t last = 0;
  for (size_t g = 0; ok && g < FGroups.size(); ++g) {
    TKAudioExporterGroup& group = FGroups[g];
    if (g == 0)
      ok = WriteSilence(file, group.FrameBegin);
    else if (last < group.FrameBegin)
      ok = WriteSilence(file, group.FrameBegin - last - 1);
    ok = ok && MixGroup(group, file);
    last = group.FrameEnd;
  }
  if (ok && last < FFrameEnd) ok = WriteSilence(file, FFrameEnd - last);
  ok = ok && WriteWavHeader(format, file) && file.flush();
  file.close();
  if (!ok || file.error() != QFileDevice::NoError) {
    file.remove();
    ok = false;
  }
  FSaving = false;
  return ok;
}
