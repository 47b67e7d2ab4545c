/*
 * Encodes small generated pictures with TMFEncoderGIF into a temporary home folder, reads the GIF
 * back through giflib and checks what a viewer would see. ReadGif flattens the file into a
 * TGifRead, Compose replays its images onto a canvas, and the result is compared with the source
 * frames exactly by SameColours or approximately by PsnrBGRA. The options UseVFR, UseChanges and
 * UseTransparency are set before StartEncode, then frames are added, and the file is read only
 * after StopEncode, which writes the image still pending. Delays are in hundredths of a second
 * throughout.
 */
#include "media/UMFEncoderGif.h"
#include "platform/media/MediaOutputFile.h"
#include "tests/platform/media/MediaReadBack.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gif_lib.h>

namespace {

// One image of the file, copied out of giflib's structures. Delay and Disposal stay at -1 when the
// image has no graphics control block, so a missing block cannot pass for a delay of 0.
struct TGifImage {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Delay = -1, Disposal = -1, Transparent = NO_TRANSPARENT_COLOR;
  int MapSize = 0;
  std::vector<uint32_t> Map;  // 0xFFRRGGBB
  std::vector<uint8_t> Pixels;
};

// Everything the tests look at in one GIF. Ok stays false when giflib cannot open or parse the
// file; Version is filled in even then.
struct TGifRead {
  bool Ok = false;
  QByteArray Version;
  int Width = 0, Height = 0;
  std::vector<TGifImage> Images;
  QByteArray Comment;
  QByteArray Application, LoopData;
};

TGifRead ReadGif(const QString& AFile) {
  TGifRead r;
  // The first six bytes hold the signature and version, for example GIF89a. They are taken from
  // the raw file, so they do not depend on giflib accepting the rest.
  const QByteArray head = ReadBytes(AFile).left(6);
  r.Version = head;
  int error = 0;
  GifFileType* g = DGifOpenFileName(AFile.toUtf8().constData(), &error);
  if (!g) return r;
  // DGifSlurp loads the whole file into memory. When it fails the handle is still open, so it has
  // to be closed before returning.
  if (DGifSlurp(g) != GIF_OK) {
    DGifCloseFile(g, &error);
    return r;
  }
  r.Ok = true;
  r.Width = g->SWidth;
  r.Height = g->SHeight;
  // Used for the blocks in front of each image and for those after the last one. The latter belong
  // to no image and pass a null AImage, so a graphics control block among them is skipped.
  auto extensions = [&](int ACount, ExtensionBlock* ABlocks, TGifImage* AImage) {
    for (int i = 0; i < ACount; ++i) {
      const ExtensionBlock& b = ABlocks[i];
      const QByteArray bytes(reinterpret_cast<const char*>(b.Bytes), b.ByteCount);
      if (b.Function == GRAPHICS_EXT_FUNC_CODE && AImage) {
        GraphicsControlBlock gcb;
        DGifExtensionToGCB(b.ByteCount, b.Bytes, &gcb);
        AImage->Delay = gcb.DelayTime;
        AImage->Disposal = gcb.DisposalMode;
        AImage->Transparent = gcb.TransparentColor;
      } else if (b.Function == COMMENT_EXT_FUNC_CODE) {
        r.Comment += bytes;
      } else if (b.Function == APPLICATION_EXT_FUNC_CODE) {
        r.Application = bytes;
      } else if (b.Function == CONTINUE_EXT_FUNC_CODE && !r.Application.isEmpty() && r.LoopData.isEmpty()) {
        // The loop settings come as a continuation block after the application's name. Only the
        // first such block is kept; the isEmpty test stops later ones from replacing it.
        r.LoopData = bytes;
      }
    }
  };
  for (int i = 0; i < g->ImageCount; ++i) {
    const SavedImage& s = g->SavedImages[i];
    TGifImage image;
    image.Left = s.ImageDesc.Left;
    image.Top = s.ImageDesc.Top;
    image.Width = s.ImageDesc.Width;
    image.Height = s.ImageDesc.Height;
    // An image's own colour map takes precedence over the file's global one, as the GIF format has
    // it.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : g->SColorMap;
    if (map) {
      image.MapSize = map->ColorCount;
      for (int c = 0; c < map->ColorCount; ++c)
        image.Map.push_back(0xFF000000u | (uint32_t(map->Colors[c].Red) << 16) | (uint32_t(map->Colors[c].Green) << 8) |
                            map->Colors[c].Blue);
    }
    // RasterBits belongs to giflib and is freed by DGifCloseFile, so the pixels are copied, one
    // palette index per byte.
    image.Pixels.assign(s.RasterBits, s.RasterBits + size_t(image.Width) * size_t(image.Height));
    extensions(s.ExtensionBlockCount, s.ExtensionBlocks, &image);
    r.Images.push_back(std::move(image));
  }
  extensions(g->ExtensionBlockCount, g->ExtensionBlocks, nullptr);
  DGifCloseFile(g, &error);
  return r;
}

// The pictures a viewer shows after each image, as 32-bit pixels.
std::vector<std::vector<uint8_t>> Compose(const TGifRead& AGif) {
  std::vector<std::vector<uint8_t>> out;
  // The canvas starts as zeros, alpha included, so a place no image has drawn on stays transparent
  // black.
  std::vector<uint8_t> canvas(size_t(AGif.Width) * AGif.Height * 4, 0);
  for (const TGifImage& im : AGif.Images) {
    for (int y = 0; y < im.Height; ++y)
      for (int x = 0; x < im.Width; ++x) {
        const int index = im.Pixels[size_t(y) * im.Width + x];
        // A transparent pixel lets the earlier picture show through. Without transparency the
        // value is NO_TRANSPARENT_COLOR, which is -1 and matches no index from 0 to 255.
        if (index == im.Transparent) continue;
        const uint32_t c = index < int(im.Map.size()) ? im.Map[size_t(index)] : 0;
        // Images are placed at their offset without clipping: an image's rectangle must lie within
        // the GIF's width and height.
        uint8_t* p = &canvas[(size_t(im.Top + y) * AGif.Width + size_t(im.Left + x)) * 4];
        // The map holds 0xFFRRGGBB, so taking the lowest byte first gives blue, green, red, the
        // order of the source frames.
        p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = 255;
      }
    // The picture is copied before disposal is applied, because disposal happens only when the
    // image's delay is over. Clearing first would lose what the viewer saw.
    out.push_back(canvas);
    if (im.Disposal == DISPOSE_BACKGROUND)
      for (int y = 0; y < im.Height; ++y)
        std::memset(&canvas[(size_t(im.Top + y) * AGif.Width + size_t(im.Left)) * 4], 0, size_t(im.Width) * 4);
  }
  return out;
}

// A screen-like picture of few colours: a window with lines of "text" and a moving cursor block.
std::vector<uint8_t> ScreenFrame(int AWidth, int AHeight, int AIndex, uint32_t AExtra = 0) {
  std::vector<uint8_t> f(size_t(AWidth) * AHeight * 4);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      uint32_t c = 0xFFF0F0F0u;  // background
      if (y < 12) c = 0xFF203060u;
      if (y > 16 && (y % 8) < 3 && (x / 3 + y) % 7 != 0 && x > 4 && x < AWidth - 10) c = 0xFF101010u;
      // The block moves 5 pixels per index and wraps 20 short of the width: at width 64, index 0
      // puts it at x = 10, index 1 at 15 and index 3 at 25. The max avoids a remainder by zero or
      // a negative number; an 8-pixel-wide picture gets x = 10, which is outside it, so no block
      // is drawn.
      const int cx = 10 + (AIndex * 5) % std::max(1, AWidth - 20);
      if (x >= cx && x < cx + 6 && y >= AHeight / 2 && y < AHeight / 2 + 6) c = 0xFFE03020u;
      // Drawn last, so it covers whatever is in the top left corner. Zero means no extra colour.
      if (AExtra && x < 4 && y < 4) c = AExtra;
      std::memcpy(&f[(size_t(y) * AWidth + x) * 4], &c, 4);
    }
  return f;
}

// Compares blue, green and red of each pixel exactly and skips the fourth byte, as a GIF palette
// stores no alpha. Pictures of different sizes are unequal.
bool SameColours(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); i += 4)
    if (A[i] != B[i] || A[i + 1] != B[i + 1] || A[i + 2] != B[i + 2]) return false;
  return true;
}

std::vector<int> Delays(const TGifRead& AGif) {
  std::vector<int> d;
  for (const auto& im : AGif.Images) d.push_back(im.Delay);
  return d;
}

class MFEncoderGifTest : public TTempHomeTest {
protected:
  QString Base(const QString& AName) const { return Home->File(AName); }
  // Hidden files are listed too, so a temporary file left behind would show up in the tests that
  // compare the folder's whole contents.
  QStringList Files() const { return QDir(Home->Path()).entryList(QDir::Files | QDir::Hidden); }
};

}  // namespace

TEST(MFEncoderGif, PaletteSizeByQuality) {
  // Qualities outside 0 to 100 behave as the nearest end: -5 gives 2 colours like 0, and 120 gives
  // 256 like 100.
  struct {
    int Quality, Colours;
  } table[] = {{100, 256}, {80, 166}, {50, 32}, {44, 6}, {43, 2}, {20, 2}, {0, 2}, {-5, 2}, {120, 256}};
  for (const auto& t : table) EXPECT_EQ(TMFEncoderGIF::PaletteSize(t.Quality), t.Colours) << t.Quality;
}

TEST_F(MFEncoderGifTest, EveryFrameAnImageOnTheExactTimeLine) {
  TMFEncoderGIF e;
  e.SetParams(120, 80, 30, 100, false, 44100, 100, Base(QStringLiteral("anim")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  std::vector<std::vector<uint8_t>> frames;
  uint64_t lastSize = 0;
  for (int i = 0; i < 6; ++i) {
    frames.push_back(ScreenFrame(120, 80, i));
    ASSERT_EQ(e.AddVideoFrame(frames.back().data()), S_OK);
  }
  lastSize = e.GetVideoCompressedSize();
  EXPECT_GT(lastSize, 0u);
  ASSERT_EQ(e.StopEncode(), S_OK);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("anim.gif")});

  const TGifRead gif = ReadGif(Base(QStringLiteral("anim.gif")));
  ASSERT_TRUE(gif.Ok);
  EXPECT_EQ(gif.Version, QByteArray("GIF89a"));
  EXPECT_EQ(gif.Width, 120);
  EXPECT_EQ(gif.Height, 80);
  EXPECT_EQ(gif.Comment, QByteArray("Created with Orlendra"));
  EXPECT_EQ(gif.Application, QByteArray("NETSCAPE2.0"));
  // The value 1 followed by a 16-bit repeat count of 0, which means loop forever. The length is
  // given because the bytes contain zeros, at which a plain C string would end.
  EXPECT_EQ(gif.LoopData, QByteArray("\x01\x00\x00", 3));
  // At 30 frames per second a frame lasts 3.33 hundredths. The frames' ends, cut to whole
  // hundredths, are 3, 6, 10, 13, 16 and 20, and the delays are the differences, so the rounding
  // never adds up.
  EXPECT_EQ(Delays(gif), (std::vector<int>{3, 3, 4, 3, 3, 4}));
  const auto shown = Compose(gif);
  ASSERT_EQ(shown.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(gif.Images[i].Disposal, DISPOSE_BACKGROUND);
    EXPECT_EQ(gif.Images[i].Width, 120);
    EXPECT_EQ(gif.Images[i].Transparent, NO_TRANSPARENT_COLOR);
    // Few colours: the palette holds them all and the picture comes back exactly.
    EXPECT_TRUE(SameColours(shown[i], frames[i])) << i;
  }
}

TEST_F(MFEncoderGifTest, PaletteSizeFollowsTheQuality) {
  // A picture of many colours needs every entry it may have.
  const auto rich = SyntheticFrame(96, 64, 1);
  // Quality, entries in the file's map, and the least PSNR in dB. GIF maps have a power of two
  // entries, so the 166 colours asked for at quality 80 are stored in a map of 256.
  for (const auto& [quality, mapSize, minPsnr] : {std::tuple{100, 256, 30.0}, {80, 256, 28.0}, {50, 32, 22.0}, {10, 2, 0.0}}) {
    TMFEncoderGIF e;
    const QString name = QStringLiteral("q%1").arg(quality);
    e.SetParams(96, 64, 10, quality, false, 44100, 100, Base(name));
    ASSERT_EQ(e.StartEncode(), S_OK);
    ASSERT_EQ(e.AddVideoFrame(rich.data()), S_OK);
    ASSERT_EQ(e.StopEncode(), S_OK);
    const TGifRead gif = ReadGif(Base(name + QStringLiteral(".gif")));
    ASSERT_EQ(gif.Images.size(), 1u);
    EXPECT_EQ(gif.Images[0].MapSize, mapSize) << quality;
    // The last requested entry is the transparent one, which no pixel uses.
    const int requested = TMFEncoderGIF::PaletteSize(quality);
    // At quality 80 this allows indices 0 to 164 out of 166. At quality 10 only index 0 is left, a
    // picture of one colour, hence the minimum of 0 dB there.
    for (uint8_t index : gif.Images[0].Pixels) ASSERT_LT(index, requested - 1) << quality;
    EXPECT_GT(PsnrBGRA(Compose(gif)[0].data(), rich.data(), 96, 64), minPsnr) << quality;
  }
}

TEST_F(MFEncoderGifTest, VariableFrameRateMergesIdenticalFrames) {
  TMFEncoderGIF e;
  e.UseVFR = true;
  e.SetParams(64, 48, 30, 80, false, 44100, 100, Base(QStringLiteral("vfr")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  const auto a = ScreenFrame(64, 48, 0), b = ScreenFrame(64, 48, 3);
  // The three equal frames become one image, which is written once the different fourth frame
  // arrives. That last picture is pending until StopEncode.
  for (const auto* f : {&a, &a, &a, &b}) ASSERT_EQ(e.AddVideoFrame(f->data()), S_OK);
  EXPECT_EQ(e.SampleVideoStart(), 100);  // the first image is written: 100 ms
  ASSERT_EQ(e.StopEncode(), S_OK);
  const TGifRead gif = ReadGif(Base(QStringLiteral("vfr.gif")));
  // The first image ends after three frames at 10 hundredths, the second after four at 13.
  EXPECT_EQ(Delays(gif), (std::vector<int>{10, 3}));
  const auto shown = Compose(gif);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(SameColours(shown[0], a));
  EXPECT_TRUE(SameColours(shown[1], b));
}

TEST_F(MFEncoderGifTest, ChangedRectanglesAndTransparency) {
  // Changes only, every frame an image: an unchanged frame is a 16 x 16 image at the corner.
  {
    TMFEncoderGIF e;
    e.UseChanges = true;
    e.SetParams(64, 48, 30, 80, false, 44100, 100, Base(QStringLiteral("changes")));
    ASSERT_EQ(e.StartEncode(), S_OK);
    const auto a = ScreenFrame(64, 48, 0), b = ScreenFrame(64, 48, 1);
    for (const auto* f : {&a, &a, &b}) ASSERT_EQ(e.AddVideoFrame(f->data()), S_OK);
    ASSERT_EQ(e.StopEncode(), S_OK);
    const TGifRead gif = ReadGif(Base(QStringLiteral("changes.gif")));
    ASSERT_EQ(gif.Images.size(), 3u);
    const TGifImage& same = gif.Images[1];
    EXPECT_EQ(std::tie(same.Left, same.Top, same.Width, same.Height), std::make_tuple(0, 0, 16, 16));
    EXPECT_EQ(same.Disposal, DISPOSE_DO_NOT);
    // The cursor block moved 5 pixels: the image covers its old and new place only.
    const TGifImage& moved = gif.Images[2];
    // The block is 6 x 6 and goes from x = 10 to x = 15, so both places together span x 10 to 20,
    // 11 pixels. Its top is at half the height, 24.
    EXPECT_EQ(std::tie(moved.Left, moved.Top, moved.Width, moved.Height), std::make_tuple(10, 24, 11, 6));
    EXPECT_TRUE(SameColours(Compose(gif)[2], b));
  }
  // The recorder's setting: merged frames, changed rectangles and transparent unchanged pixels.
  {
    TMFEncoderGIF e;
    e.UseVFR = e.UseChanges = e.UseTransparency = true;
    e.SetParams(80, 60, 10, 80, false, 44100, 100, Base(QStringLiteral("rec")));
    ASSERT_EQ(e.StartEncode(), S_OK);
    std::vector<std::vector<uint8_t>> distinct;
    for (int i = 0; i < 12; ++i) {
      const auto f = ScreenFrame(80, 60, i / 2);  // every picture twice
      if (i % 2 == 0) distinct.push_back(f);
      ASSERT_EQ(e.AddVideoFrame(f.data()), S_OK);
    }
    ASSERT_EQ(e.StopEncode(), S_OK);
    const TGifRead gif = ReadGif(Base(QStringLiteral("rec.gif")));
    ASSERT_EQ(gif.Images.size(), distinct.size());
    const auto shown = Compose(gif);
    for (size_t i = 0; i < distinct.size(); ++i) {
      EXPECT_TRUE(SameColours(shown[i], distinct[i])) << i;
      // Two equal frames at 10 per second last 20 hundredths.
      EXPECT_EQ(gif.Images[i].Delay, 20) << i;
      EXPECT_EQ(gif.Images[i].Disposal, DISPOSE_DO_NOT);
      // Not in the picture: the last entry becomes the transparent colour.
      ASSERT_GE(gif.Images[i].Transparent, 0);
      EXPECT_EQ(gif.Images[i].Map[size_t(gif.Images[i].Transparent)], 0xFF00FF00u);
    }
    EXPECT_GT(gif.Images[0].Width, gif.Images[1].Width);  // after the first, only the changes
  }
  // A picture that holds the transparent colour itself: its palette entry serves.
  {
    TMFEncoderGIF e;
    e.UseTransparency = true;
    e.SetParams(40, 30, 10, 100, false, 44100, 100, Base(QStringLiteral("green")));
    ASSERT_EQ(e.StartEncode(), S_OK);
    // Pure green in the corner joins the background, title bar, text and block colours, which
    // makes five.
    const auto f = ScreenFrame(40, 30, 0, 0xFF00FF00u);
    ASSERT_EQ(e.AddVideoFrame(f.data()), S_OK);
    ASSERT_EQ(e.StopEncode(), S_OK);
    const TGifRead gif = ReadGif(Base(QStringLiteral("green.gif")));
    ASSERT_EQ(gif.Images.size(), 1u);
    const TGifImage& im = gif.Images[0];
    ASSERT_GE(im.Transparent, 0);
    EXPECT_EQ(im.Map[size_t(im.Transparent)], 0xFF00FF00u);
    EXPECT_LT(im.Transparent, 5);  // one of the picture's own five colours, not the entry added
  }
}

TEST_F(MFEncoderGifTest, RecordingTimesStretchThePendingImage) {
  TMFEncoderGIF e;
  e.UseVFR = true;
  e.SetParams(32, 32, 30, 80, false, 44100, 100, Base(QStringLiteral("times")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  const int times[] = {0, 33, 67, 1000};
  // At width 32 the block sits at x = 10, 15, 20 and, after wrapping, 13. Neighbouring frames thus
  // differ, and merging cannot hide any of them.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(e.AddVideoFrameFromRecording(ScreenFrame(32, 32, i).data(), times[i]), S_OK);
  ASSERT_EQ(e.StopEncode(), S_OK);
  const TGifRead gif = ReadGif(Base(QStringLiteral("times.gif")));
  // The frame at 1000 ms starts 29 periods (960 ms of delays) after the start.
  EXPECT_EQ(Delays(gif), (std::vector<int>{3, 3, 90, 4}));
}

TEST_F(MFEncoderGifTest, EdgeCasesOfSizeTimeAndEmptiness) {
  // A picture smaller than 16 x 16: the unchanged frame's image stays inside it.
  {
    TMFEncoderGIF e;
    e.UseChanges = true;
    e.SetParams(8, 6, 30, 80, false, 44100, 100, Base(QStringLiteral("tiny")));
    ASSERT_EQ(e.StartEncode(), S_OK);
    const auto f = ScreenFrame(8, 6, 0);
    ASSERT_EQ(e.AddVideoFrame(f.data()), S_OK);
    ASSERT_EQ(e.AddVideoFrame(f.data()), S_OK);
    ASSERT_EQ(e.StopEncode(), S_OK);
    const TGifRead gif = ReadGif(Base(QStringLiteral("tiny.gif")));
    ASSERT_EQ(gif.Images.size(), 2u);
    EXPECT_EQ(std::tie(gif.Images[1].Width, gif.Images[1].Height), std::make_tuple(8, 6));
  }
  // A pause longer than one delay can hold goes on in small transparent images.
  {
    TMFEncoderGIF e;
    e.UseVFR = true;
    e.SetParams(4, 4, 1, 80, false, 44100, 100, Base(QStringLiteral("pause")));
    ASSERT_EQ(e.StartEncode(), S_OK);
    const auto a = ScreenFrame(4, 4, 0), b = ScreenFrame(4, 4, 0, 0xFF123456u);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(e.AddVideoFrame(a.data()), S_OK);
    ASSERT_EQ(e.AddVideoFrame(b.data()), S_OK);
    ASSERT_EQ(e.StopEncode(), S_OK);
    const TGifRead gif = ReadGif(Base(QStringLiteral("pause.gif")));
    // 700 frames at one per second are 70000 hundredths, but the delay field has 16 bits and ends
    // at 65535. The remaining 4465 go to a second image, and the new picture gets its own 100.
    EXPECT_EQ(Delays(gif), (std::vector<int>{65535, 4465, 100}));
    ASSERT_EQ(gif.Images.size(), 3u);
    // The first picture must stay on the canvas while the filler image runs; disposing to the
    // background would blank it.
    EXPECT_EQ(gif.Images[0].Disposal, DISPOSE_DO_NOT);
    // The filler is one pixel wide and its only colour index in use, 0, is the transparent one, so
    // it adds time without changing the picture.
    EXPECT_EQ(std::tie(gif.Images[1].Width, gif.Images[1].Transparent), std::make_tuple(1, 0));
    const auto shown = Compose(gif);
    EXPECT_TRUE(SameColours(shown[1], a));
    EXPECT_TRUE(SameColours(shown[2], b));
  }
  // Stopped before any frame: a GIF without images is no GIF, so nothing is written.
  for (const bool vfr : {false, true}) {
    TMFEncoderGIF e;
    e.UseVFR = vfr;
    e.SetParams(32, 32, 30, 80, false, 44100, 100, Base(QStringLiteral("empty")));
    ASSERT_EQ(e.StartEncode(), S_OK);
    // S_FALSE is a success code: stopping without frames is not reported as an error, yet it is
    // distinct from a GIF having been written.
    EXPECT_EQ(e.StopEncode(), S_FALSE);
    EXPECT_FALSE(QFile::exists(e.OutputFileName()));
  }
  // Covers all the blocks above: the two encodes with frames left their files, and the empty ones
  // left nothing, not even a temporary file.
  EXPECT_EQ(Files(), (QStringList{QStringLiteral("pause.gif"), QStringLiteral("tiny.gif")}));
}

TEST_F(MFEncoderGifTest, ImagesOfManyFramesComeOutInOrder) {
  // Big enough for the palette workers to overlap.
  TMFEncoderGIF e;
  e.SetParams(320, 200, 15, 90, false, 44100, 100, Base(QStringLiteral("order")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  // Steps of 3 make neighbouring pictures differ more, which the comparison with the previous
  // frame below relies on.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(e.AddVideoFrame(SyntheticFrame(320, 200, i * 3).data()), S_OK);
  ASSERT_EQ(e.StopEncode(), S_OK);
  const auto shown = Compose(ReadGif(Base(QStringLiteral("order.gif"))));
  ASSERT_EQ(shown.size(), 24u);
  for (int i = 0; i < 24; ++i) {
    const double own = PsnrBGRA(shown[size_t(i)].data(), SyntheticFrame(320, 200, i * 3).data(), 320, 200);
    EXPECT_GT(own, 26.0) << i;
    if (i > 0) {
      // Each picture must resemble its own source more than the one before it. A fixed PSNR limit
      // alone might also accept images written in the wrong order.
      EXPECT_GT(own, PsnrBGRA(shown[size_t(i)].data(), SyntheticFrame(320, 200, (i - 1) * 3).data(), 320, 200));
    }
  }
}

TEST_F(MFEncoderGifTest, WriteFailuresAreReportedAndKeepTheOlderFile) {
  const QString file = Base(QStringLiteral("old.gif"));
  ASSERT_TRUE(WriteBytes(file, QByteArray("older gif")));
  SetMediaWriteFaultForTests(QStringLiteral("old.gif"), 3000);
  TMFEncoderGIF e;
  e.SetParams(160, 120, 10, 100, false, 44100, 100, Base(QStringLiteral("old")));
  ASSERT_EQ(e.StartEncode(), S_OK);
  HRESULT added = S_OK;
  // Adding stops at the first failure, but the result checked is that of StopEncode, which must
  // report the full disk whether or not an earlier call did.
  for (int i = 0; i < 10 && SUCCEEDED(added); ++i) added = e.AddVideoFrame(SyntheticFrame(160, 120, i).data());
  const HRESULT stopped = e.StopEncode();
  SetMediaWriteFaultForTests(QString(), 0);
  EXPECT_EQ(stopped, E_DISK_FULL);
  EXPECT_TRUE(e.ErrorText().contains(QStringLiteral("No space left"))) << e.ErrorText().toStdString();
  // The older file keeps its contents when the encode fails, so a new GIF may replace it only
  // after complete success.
  EXPECT_EQ(ReadBytes(file), QByteArray("older gif"));
  EXPECT_EQ(Files(), QStringList{QStringLiteral("old.gif")});

  // A folder that is not there: nothing starts, frames are ignored.
  TMFEncoderGIF missing;
  missing.SetParams(16, 16, 10, 80, false, 44100, 100, Base(QStringLiteral("none/x")));
  EXPECT_TRUE(FAILED(missing.StartEncode()));
  EXPECT_FALSE(missing.IsValid);
  // After a failed start this encoder answers S_OK to frames and to StopEncode, whereas the H.264
  // encoder answers S_FALSE. Callers have to look at StartEncode's result or IsValid.
  EXPECT_EQ(missing.AddVideoFrame(ScreenFrame(16, 16, 0).data()), S_OK);
  EXPECT_EQ(missing.StopEncode(), S_OK);
  // Nor does a frame rate of 0.
  missing.SetParams(16, 16, 0, 80, false, 44100, 100, Base(QStringLiteral("x")));
  EXPECT_EQ(missing.StartEncode(), E_INVALIDARG);
}
