/*
 * Makes media inputs from plain numbers and points shared editor state at them. The writers turn
 * sizes, times and values into a cursor track, a recorded video or a WAV, and BitmapIndex reads
 * back which index picture a bitmap shows. SetUp lets the base set-up run first and then replaces
 * global state; TearDown restores the cursor folder before the base tear-down resets the rest.
 */
#include "MediaObjectsFixture.h"

#include <QDir>
#include <QtEndian>

#include "codec/UVideoWriterQVC.h"
#include "foundation/UKFolders.h"
#include "media/UMFApi.h"
#include "model/UKProject.h"

namespace {

void Put32(QByteArray& A, uint32_t AValue) {
  char b[4];
  qToLittleEndian(AValue, b);
  A.append(b, 4);
}

}  // namespace

// Everything is a 32-bit little-endian word. One 2 × 3 shape takes a count, seven header words
// (row bytes 8, pixel bytes 24) and six pixels: 56 bytes before the sample count.
QByteArray CursorTrack(const std::vector<TTrackShape>& AShapes, const std::vector<TTrackSample>& ASamples) {
  QByteArray out;
  Put32(out, uint32_t(AShapes.size()));
  for (const TTrackShape& s : AShapes) {
    Put32(out, 2);  // colour pointer
    Put32(out, s.Width);
    Put32(out, s.Height);
    Put32(out, s.Width * 4);
    Put32(out, uint32_t(s.HotX));
    Put32(out, uint32_t(s.HotY));
    Put32(out, s.Width * s.Height * 4);
    for (uint32_t i = 0; i < s.Width * s.Height; ++i) Put32(out, s.Pixel);
  }
  Put32(out, uint32_t(ASamples.size()));
  for (const TTrackSample& r : ASamples) {
    Put32(out, uint32_t(r.Time));
    Put32(out, uint32_t(r.X));
    Put32(out, uint32_t(r.Y));
    Put32(out, r.Buttons);
    Put32(out, uint32_t(r.Pointer));
  }
  return out;
}

std::vector<TTrackSample> SamplesEvery10(const std::vector<uint32_t>& AButtons) {
  std::vector<TTrackSample> samples;
  // Buttons {1, 1} give samples at 0 and 10, and the closing one at 20 has no button down, so a
  // press held to the end is still released.
  for (size_t i = 0; i < AButtons.size(); ++i) samples.push_back({int32_t(i * 10), 5, 5, AButtons[i], 0});
  samples.push_back({int32_t(AButtons.size() * 10), 5, 5, 0, 0});
  return samples;
}

bool WriteQvf(const QString& AName, int AWidth, int AHeight, int AFrames, int AFrameMs) {
  TVideoWriterQVC writer;
  QString base = AName;
  // The writer takes the name without its four-character ending.
  base.chop(4);
  if (!writer.StartWrite(AWidth, AHeight, 0, 1000, base, true)) return false;
  for (int i = 0; i < AFrames; ++i) {
    const std::vector<uint8_t> p = IndexPicture(AWidth, AHeight, i);
    if (writer.AddFrame(p.data(), AWidth * 4, i * AFrameMs) < 0) return false;
  }
  // Ending at AFrames * AFrameMs gives the last frame the same length as the others: three frames
  // of 40 ms start at 0, 40 and 80 and stop at 120.
  return writer.StopWrite(AFrames * AFrameMs);
}

bool WriteLevel(const QString& AName, int AMs, int16_t AValue) {
  // The product is 64-bit because 32 bits would overflow above 48,695 ms; 500 ms give 22,050
  // sample frames.
  return audio::WriteWav(AName, 44100, 2, false, int64_t(AMs) * 44100 / 1000,
                         [AValue](int64_t, int) { return double(AValue); });
}

int BitmapIndex(const ID2D1Bitmap1& ABitmap) {
  if (!ABitmap) return -2;
  const QImage& image = ABitmap->Image();
  return ReadIndex(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
}

void TMediaObjectsTest::SetUp() {
  TObjectsTest::SetUp();
  LoadMediaFoundation();
  // Must follow the base SetUp, which assigns a fresh EditorView and would drop this pointer.
  EditorView.Timeline = &Timeline;
  SavedCursorFolder = CursorFolder;
  CursorFolder = Home->File(QStringLiteral("Cursor/"));
  QDir().mkpath(CursorFolder);
}

void TMediaObjectsTest::TearDown() {
  CursorFolder = SavedCursorFolder;
  TObjectsTest::TearDown();
}

void TMediaObjectsTest::PlayHeadAt(TKProject& AProject, int32_t ATime) {
  Timeline.PlayHead = ATime;
  AProject.SetTimePosition(ATime);
}
