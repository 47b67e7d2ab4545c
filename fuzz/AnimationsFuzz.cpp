// Animated GIF and WebP files as the program plays them: opened through the reader table by their
// kind and composed at the times of their frames, forwards (each frame drawn on the one before),
// backwards and out of range (composed again from a key frame). Besides crashes and sanitizer
// reports: the picture keeps the size it was given.
//
// Input: a whole file, as it would be imported; a RIFF file of kind "WEBP" is read as WebP, anything
// else as GIF.
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderGIF.h"
#include "media/UVideoReaderWEBP.h"

namespace {

// Pictures larger than this are opened but not composed, which would only measure memory.
constexpr int64_t kMaxComposedPixels = 2048 * 2048;

template <typename TFrame>
std::vector<int> FrameTimes(const std::vector<TFrame>& AFrames) {
  std::vector<int> times;
  for (size_t j = 1; j < AFrames.size() && times.size() < 48; ++j) {
    times.push_back(AFrames[j].BeginTimeMs);
    times.push_back(AFrames[j].EndTimeMs);
  }
  return times;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const bool webp = ASize >= 12 && std::memcmp(AData, "RIFF", 4) == 0 && std::memcmp(AData + 8, "WEBP", 4) == 0;
  const QString path =
      fuzz::ScratchFile(webp ? QStringLiteral("in.webp") : QStringLiteral("in.gif"), fuzz::Bytes(AData, ASize));
  TVideoReaderEx reader(path);
  if (!reader.IsValid()) return 0;
  const int w = reader.GetWidth(), h = reader.GetHeight();
  if (int64_t(w) * h > kMaxComposedPixels) return 0;

  std::vector<int> times;
  if (auto* gif = dynamic_cast<TVideoReaderGIF*>(reader.Reader()))
    times = FrameTimes(gif->Frames());
  else if (auto* anim = dynamic_cast<TVideoReaderWEBP*>(reader.Reader()))
    times = FrameTimes(anim->Frames());
  const int64_t duration = reader.GetDurationMs();
  std::vector<int> backwards(times.rbegin(), times.rend());
  times.insert(times.end(), backwards.begin(), backwards.end());
  for (const int64_t t : {int64_t(-1000), int64_t(0), duration / 2, duration, duration + 1, int64_t(1) << 30, int64_t(0)})
    times.push_back(int(std::min<int64_t>(t, INT32_MAX)));

  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(0x12345678u);
  const ID2D1Bitmap1 bitmap = std::make_shared<TD2DBitmap>(image, D2D1_BITMAP_PROPERTIES1());
  for (const int t : times) {
    reader.GetFrame(t, bitmap);
    fuzz::Check(bitmap->Image().width() == w && bitmap->Image().height() == h);
  }
  return 0;
}
