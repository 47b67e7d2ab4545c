#pragma once
// A sound on the timeline: an imported sound file, a recorded microphone or system sound. It has
// no picture; its sound plays in the preview, draws its waveform in the timeline bar and goes
// into the export mixdown.

#include <QString>

#include "model/UKObject.h"
#include "objects/UKMediaFiles.h"
#include "objects/UKMediaSound.h"

class TKAudio : public TKObject {
public:
  TKAudio(TKProject* AProject, TKObjectType AObjectType);
  ~TKAudio() override;

  // Imports a sound file (asking for one when AFileName is empty) into the working folder: a file
  // already in the folder is moved, any other copied. AWidth, AHeight and AAudioFileName are not
  // used. False when the user cancelled, or the file cannot be opened (told to the user only when
  // they chose it).
  bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString& AAudioFileName) override;
  // Takes a file that already lies in the working folder as the object's media.
  bool LoadMediaEx(const QString& AFileName);
  // (Re)opens MediaName from the working folder; a sound that is open already and whose file did
  // not change (an undo or redo reads the object back) stays open.
  bool OpenMedia() override;
  void CloseAndFreeMedia();
  // Sounds have no picture.
  void UpdateBitmap() override;

  bool HasAudio() override;
  void PaintWaveForm() override;
  void PlayAudio() override;
  void StopAudio() override;
  void PrepareAudioToPlay(int Value) override;
  void AddAudioToVideoExporter(TKAudioExporter* AExporter) override;

  const TKMediaSound& Sound() const { return FSound; }
  const ID2D1PathGeometry& WaveFormGeometry() const { return FAudioWFGeometry; }

protected:
  TKClipSpan Span() const { return {FTimeStart, FTimeEnd, FMediaStart, FMediaEnd}; }
  // The length of the opened sound to the object.
  void TakeDuration();

  TKMediaSound FSound;
  TKFileStamp FSoundStamp;  // the file the sound was opened on
  ID2D1PathGeometry FAudioWFGeometry;
};

// The sound open dialog's filter.
QString AudioOpenFilter();
