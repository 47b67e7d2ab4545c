#pragma once
// Media for the tests of the video, screen-recording and sound objects: videos whose frames carry
// their index (made by the ffmpeg program), sound files, recorded-video files and cursor tracks
// written here, and a timeline view whose playhead the tests move.

#include <QString>
#include <cstdint>
#include <vector>

#include "ObjectsFixture.h"
#include "foundation/UKFolders.h"
#include "model/UKPaintModels.h"
#include "tests/media/AudioFixtures.h"
#include "tests/platform/audio/PulseFixtures.h"
#include "tests/platform/media/MediaFixtures.h"

using namespace fixtures;

struct TTrackShape {
  uint32_t Width = 0, Height = 0;
  int32_t HotX = 0, HotY = 0;
  uint32_t Pixel = 0;  // premultiplied B, G, R, A as one little-endian word
};
struct TTrackSample {
  int32_t Time = 0;
  int32_t X = 0, Y = 0;
  uint32_t Buttons = 0;
  int32_t Pointer = 0;
};
// A cursor track file with the given pointer shapes (each one colour) and samples.
QByteArray CursorTrack(const std::vector<TTrackShape>& AShapes, const std::vector<TTrackSample>& ASamples);
// Samples at 0, 10, 20 … ms with the given buttons, then one more sample.
std::vector<TTrackSample> SamplesEvery10(const std::vector<uint32_t>& AButtons);
// A recorded-video file AName (ending in ".qvf") of AFrames index pictures, one every AFrameMs.
bool WriteQvf(const QString& AName, int AWidth, int AHeight, int AFrames, int AFrameMs);
// A WAV of 44,100 Hz stereo holding the constant AValue for AMs milliseconds.
bool WriteLevel(const QString& AName, int AMs, int16_t AValue);
// The index shown by a media bitmap.
int BitmapIndex(const ID2D1Bitmap1& ABitmap);

class TMediaObjectsTest : public TObjectsTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // Moves the playhead and the project's position to ATime.
  void PlayHeadAt(TKProject& AProject, int32_t ATime);
  TKTimelineView Timeline;
  QString SavedCursorFolder;
};
