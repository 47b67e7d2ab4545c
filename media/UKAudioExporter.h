#pragma once
// The mixdown of a project's sound before export: every object with sound queues its clips in frames
// of 1/30 s (1470 stereo frames of 44,100 Hz each), and Save groups overlapping clips, mixes each
// group with its fades and volumes, fills the gaps with silence and writes "ktmp.wav" into TempPath.
//
// Save runs on the main thread and processes pending events about once a second of audio, so the
// caller must expect user-interface events (the export's modal progress form) while it runs. A group
// is mixed in pieces of a second: memory stays the same however long the clips are.

#include <QString>
#include <cstdint>
#include <vector>

class QFile;
class TAudioReader;

struct TKAudioExporterItem {
  uint32_t FrameBegin = 0;
  uint32_t FrameEnd = 0;  // inclusive
  uint32_t FrameFIn = 0;  // the fade-in ends here
  uint32_t FrameFOut = 0;  // the fade-out starts here
  float Volume = 1.0f;
  TAudioReader* Reader = nullptr;  // not owned; nullptr for a click
  QString Tag;                     // "mouse_click_sound" for clicks
};

struct TKAudioExporterGroup {
  uint32_t FrameBegin = 0;
  uint32_t FrameEnd = 0;
  std::vector<TKAudioExporterItem> Items;  // in mixing order
};

class TKAudioExporter {
public:
  // Loads the click sound from "click.wav" in the cursor folder; without it clicks are silent.
  TKAudioExporter();
  virtual ~TKAudioExporter();
  TKAudioExporter(const TKAudioExporter&) = delete;
  TKAudioExporter& operator=(const TKAudioExporter&) = delete;

  // AReader must be open, set to 44,100 Hz stereo 16-bit and positioned at the clip's first sample; it
  // is read in order and stays its owner's. A nil reader, or an end before the beginning, is ignored.
  void AddSound(TAudioReader* AReader, uint32_t AFrameBegin, uint32_t AFrameEnd, uint32_t AFrameFIn,
                uint32_t AFrameFOut, float AVolume);
  void AddMouseClickSound(uint32_t AFrameBegin, float AVolume);
  // Writes TempPath + "ktmp.wav" (replacing it). False on a file error (no file is left then), when
  // called again from inside itself, or when it ran before (the clips were used up).
  bool Save();

  QString TempPath() const { return FTempPath; }
  void SetTempPath(const QString& AValue) { FTempPath = AValue; }
  uint32_t FrameEnd() const { return FFrameEnd; }
  void SetFrameEnd(uint32_t AValue) { FFrameEnd = AValue; }
  const std::vector<TKAudioExporterGroup>& Groups() const { return FGroups; }
  const std::vector<int16_t>& ClickSoundData() const { return FClickSoundData; }

private:
  void BuildGroups();
  bool MixGroup(TKAudioExporterGroup& AGroup, QFile& AFile);
  static bool WriteSilence(QFile& AFile, uint64_t AFrames);

  QString FTempPath;
  std::vector<TKAudioExporterItem> FList;
  std::vector<TKAudioExporterGroup> FGroups;
  uint32_t FFrameEnd = 0;
  std::vector<int16_t> FClickSoundData;
  bool FSaving = false;
  bool FSaved = false;
};
