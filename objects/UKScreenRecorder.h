#pragma once
// A screen recording on the timeline: a video clip with the recording's cursor track, whose samples
// draw the recorded pointer and the cursor and click effects, and whose clicks sound in the preview
// and in the export mixdown.

#include <memory>

#include "objects/UKVideo.h"

class TAudioPlayer;

class TKScreenRecorder : public TKVideo {
public:
  TKScreenRecorder(TKProject* AProject, TKObjectType AObjectType);
  ~TKScreenRecorder() override;

  // Adopts the recording left in the working folder: "screen.qvf" (else "screen.mp4"), its cursor
  // track "screen.qcf" and the sound file AAudioFileName, all moved to names of the object's own;
  // AFileName is not used. A recording without a cursor track is adopted without one. False,
  // without a message, when there is no recording file or it cannot be opened; the step markers
  // tell how far the adoption got.
  bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString& AAudioFileName) override;
  // The video with its sound, and the cursor track when its file is there; a track that is open
  // already and did not change stays open.
  bool OpenMedia() override;
  // Keeps the pointer bitmap at a pointer's size.
  void CreateCursorBitmap(int AWidth, int AHeight) override;

  void PlayAudio() override;
  void StopAudio() override;
  void AddAudioToVideoExporter(TKAudioExporter* AExporter) override;

  TAudioPlayer* ClickPlayer() const { return FAudioPlayerClick.get(); }

private:
  void OnAudioPlayerPositionEvent(TAudioPlayer* Sender, int64_t Position);
  void FreeCursorReader();

  std::unique_ptr<TAudioPlayer> FAudioPlayerClick;
  std::unique_ptr<TCursorReader> FCursorReader;
  TKFileStamp FCursorStamp;  // the file the track was read from
};

// The click a preview frame sounds: the first left (2) or right (8) click among the samples from
// the last one at or before media time ATime (the first one when there is none) until one lies more
// than 34 ms after it, never looking at the track's last sample; 0 when there is none.
uint32_t ClickAtFrame(const TCursorReader& AReader, int ATime);
