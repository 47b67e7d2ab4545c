#pragma once
// A video clip on the timeline: an imported video file, an animated GIF or WebP, or the webcam
// video of a recording. Its picture is the frame of the current time, read through the video
// reader facade; its sound, from the file itself or from a separate sound file, plays in the
// preview, draws its waveform in the timeline bar and goes into the export mixdown.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/UKImage.h"
#include "objects/UKMediaFiles.h"
#include "objects/UKMediaSound.h"

class TVideoReaderEx;

class TKVideo : public TKImage {
public:
  TKVideo(TKProject* AProject, TKObjectType AObjectType);
  ~TKVideo() override;

  // Imports a video file (asking for one when AFileName names no file) into the working folder,
  // sizes the first keyframe's placement to its frames and the object to its length;
  // AAudioFileName is not used. False when the user cancelled (silently) or the video cannot be
  // opened (after telling the user).
  bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString& AAudioFileName) override;
  // Adopts the webcam video a recording left in the working folder ("camera.mp4", else
  // "camera.qvf") with its sound file, moving both to names of the object's own. With the size of
  // a screen recording made at the same time (ASRWidth, ASRHeight not 0) the camera is shrunk into
  // the bottom-right corner of an AWidth × AHeight area centred on the canvas. AWidth and AHeight
  // become the camera's size. False, without a message, when there is no camera file or it
  // cannot be opened.
  bool LoadCamera(int& AWidth, int& AHeight, int ASRWidth, int ASRHeight, const QString& AAudioFileName);
  // Opens MediaName from the working folder. A clip read from a project (its first keyframe's
  // original size saved, within the limits) opens its file when it is first shown (painted,
  // exported, its reader asked for) and refuses frames larger than that size then, naming the
  // clip in a message after the frame; a file that cannot be read is named the same way. The
  // picture of a time is decoded when the clip is painted, and the sound is looked for when
  // something first asks for it (the panel, the timeline's view of the bar, the preview reaching
  // the clip, the export). A clip whose file did not change (an undo or redo reads the object
  // back) keeps what it has, or still waits.
  bool OpenMedia() override;
  // The sound from the media file, or else from the AudioName file; kept while neither file
  // changed.
  bool OpenMediaAudio();
  void CloseAndFreeMediaAudio() override;
  // The media time shown at timeline time ATime: held at the out-point, or looped for animations.
  int GetMediaTime(int ATime) override;
  // The frame of the current position into the media bitmap.
  void FetchMediaFrame() override;
  // A new frame can arrive at any time, also at the same position.
  TKBitmapReuse BitmapReuse() override { return TKBitmapReuse::Never; }

  bool HasAudio() override;
  void PaintWaveForm() override;
  // The clip as the scene drew it or its decoded frame; before either, the frame at the clip's
  // start read on a pool thread once the bar is in view (the timeline repaints when it is in).
  ID2D1Bitmap1 BarThumbnail() override;
  void PlayAudio() override;
  void StopAudio() override;
  void PrepareAudioToPlay(int Value) override;
  void AddAudioToVideoExporter(TKAudioExporter* AExporter) override;

  // The reader, opened now when the clip has not been shown yet; nil when the file cannot be read.
  TVideoReaderEx* Reader();
  // The size saved with a clip read from a project, while its reader waits for its first showing.
  D2D1_SIZE_U PictureToCome() const override;
  const TKMediaSound& Sound() const { return FSound; }
  // The last waveform outline built for the timeline.
  const ID2D1PathGeometry& WaveFormGeometry() const { return FAudioWFGeometry; }

protected:
  // OpenMedia for an import: the file is opened now, whatever size the placement holds.
  bool OpenMediaAtOnce();
  TKClipSpan Span() const { return {FTimeStart, FTimeEnd, FMediaStart, FMediaEnd}; }
  // The size of the first frame to the first keyframe's placement and the length of the media to
  // the object.
  void TakeMediaSize(int& AWidth, int& AHeight);

  TKMediaSound FSound;

private:
  // Frees the reader and the picture.
  void CloseMedia();
  // The reader and a picture of its frames' size for the file AStamp; frames larger than AMost
  // (when not 0 × 0) are refused. False with the reason in AWhy when it cannot be made.
  bool OpenReader(const TKFileStamp& AStamp, D2D1_SIZE_U AMost, QString* AWhy = nullptr);
  // Opens the reader put off by OpenMedia, once.
  void TakePendingReader();
  // Names the clip and AWhy in a message box shown from the event loop.
  void TellUnreadable(const QString& AWhy);
  // The first keyframe's original size, when it is one a picture may have; else 0 × 0.
  D2D1_SIZE_U SavedFrameSize();
  // Reads the frame at media time ATimeMs into the media bitmap.
  void ReadFrame(int ATimeMs);
  bool IsAnimation() const;

  // The bar's picture read off the main thread, of FThumbJob's file and media time.
  struct TThumbJob;
  void CancelThumbnail();
  std::shared_ptr<TThumbJob> FThumbJob;
  ID2D1Bitmap1 FThumb;

  ID2D1PathGeometry FAudioWFGeometry;
  std::unique_ptr<TVideoReaderEx> readerex;
  // A frame for a bitmap whose rows are not packed; empty while frames go straight into the bitmap.
  std::vector<uint8_t> pdata;
  // The media time of the frame in the bitmap; -1 when none is known.
  int FFrameTime = -1;
  // The file the reader was opened on, or is to be opened on.
  TKFileStamp FMediaStamp;
  bool FOpenAtOnce = false;
  bool FReaderPending = false;  // not opened yet; FSavedSize is what the frames may take
  bool FReaderRefused = false;  // the file could not be read or its frames were too large
  D2D1_SIZE_U FSavedSize{0, 0};
  // Opens the sound put off by OpenMedia, at the position the preview was prepared for last.
  void TakePendingSound();
  // The media and sound files the sound was looked for in, when it was.
  bool FSoundPending = false;
  int FPreparedAt = INT32_MIN;
  bool FSoundTried = false;
  TKFileStamp FSoundMedia, FSoundAudio;
};

// The video open dialog's filter.
QString VideoOpenFilter();

// The placement scale of a webcam video FrameHeight pixels high in the corner of a screen recording:
// the first of 0.25, 0.5 and 0.75 that leaves it at least 240 pixels high, else 1.
float CameraScale(int AFrameHeight);

// Makes the project adopt webcam videos through TKVideo::LoadCamera.
void RegisterCameraLoader();
