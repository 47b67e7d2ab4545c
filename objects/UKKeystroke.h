#pragma once
// A keyboard shortcut shown as a row of drawn keys on a half-transparent panel, with a key-press
// sound from the cursor folder's "keystroke.wav" for the preview and the export.

#include <memory>

#include "model/UKObject.h"

class TAudioReader;
class TAudioPlayer;

// The width of a shortcut in key units: Ctrl 1.5, Shift 2, Alt 1.5, a letter or digit 1, another
// key its KeyNames width (nothing without a row), and 1 for every "+" between two items; at least 1.
float KeyUnits(const TKHotkey& AKeys);

class TKKeystroke : public TKObject {
public:
  TKKeystroke(TKProject* AProject, TKObjectType AObjectType);
  ~TKKeystroke() override;

  void UpdateBitmap() override;
  void PaintOnScene(bool AMouseOver, bool APaintAll) override;
  void PlayAudio() override;
  void StopAudio() override;
  void AddAudioToVideoExporter(TKAudioExporter* AExporter) override;

  // The key sound for the mixdown and for the preview; nil without "keystroke.wav".
  TAudioReader* AudioReaderK() const { return FAudioReaderK.get(); }
  TAudioPlayer* AudioPlayerK() const { return FAudioPlayerK.get(); }

private:
  void OnAudioPlayerPositionEvent(TAudioPlayer* Sender, int64_t Position);
  // The keys of ptKeystroke in the box (0, 0, W, H) of the panel.
  void DrawKeys(float W, float H);

  std::unique_ptr<TAudioReader> FAudioReaderK;
  std::unique_ptr<TAudioPlayer> FAudioPlayerK;
};
