// The MP4, AVI, WMV and MKV readers through the facade on files made by the ffmpeg program whose
// pictures carry their frame index: the frame the table prescribes for sequential, forward and
// backward requests, the seek rule, and the pictures against ffmpeg's own decode.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <random>
#include <set>

#include "TestSupport.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderKP.h"
#include "media/UVideoReaderMF.h"
#include "media/UVideoReaderMP4.h"
#include "platform/media/MediaSourceReader.h"
#include "tests/platform/media/MediaFixtures.h"
#include "tests/platform/media/MediaReadBack.h"
#include "tests/platform/media/WatchedReader.h"

namespace {

// The largest colour difference inside the index blocks, away from their edges where the two
// conversions upsample chroma differently (ffmpeg interpolates, the program repeats samples). The
// program's factors are BT.709's rounded for 16-bit arithmetic (2.0 instead of 2.112 for U in blue),
// which moves saturated colours by up to 13 levels.
int InteriorDifference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int AWidth, int AHeight) {
  if (A.size() != B.size() || A.size() != size_t(AWidth) * AHeight * 4) return 1000;
  int worst = 0;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const int bx = x * 4 % AWidth, by = y * 3 % AHeight;  // position inside the block, scaled
      if (bx < 16 || bx > AWidth - 16 || by < 12 || by > AHeight - 12) continue;
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(y) * AWidth + x) * 4 + c;
        worst = std::max(worst, std::abs(int(A[i]) - int(B[i])));
      }
    }
  return worst;
}

// The arguments that make ffmpeg code the pictures with the BT.709 matrix at video levels.
QStringList Bt709() {
  return {QStringLiteral("-vf"),         QStringLiteral("scale=out_color_matrix=bt709:out_range=tv"),
          QStringLiteral("-colorspace"), QStringLiteral("bt709"),
          QStringLiteral("-pix_fmt"),    QStringLiteral("yuv420p")};
}

QStringList Args(std::initializer_list<const char*> AList) {
  QStringList l;
  for (const char* a : AList) l << QString::fromLatin1(a);
  return l;
}

class VideoReaderFile : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString Path(const QString& AName) const { return FDir.filePath(AName); }
};

struct TFormatCase {
  const char* Name;
  const char* FileName;
  int Width, Height;
  const char* Rate;
  int Frames;
  QStringList Encode, Inputs;
  int KeyInterval;  // frames between key frames the table must show; 0 not checked
};

}  // namespace

// Every container the readers cover: the picture at the middle of every frame in order (without a
// seek after the first request where the reader decides by its table), one back (one seek), far
// ahead, random requests, before the start and past the end, and ffmpeg's decode of the same frames.
TEST_F(VideoReaderFile, EveryFormatServesTheFrameOfItsTime) {
  const QStringList h264 = Args({"-c:v", "libx264", "-sc_threshold", "0"}) + Bt709();
  const TFormatCase cases[] = {
      {"H.264 with B-frames at 30000/1001, moov after mdat",
       "b.mp4",
       64,
       48,
       "30000/1001",
       90,
       h264 + Args({"-bf", "3", "-g", "30"}),
       {},
       30},
      {"moov first, sound as the first track", "a.MOV", 64, 48, "30", 60,
       Args({"-map", "1:a", "-map", "0:v", "-c:a", "aac", "-shortest", "-movflags", "+faststart", "-g", "15"}) + h264,
       Args({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"}), 15},
      {"HEVC 1366 wide",
       "hevc.m4v",
       1366,
       48,
       "25",
       20,
       Args({"-f", "mp4", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
             "log-level=error:keyint=10:min-keyint=10:scenecut=0:open-gop=0"}) +
           Bt709(),
       {},
       10},
      {"AVI with H.264 and idx1", "h.avi", 64, 48, "25", 50, h264 + Args({"-bf", "2", "-g", "10"}), {}, 10},
      {"AVI of bgr24 rows", "rgb.avi", 64, 48, "25", 20, Args({"-c:v", "rawvideo", "-pix_fmt", "bgr24"}), {}, 1},
      {"WMV", "w.wmv", 64, 48, "25", 50, Args({"-c:v", "wmv2", "-b:v", "4M", "-g", "25"}) + Bt709(), {}, 0},
      {"MKV", "m.mkv", 64, 48, "30", 60, h264 + Args({"-bf", "2", "-g", "15"}), {}, 0},
  };
  for (const TFormatCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = Path(QString::fromLatin1(c.FileName));
    ASSERT_TRUE(
        fixtures::MakeVideo(file, c.Width, c.Height, QString::fromLatin1(c.Rate), c.Frames, c.Encode, c.Inputs));
    int rw = 0, rh = 0;
    const std::vector<TDecodedFrame> reference = DecodeVideo(file, &rw, &rh, 100000, TDecodeArithmetic::ProgramBt709);
    ASSERT_EQ(int(reference.size()), c.Frames);

    TWatch watch;
    TVideoReaderEx ex(file);
    ASSERT_TRUE(ex.IsValid());
    ASSERT_EQ(ex.GetWidth(), c.Width);
    ASSERT_EQ(ex.GetHeight(), c.Height);
    const auto* table = dynamic_cast<TVideoReaderMF*>(ex.Reader());
    const bool indexless = dynamic_cast<TVideoReaderKP*>(ex.Reader()) != nullptr;
    ASSERT_TRUE(table || indexless);
    const QStringList rate = QString::fromLatin1(c.Rate).split(QLatin1Char('/'));
    const double frameMs = 1000.0 / (rate[0].toDouble() / (rate.size() > 1 ? rate[1].toDouble() : 1.0));
    // Up to the delay of three B-frames longer: the stored times run on that far.
    EXPECT_NEAR(ex.GetDurationMs(), c.Frames * frameMs, frameMs * 3.5);
    if (table) {
      ASSERT_EQ(table->NrFrames(), c.Frames);
      for (int j = 1; j <= c.Frames && c.KeyInterval > 0; ++j) {
        EXPECT_EQ(table->Frames()[size_t(j)].Keyframe, (j - 1) % c.KeyInterval == 0) << j;
      }
    }
    // The middle of frame i: by the table where there is one, else by the nominal rate.
    auto middle = [&](int i) {
      if (!table) return int((i + 0.5) * frameMs);
      const TFrameMF& f = table->Frames()[size_t(i + 1)];
      return i + 1 < c.Frames ? (f.BeginTimeMs + f.EndTimeMs) / 2 : f.BeginTimeMs;
    };
    std::vector<uint8_t> pic(size_t(c.Width) * c.Height * 4);
    auto shown = [&](int ATime) {
      std::fill(pic.begin(), pic.end(), 0);
      ex.GetFrame(ATime, pic.data());
      return fixtures::ReadIndex(pic.data(), c.Width, c.Height);
    };
    for (int i = 0; i < c.Frames; ++i) {
      ASSERT_EQ(shown(middle(i)), i) << "in order, time " << middle(i);
      // The first picture comes from a decoder without threads; pictures asked for one after
      // another take them, from a seek back to the key frame.
      if (table && i == 0) {
        EXPECT_EQ(watch.Threads.load(), 1);
      }
      if (i % 7 == 0) {
        EXPECT_LE(InteriorDifference(pic, reference[size_t(i)].BGRA, c.Width, c.Height), 13) << i;
        EXPECT_GT(PsnrBGRA(pic.data(), reference[size_t(i)].BGRA.data(), c.Width, c.Height), 25.0) << i;
      }
    }
    if (table) {
      EXPECT_EQ(watch.Threads.load(), 0);
    }
    EXPECT_EQ(watch.Seeks.load(), 1);
    // One back: one seek.
    EXPECT_EQ(shown(middle(c.Frames - 3)), c.Frames - 3);
    EXPECT_EQ(watch.Seeks.load(), 2);
    // Random requests, then the ends.
    std::mt19937 r(7);
    for (int k = 0; k < 25; ++k) {
      const int i = int(r() % unsigned(c.Frames));
      ASSERT_EQ(shown(middle(i)), i) << "random, time " << middle(i);
    }
    EXPECT_EQ(shown(-1000), 0);
    EXPECT_EQ(shown(ex.GetDurationMs() + 5000), c.Frames - 1);
  }
}

// Inside a group of pictures the reader never seeks forward; across groups it seeks only more than
// about a second ahead; backwards always.
TEST_F(VideoReaderFile, TheSeekRuleOfTheTableReaders) {
  const QString file = Path(QStringLiteral("g.mp4"));
  ASSERT_TRUE(fixtures::MakeVideo(file, 64, 48, QStringLiteral("30"), 150,
                                  Args({"-c:v", "libx264", "-sc_threshold", "0", "-g", "60", "-bf", "2"}) + Bt709()));
  TWatch watch;
  TVideoReaderEx ex(file);
  ASSERT_TRUE(ex.IsValid());
  const auto* table = dynamic_cast<TVideoReaderMF*>(ex.Reader());
  ASSERT_TRUE(table);
  std::vector<uint8_t> pic(64 * 48 * 4);
  auto at = [&](int AFrame) {
    const TFrameMF& f = table->Frames()[size_t(AFrame + 1)];
    ex.GetFrame(f.BeginTimeMs + 10, pic.data());
    return fixtures::ReadIndex(pic.data(), 64, 48);
  };
  struct TStep {
    int Frame, Seeks;
  } steps[] = {
      {5, 0},    // the first request, within a second of the start
      {50, 0},   // 45 ahead in the same group
      {59, 0},   // the last of the group
      {70, 0},   // into the next group, within a second
      {65, 1},   // back
      {130, 2},  // more than a second ahead into another group
      {131, 2},  // the next frame
      {131, 2},  // the same frame again
      {10, 3},   // back to the first group
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Frame);
    EXPECT_EQ(at(s.Frame), s.Frame);
    EXPECT_EQ(watch.Seeks.load(), s.Seeks);
  }
}

// The picture handed over undecoded is the one the frame request shows, in every order of requests
// (the seek rule's steps, the same time twice, past the end); a frame request after a run of
// picture requests still shows its own frame.
TEST_F(VideoReaderFile, ThePictureAsDecodedIsTheFrameShown) {
  const QString file = Path(QStringLiteral("p.mp4"));
  ASSERT_TRUE(fixtures::MakeVideo(file, 64, 48, QStringLiteral("30"), 150,
                                  Args({"-c:v", "libx264", "-sc_threshold", "0", "-g", "60", "-bf", "2"}) + Bt709()));
  TVideoReaderEx frames(file), pictures(file);
  ASSERT_TRUE(frames.IsValid());
  ASSERT_TRUE(pictures.IsValid());
  auto* decoder = dynamic_cast<TVideoReaderMF*>(pictures.Reader());
  ASSERT_TRUE(decoder);
  std::vector<uint8_t> a(64 * 48 * 4), b(64 * 48 * 4);
  const int end = frames.GetDurationMs();
  for (const int ms : {0, 170, 1670, 1960, 2330, 2170, 4340, 4370, 4370, 340, end, end + 1000, 33}) {
    SCOPED_TRACE(ms);
    frames.GetFrame(ms, a.data());
    const TMFSourceSample* picture = decoder->GetPicture(MF_SOURCE_READER_FIRST_VIDEO_STREAM, ms);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Format(), MFVideoFormat_I420);
    ASSERT_TRUE(SampleToArgb(*picture, 64, 48, b.data(), 64 * 4));
    EXPECT_EQ(fixtures::ReadIndex(b.data(), 64, 48), fixtures::ReadIndex(a.data(), 64, 48));
  }
  pictures.GetFrame(1000, b.data());
  frames.GetFrame(1000, a.data());
  EXPECT_EQ(fixtures::ReadIndex(b.data(), 64, 48), 30);
  EXPECT_EQ(a, b);
}

// The indexless reader: the first request seeks; within the picture held nothing is decoded; up to
// a second past it decodes forward; farther, or backwards, it seeks.
TEST_F(VideoReaderFile, TheSeekRuleOfTheIndexlessReader) {
  const QString file = Path(QStringLiteral("k.mkv"));
  ASSERT_TRUE(fixtures::MakeVideo(file, 64, 48, QStringLiteral("30"), 120,
                                  Args({"-c:v", "libx264", "-sc_threshold", "0", "-g", "30"}) + Bt709()));
  TWatch watch;
  TVideoReaderEx ex(file);
  ASSERT_TRUE(ex.IsValid());
  auto* kp = dynamic_cast<TVideoReaderKP*>(ex.Reader());
  ASSERT_TRUE(kp);
  std::vector<uint8_t> pic(64 * 48 * 4);
  struct TStep {
    int Time, Seeks;
  } steps[] = {{1010, 1}, {1020, 1}, {1530, 1}, {2400, 1}, {3500, 2}, {3400, 3}, {10000, 3}};
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Time);
    ex.GetFrame(s.Time, pic.data());
    EXPECT_EQ(fixtures::ReadIndex(pic.data(), 64, 48), std::min(s.Time * 30 / 1000, 119));
    EXPECT_EQ(watch.Seeks.load(), s.Seeks);
    EXPECT_LE(kp->LastFrameTime, s.Time);
  }
}

// A 10-second AVI at 25 frames per second: 250 frames, the last beginning and ending at 10000, so
// that 9960 to 9999 show frame 249 of the table (the picture with index 248).
TEST_F(VideoReaderFile, AviTableOfTenSeconds) {
  const QString file = Path(QStringLiteral("ten.avi"));
  ASSERT_TRUE(fixtures::MakeVideo(file, 64, 48, QStringLiteral("25"), 250,
                                  Args({"-c:v", "libx264", "-sc_threshold", "0", "-g", "25"}) + Bt709()));
  TVideoReaderEx ex(file);
  ASSERT_TRUE(ex.IsValid());
  EXPECT_EQ(ex.GetDurationMs(), 10000);
  auto* avi = dynamic_cast<TVideoReaderMF*>(ex.Reader());
  ASSERT_TRUE(avi);
  ASSERT_EQ(avi->NrFrames(), 250);
  EXPECT_EQ(avi->Frames()[2].BeginTimeMs, 40);
  EXPECT_EQ(avi->Frames()[249].EndTimeMs, 9959);
  EXPECT_EQ(avi->Frames()[250].BeginTimeMs, 10000);
  EXPECT_EQ(avi->Frames()[250].EndTimeMs, 10000);
  std::vector<uint8_t> pic(64 * 48 * 4);
  struct TRequest {
    int Time, Entry, Picture;
  } requests[] = {{9960, 249, 248}, {9999, 249, 248}, {10000, 250, 249}, {9930, 249, 248}, {9970, 249, 248}};
  for (const TRequest& q : requests) {
    SCOPED_TRACE(q.Time);
    ex.GetFrame(q.Time, pic.data());
    EXPECT_EQ(avi->LastFrameId, q.Entry);
    EXPECT_EQ(fixtures::ReadIndex(pic.data(), 64, 48), q.Picture);
  }
}

// What the stream says that a reader cannot use: a frame rate with denominator 0 (MP4 and MKV take
// 30, AVI and WMV are not readable), and sizes beyond the largest picture, refused before any buffer
// exists.
TEST_F(VideoReaderFile, RatesAndSizesTheReadersCannotUse) {
  const QString mp4 = Path(QStringLiteral("r.mp4")), avi = Path(QStringLiteral("r.avi")),
                mkv = Path(QStringLiteral("r.mkv"));
  for (const QString& f : {mp4, avi, mkv})
    ASSERT_TRUE(fixtures::MakeVideo(f, 64, 48, QStringLiteral("25"), 10, Args({"-c:v", "libx264"})));
  TWatch watch;
  watch.Alter = [](TMFMediaType& T) { T.SetUINT64(MF_MT_FRAME_RATE, uint64_t(30000) << 32); };
  TVideoReaderEx a(mp4), b(avi), k(mkv);
  ASSERT_TRUE(a.IsValid());
  EXPECT_EQ(a.Reader()->FramePS(), 30u);
  EXPECT_TRUE(k.IsValid());
  EXPECT_EQ(k.Reader()->FramePS(), 30u);
  ASSERT_TRUE(b.Reader());
  EXPECT_FALSE(b.IsValid());
  // The facade's bound (below 20000), within it the largest picture the program handles.
  const struct {
    uint32_t Width, Height;
    bool Valid;
  } sizes[] = {{20000, 48, false}, {19999, 48, false}, {16385, 48, false}, {16384, 48, true},
               {8192, 8193, false}, {8192, 8192, true}, {16384, 4096, true}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
    watch.Alter = [size](TMFMediaType& T) {
      T.SetUINT64(MF_MT_FRAME_SIZE, uint64_t(size.Width) << 32 | size.Height);
    };
    for (const QString& f : {mp4, avi, mkv}) {
      TVideoReaderEx ex(f);
      EXPECT_EQ(ex.IsValid(), size.Valid) << f.toStdString();
      EXPECT_EQ(ex.Reader()->IsValid(), size.Valid);
    }
  }
}

// A file cut short (30 % into its pictures, the index whole): what lies before the cut is served, and
// a request past the last picture that decodes shows that picture, whether it is the first request,
// comes in sequence, or follows a jump back; earlier pictures still come after it.
TEST_F(VideoReaderFile, PastTheCutOfAShortenedFileTheLastDecodablePictureShows) {
  const QStringList shapes[] = {Args({"-bf", "0", "-g", "30"}), Args({"-bf", "2", "-g", "15"})};
  for (const QStringList& shape : shapes) {
    SCOPED_TRACE(shape.join(' ').toStdString());
    const QString whole = Path(QStringLiteral("whole.mp4"));
    ASSERT_TRUE(fixtures::MakeVideo(
        whole, 64, 48, QStringLiteral("30"), 90,
        Args({"-c:v", "libx264", "-sc_threshold", "0", "-movflags", "+faststart"}) + shape + Bt709()));
    const QByteArray bytes = ReadBytes(whole);
    // At the packet 30 % into the pictures, so that no picture is half there.
    const std::vector<int64_t> positions = fixtures::PacketPositions(whole);
    ASSERT_EQ(positions.size(), 90u);
    const QString cut = Path(QStringLiteral("cut.mp4"));
    ASSERT_TRUE(WriteBytes(cut, bytes.left(qsizetype(positions[27]))));
    // What ffmpeg decodes of the cut file: with B-frames a picture shown before the last one may be
    // missing, and a request for it gets the next one there is, as anywhere in a file.
    std::set<int> decodable;
    for (const TDecodedFrame& f : DecodeVideo(cut)) decodable.insert(fixtures::ReadIndex(f.BGRA.data(), 64, 48));
    ASSERT_GE(decodable.size(), 2u);
    ASSERT_GE(*decodable.begin(), 0);
    const int lastDecodable = *decodable.rbegin();
    ASSERT_LT(lastDecodable, 60);
    auto shown = [&](int AFrame) {
      const auto next = decodable.lower_bound(AFrame);
      return next == decodable.end() ? lastDecodable : *next;
    };

    auto at = [](int AFrame) { return AFrame * 1000 / 30 + 10; };
    const struct {
      const char* Name;
      std::vector<int> Frames;  // asked in this order
    } orders[] = {
        {"first request past the cut", {89, 88, 0, 89}},
        {"in sequence", [] {
           std::vector<int> all;
           for (int i = 0; i < 90; ++i) all.push_back(i);
           return all;
         }()},
        {"a jump back, then past the cut", {5, 70, lastDecodable + 1, 60, 2, 45, lastDecodable, 89}},
    };
    for (const auto& order : orders) {
      SCOPED_TRACE(order.Name);
      TVideoReaderEx ex(cut);
      ASSERT_TRUE(ex.IsValid());  // the table is whole
      std::vector<uint8_t> pic(64 * 48 * 4);
      for (const int i : order.Frames) {
        SCOPED_TRACE(i);
        std::fill(pic.begin(), pic.end(), 0);
        ex.GetFrame(at(i), pic.data());
        ASSERT_EQ(fixtures::ReadIndex(pic.data(), 64, 48), shown(i));
      }
    }
  }
}

// Pictures come out in the colours that went in, whatever matrix and range the file's Y, U, V
// were made with: the stream's tag is honoured, an untagged picture of standard definition is
// BT.601 and a larger one BT.709. Every layout the readers convert by rows is among them, and one
// that goes through libswscale. A BT.601 file's green (0, 254, 31) read as BT.709 was (6, 218, 11).
TEST_F(VideoReaderFile, ColoursFollowTheMatrixAndRangeOfTheStream) {
  auto scale = [](const char* AMatrix, const char* ARange) {
    return QStringList{QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=%1:out_range=%2")
                                                  .arg(QLatin1String(AMatrix), QLatin1String(ARange))};
  };
  const QStringList x264 = Args({"-c:v", "libx264", "-qp", "0"});
  const QStringList bt601 = Args({"-colorspace", "smpte170m"});
  const struct {
    const char* Name;
    const char* File;
    int Width, Height;
    QStringList Encode;
    int Tolerance = 3;  // BT.709 at video levels goes through the decoder kernels, whose factors are rounded
  } cases[] = {
      {"BT.601 4:2:0", "601.mp4", 64, 48, scale("bt601", "tv") + bt601 + Args({"-pix_fmt", "yuv420p"}) + x264},
      {"BT.709 4:2:0", "709.mp4", 64, 48,
       scale("bt709", "tv") + Args({"-colorspace", "bt709", "-pix_fmt", "yuv420p"}) + x264, 8},
      {"untagged standard definition", "sd.mp4", 64, 48, scale("bt601", "tv") + Args({"-pix_fmt", "yuv420p"}) + x264},
      {"untagged high definition (1280 wide)", "hd.mp4", 1280, 16,
       scale("bt709", "tv") + Args({"-pix_fmt", "yuv420p"}) + x264, 8},
      {"BT.601 full range", "full.mp4", 64, 48,
       scale("bt601", "pc") + bt601 + Args({"-color_range", "pc", "-pix_fmt", "yuv420p"}) + x264},
      {"BT.601 4:2:2", "422.mp4", 64, 48, scale("bt601", "tv") + bt601 + Args({"-pix_fmt", "yuv422p"}) + x264},
      {"BT.601 NV12", "nv12.mkv", 64, 48,
       scale("bt601", "tv") + bt601 + Args({"-pix_fmt", "nv12", "-c:v", "rawvideo"})},
      {"untagged YUY2", "yuy2.avi", 64, 48, scale("bt601", "tv") + Args({"-pix_fmt", "yuyv422", "-c:v", "rawvideo"})},
      {"BT.601 4:4:4 through libswscale", "444.mp4", 64, 48,
       scale("bt601", "tv") + bt601 + Args({"-pix_fmt", "yuv444p"}) + x264},
      {"BT.2020 through libswscale", "2020.mp4", 64, 48,
       scale("bt2020", "tv") + Args({"-colorspace", "bt2020nc", "-pix_fmt", "yuv444p"}) + x264},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = Path(QString::fromLatin1(c.File));
    ASSERT_TRUE(fixtures::RunFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("color=c=0x00FE1F:s=%1x%2:r=10:d=0.3")
                                                    .arg(c.Width)
                                                    .arg(c.Height)} +
                                    c.Encode + QStringList{file}));
    EXPECT_LT(QFileInfo(file).size(), 64 * 1024);
    TVideoReaderEx ex(file);
    ASSERT_TRUE(ex.IsValid());
    std::vector<uint8_t> pic(size_t(c.Width) * c.Height * 4);
    ex.GetFrame(150, pic.data());
    const uint8_t* px = &pic[(size_t(c.Height / 2) * c.Width + c.Width / 2) * 4];
    EXPECT_NEAR(px[2], 0, c.Tolerance);
    EXPECT_NEAR(px[1], 254, c.Tolerance);
    EXPECT_NEAR(px[0], 31, c.Tolerance);
    EXPECT_EQ(px[3], 255);
  }
}
