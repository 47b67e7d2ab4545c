// The GIF and WebP readers through the facade: composition with offsets, disposal, transparency and
// blending, read back against what went in (GIF) and against libwebp's own animation decoder (WebP).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "media/UMFEncoderGif.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderGIF.h"
#include "media/UVideoReaderWEBP.h"
#include "platform/d2d/D2DResources.h"
#include "tests/platform/media/MediaFixtures.h"

namespace {

struct TGifImageSpec {
  int Left, Top, Width, Height;
  int Delay, Disposal, Transparent;
  bool Interlace;
  std::vector<uint8_t> Indices;  // rows top to bottom
};

// Palette: 0 unused (made see-through where asked), red, green, blue, white, black, orange, grey.
const std::vector<uint32_t> kPalette = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                        0xFFFFFFFF, 0xFF000000, 0xFFFF8000, 0xFF808080};

bool WriteGif(const QString& AFile, int AWidth, int AHeight, const std::vector<TGifImageSpec>& AImages) {
  int error = 0;
  GifFileType* g = EGifOpenFileName(AFile.toUtf8().constData(), false, &error);
  if (!g) return false;
  std::vector<GifColorType> colours;
  for (uint32_t c : kPalette) colours.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  EGifSetGifVersion(g, true);
  bool ok = EGifPutScreenDesc(g, AWidth, AHeight, 8, 0, map) == GIF_OK;
  for (const TGifImageSpec& im : AImages) {
    GraphicsControlBlock gcb{im.Disposal, false, im.Delay, im.Transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    ok = ok && EGifPutImageDesc(g, im.Left, im.Top, im.Width, im.Height, im.Interlace, nullptr) == GIF_OK;
    std::vector<int> rows;
    if (im.Interlace) {
      for (int p : {0, 4, 2, 1})
        for (int r = p; r < im.Height; r += p == 0 || p == 4 ? 8 : p == 2 ? 4 : 2) rows.push_back(r);
    } else {
      for (int r = 0; r < im.Height; ++r) rows.push_back(r);
    }
    for (int r : rows)
      ok =
          ok && EGifPutLine(g, const_cast<GifPixelType*>(im.Indices.data() + size_t(r) * im.Width), im.Width) == GIF_OK;
  }
  ok = EGifCloseFile(g, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  return ok;
}

ID2D1Bitmap1 Bitmap(int AWidth, int AHeight, uint32_t AFill = 0x12345678u) {
  QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(AFill);
  return std::make_shared<TD2DBitmap>(image, D2D1_BITMAP_PROPERTIES1());
}

QImage Picture(TVideoReaderEx& AReader, int ATimeMs) {
  ID2D1Bitmap1 b = Bitmap(AReader.GetWidth(), AReader.GetHeight());
  AReader.GetFrame(ATimeMs, b);
  return b->Image();
}

class VideoReaderAnim : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString Path(const QString& AName) const { return FDir.filePath(AName); }
};

}  // namespace

// Frames at their offsets; disposal 2 clears only the frame's rectangle; disposal 3 puts back the
// canvas of before the frame; transparent pixels leave the canvas; an interlaced frame's rows land
// in place; a frame of delay 0 is never shown alone but drawn on the way. Any order of requests
// gives the same pictures.
TEST_F(VideoReaderAnim, GifComposition) {
  const int w = 8, h = 6;
  std::vector<uint8_t> first(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) first[size_t(y * w + x)] = y % 2 ? 6 : 1;
  const QString file = Path(QStringLiteral("anim.GIF"));
  ASSERT_TRUE(WriteGif(file, w, h,
                       {{0, 0, w, h, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, true, first},
                        {2, 1, 3, 2, 10, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, false, std::vector<uint8_t>(6, 2)},
                        {4, 3, 2, 2, 10, DISPOSE_PREVIOUS, 0, false, {0, 3, 3, 0}},
                        {0, 0, 1, 1, 0, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, {4}},
                        {7, 5, 1, 1, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, {5}}}));
  // The pictures expected at 50, 150, 250 and 350 ms.
  QImage e1(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) e1.setPixel(x, y, y % 2 ? 0xFFFF8000 : 0xFFFF0000);
  QImage e2 = e1.copy();
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 5; ++x) e2.setPixel(x, y, 0xFF00FF00);
  QImage cleared = e1.copy();
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 5; ++x) cleared.setPixel(x, y, 0);
  QImage e3 = cleared.copy();
  e3.setPixel(5, 3, 0xFF0000FF);
  e3.setPixel(4, 4, 0xFF0000FF);
  QImage e5 = cleared.copy();
  e5.setPixel(0, 0, 0xFFFFFFFF);
  e5.setPixel(7, 5, 0xFF000000);
  const QImage* expect[] = {&e1, &e2, &e3, &e5};

  TVideoReaderEx ex(file);
  ASSERT_TRUE(ex.IsValid());
  EXPECT_EQ(ex.GetWidth(), w);
  EXPECT_EQ(ex.GetDurationMs(), 400);
  auto* gif = dynamic_cast<TVideoReaderGIF*>(ex.Reader());
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->NrFrames(), 5);
  std::vector<int> keys;
  for (const TFrameGIF& f : gif->Frames()) keys.push_back(f.KeyFrameId);
  EXPECT_EQ(keys, std::vector<int>({-1, 1, 1, 1, 1, 1}));
  struct TRequest {
    int Time, Picture;
  } requests[] = {{50, 0}, {150, 1},  {250, 2}, {350, 3}, {150, 1}, {399, 3},
                  {-5, 0}, {1000, 3}, {300, 3}, {299, 2}, {200, 2}, {0, 0}};
  for (const TRequest& r : requests) {
    SCOPED_TRACE(r.Time);
    EXPECT_EQ(Picture(ex, r.Time), *expect[r.Picture]);
  }
  // A reader asked at the end first composes the same.
  TVideoReaderEx fresh(file);
  EXPECT_EQ(Picture(fresh, 350), e5);
  EXPECT_EQ(Picture(fresh, 250), e3);
  // The buffer overload leaves the buffer alone.
  std::vector<uint8_t> buffer(size_t(w * h * 4), 7);
  fresh.GetFrame(50, buffer.data());
  EXPECT_EQ(buffer, std::vector<uint8_t>(size_t(w * h * 4), 7));

  // Cut in the data of the third frame: the first two remain.
  const QByteArray bytes = ReadBytes(file);
  const QString cut = Path(QStringLiteral("cut.gif"));
  ASSERT_TRUE(WriteBytes(cut, bytes.left(int(gif->Frames()[3].Offset) + 12)));
  TVideoReaderEx partial(cut);
  ASSERT_TRUE(partial.IsValid());
  EXPECT_EQ(partial.GetDurationMs(), 200);
  EXPECT_EQ(Picture(partial, 1000), e2);

  // An opaque frame over the whole canvas whose disposal puts back the canvas of before it: the next
  // frame lands on the first frame's picture, also when it is asked for first.
  const QString back = Path(QStringLiteral("back.gif"));
  ASSERT_TRUE(WriteGif(back, 2, 2,
                       {{0, 0, 2, 2, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, {1, 1, 1, 1}},
                        {0, 0, 2, 2, 10, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, false, {2, 2, 2, 2}},
                        {0, 0, 1, 1, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, {3}}}));
  QImage red(2, 2, QImage::Format_ARGB32_Premultiplied);
  red.fill(0xFFFF0000u);
  QImage over = red.copy();
  over.setPixel(0, 0, 0xFF0000FFu);
  TVideoReaderEx jump(back), play(back);
  EXPECT_EQ(Picture(jump, 250), over);
  EXPECT_EQ(Picture(play, 50), red);
  EXPECT_EQ(Picture(play, 150).pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(Picture(play, 250), over);
}

TEST_F(VideoReaderAnim, GifTimesAndRefusals) {
  const std::vector<uint8_t> px(4, 1);
  // All delays 0: no time to show anything.
  const QString zero = Path(QStringLiteral("zero.gif"));
  ASSERT_TRUE(WriteGif(zero, 2, 2, {{0, 0, 2, 2, 0, 0, -1, false, px}, {0, 0, 2, 2, 0, 0, -1, false, px}}));
  EXPECT_FALSE(TVideoReaderEx(zero).IsValid());
  // Three frames of 10: 0-99, 100-199, 200-300.
  const QString three = Path(QStringLiteral("three.gif"));
  ASSERT_TRUE(WriteGif(
      three, 2, 2,
      {{0, 0, 2, 2, 10, 0, -1, false, px}, {0, 0, 2, 2, 10, 0, -1, false, px}, {0, 0, 2, 2, 10, 0, -1, false, px}}));
  TVideoReaderEx ex(three);
  ASSERT_TRUE(ex.IsValid());
  EXPECT_EQ(ex.GetDurationMs(), 300);
  auto* gif = dynamic_cast<TVideoReaderGIF*>(ex.Reader());
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->Frames()[3].BeginTimeMs, 200);
  EXPECT_EQ(gif->Frames()[3].EndTimeMs, 300);
  // Frames that cover the canvas without transparency need nothing earlier.
  EXPECT_EQ(gif->Frames()[3].KeyFrameId, 3);
  // No screen, or one the facade refuses.
  for (int size : {0, 20000}) {
    SCOPED_TRACE(size);
    const QString f = Path(QStringLiteral("s%1.gif").arg(size));
    ASSERT_TRUE(WriteGif(f, size, 2, {{0, 0, 2, 2, 10, 0, -1, false, px}}));
    TVideoReaderEx r(f);
    ASSERT_TRUE(r.Reader());
    EXPECT_FALSE(r.Reader()->IsValid());
  }
}

// GIFs from the program's own encoder (changed rectangles with unchanged pixels made see-through,
// or whole frames disposed to the background) read back to the frames that went in.
TEST_F(VideoReaderAnim, GifEncoderRoundTrip) {
  const int w = 48, h = 32, frames = 8;
  auto picture = [&](int i) {
    std::vector<uint8_t> p(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* q = &p[size_t((y * w + x) * 4)];
        const bool box = x >= i * 4 && x < i * 4 + 8 && y >= 8 && y < 16;
        const bool bar = y >= 24 && x < 40;
        const uint32_t c = box ? 0xFFE02020u : bar ? 0xFF2040C0u : i == 5 && y < 4 ? 0xFF20C040u : 0xFF909090u;
        q[0] = uint8_t(c), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c >> 16), q[3] = 255;
      }
    return p;
  };
  for (bool changes : {true, false}) {
    SCOPED_TRACE(changes);
    const QString base = Path(changes ? QStringLiteral("changes") : QStringLiteral("whole"));
    TMFEncoderGIF enc;
    enc.UseChanges = changes;
    enc.UseTransparency = changes;
    enc.SetParams(w, h, 10, 100, false, 0, 0, base);
    ASSERT_EQ(enc.StartEncode(), S_OK);
    for (int i = 0; i < frames; ++i) ASSERT_EQ(enc.AddVideoFrame(picture(i).data()), S_OK);
    ASSERT_EQ(enc.StopEncode(), S_OK);
    TVideoReaderEx ex(base + QStringLiteral(".gif"));
    ASSERT_TRUE(ex.IsValid());
    auto* gif = dynamic_cast<TVideoReaderGIF*>(ex.Reader());
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->NrFrames(), frames);
    // Forwards, then backwards.
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < frames; ++k) {
        const int i = pass == 0 ? k : frames - 1 - k;
        SCOPED_TRACE(i);
        const TFrameGIF& f = gif->Frames()[size_t(i + 1)];
        const QImage got = Picture(ex, (f.BeginTimeMs + f.EndTimeMs) / 2);
        const std::vector<uint8_t> want = picture(i);
        EXPECT_EQ(0, std::memcmp(got.constBits(), want.data(), want.size()));
      }
  }
}

// WebP from ffmpeg's animated encoder (sub-rectangles at stored-halved offsets, blending, disposal,
// see-through and half-transparent pixels), lossless and lossy: every frame equals what libwebp's
// own animation decoder composes, however the frames are asked for.
TEST_F(VideoReaderAnim, WebPMatchesLibwebpFrameForFrame) {
  const int w = 64, h = 48, frames = 12;
  const QString raw = Path(QStringLiteral("frames.raw"));
  {
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < frames; ++i) {
      std::vector<uint8_t> p(size_t(w * h * 4), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint8_t* q = &p[size_t((y * w + x) * 4)];
          if (x >= 4 + i * 3 && x < 20 + i * 3 && y >= 10 && y < 26) q[0] = 40, q[1] = 60, q[2] = 220, q[3] = 255;
          if (x >= 30 && x < 50 && y >= 30 + (i % 4) * 2 && y < 40 + (i % 4) * 2)
            q[0] = 200, q[1] = 100, q[2] = 0, q[3] = 128;
        }
      f.write(reinterpret_cast<const char*>(p.data()), qint64(p.size()));
    }
  }
  for (const char* lossless : {"1", "0"}) {
    SCOPED_TRACE(lossless);
    const QString file = Path(QStringLiteral("anim%1.webp").arg(QLatin1String(lossless)));
    ASSERT_TRUE(fixtures::RunFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
         QStringLiteral("-s"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("-framerate"),
         QStringLiteral("10"), QStringLiteral("-i"), raw, QStringLiteral("-c:v"), QStringLiteral("libwebp_anim"),
         QStringLiteral("-lossless"), QLatin1String(lossless), QStringLiteral("-loop"), QStringLiteral("0"), file}));
    const QByteArray bytes = ReadBytes(file);
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_bgrA;
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
    ASSERT_TRUE(dec);
    std::vector<QImage> want;
    std::vector<int> ends;
    uint8_t* buf = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderGetNext(dec, &buf, &timestamp)) {
      want.push_back(QImage(buf, w, h, w * 4, QImage::Format_ARGB32_Premultiplied).copy());
      ends.push_back(timestamp);
    }
    WebPAnimDecoderDelete(dec);
    ASSERT_EQ(int(want.size()), frames);

    TVideoReaderEx ex(file);
    ASSERT_TRUE(ex.IsValid());
    EXPECT_EQ(ex.GetDurationMs(), ends.back());
    auto* webp = dynamic_cast<TVideoReaderWEBP*>(ex.Reader());
    ASSERT_TRUE(webp);
    ASSERT_EQ(webp->NrFrames(), frames);
    bool offset = false, partial = false;
    for (const TFrameWEBP& f : webp->Frames()) {
      offset = offset || f.Left > 0 || f.Top > 0;
      partial = partial || (f.KeyFrameId > 0 && !f.Keyframe);
    }
    EXPECT_TRUE(offset);   // the fixture has sub-rectangles off the origin
    EXPECT_TRUE(partial);  // and frames drawn over earlier ones
    std::vector<int> order;
    for (int i = 0; i < frames; ++i) order.push_back(i);
    for (int i = frames - 1; i >= 0; i -= 3) order.push_back(i);
    for (int i : order) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Picture(ex, ends[size_t(i)] - 1), want[size_t(i)]);
    }
  }
  // A still picture is not played.
  const QString still = Path(QStringLiteral("still.webp"));
  ASSERT_TRUE(fixtures::RunFfmpeg({QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                   QStringLiteral("bgra"), QStringLiteral("-s"), QStringLiteral("%1x%2").arg(w).arg(h),
                                   QStringLiteral("-i"), raw, QStringLiteral("-frames:v"), QStringLiteral("1"),
                                   QStringLiteral("-c:v"), QStringLiteral("libwebp"), still}));
  TVideoReaderEx s(still);
  ASSERT_TRUE(s.Reader());
  EXPECT_FALSE(s.IsValid());
}
