// A real project (a clip with a frame counter and a tone, a picture, a text and a sound, saved and
// opened again) exported with the program's encoders and read back with libavformat: codecs, sizes,
// frame counts, sound as long as the pictures, the pictures themselves, the clip's frame at the
// right time and the copy in the destination folder.

#include <QFile>
#include <QImage>
#include <tuple>

#include "../platform/media/MediaFixtures.h"
#include "../platform/media/MediaReadBack.h"
#include "ExportFixture.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKDX12Base.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropText.h"

namespace {

class ExportFilesTest : public TExportTest {
protected:
  // The project painted straight into a bitmap at APosition, as 32-bit bytes.
  static std::vector<uint8_t> Painted(TKProject& AProject, int32_t APosition) {
    int32_t w = 0, h = 0;
    AProject.GetProjectSize(w, h);
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(w), uint32_t(h)}, nullptr, 0, props);
    D2DContext->SetTarget(target);
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(float(w) / 2, float(h) / 2));
    D2DContext->BeginDraw();
    AProject.PaintOnVideo(APosition, 0);
    D2DContext->EndDraw();
    D2DContext->SetTarget(nullptr);
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    const QImage img = target->Image().convertToFormat(QImage::Format_ARGB32);
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) std::memcpy(bytes.data() + size_t(y) * w * 4, img.constScanLine(y), size_t(w) * 4);
    return bytes;
  }
};

// The clip's frame counter: nine stripes, the lowest bit at the left, white for a set bit.
constexpr int kCounterBits = 9;
constexpr int kClipW = 144, kClipH = 108;
constexpr float kClipX = 88, kClipY = -66;  // its centre in a 320 x 240 project

// The counter read from a 320 x 240 BGRA frame at the stripes' middles; -1 where a stripe is neither
// dark nor light.
int ReadCounter(const uint8_t* ABGRA, int AWidth) {
  const int left = 160 + int(kClipX) - kClipW / 2, y = 120 + int(kClipY);
  int value = 0;
  for (int bit = 0; bit < kCounterBits; ++bit) {
    const int x = left + (2 * bit + 1) * kClipW / (2 * kCounterBits);
    const uint8_t g = ABGRA[(size_t(y) * AWidth + x) * 4 + 1];
    if (g > 170) value |= 1 << bit;
    else if (g > 85) return -1;
  }
  return value;
}

struct TFileCase {
  int Format;
  int Speed;
  const char* Extension;
  const char* VideoCodec;  // "" for none
  int Width, Height;
  int64_t Frames;
  const char* AudioCodec;  // "" for none
};

}  // namespace

TEST_F(ExportFilesTest, AProjectBecomesFilesThatPlayEverywhere) {
  const QString png = Home->File(QStringLiteral("picture.png"));
  const QString wav = Home->File(QStringLiteral("tone.wav"));
  const QString clip = Home->File(QStringLiteral("counter.mp4"));
  QImage picture(160, 120, QImage::Format_RGB32);
  picture.fill(qRgb(200, 30, 30));
  for (int y = 60; y < 120; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixel(x, y, qRgb(30, 60, 200));
  ASSERT_TRUE(picture.save(png));
  ASSERT_TRUE(fixtures::RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:sample_rate=44100:duration=10"),
                                   QStringLiteral("-ac"), QStringLiteral("2"), wav}));
  // A clip as a camera would give it (B-frames, AAC): frame N shows N in binary, with a tone.
  ASSERT_TRUE(fixtures::RunFfmpeg(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("nullsrc=s=%1x%2:r=30:d=10,format=yuv420p,geq=lum='16+219*mod(floor(N/pow(2,floor(X*%3/W))),2)'"
                      ":cb=128:cr=128")
           .arg(kClipW)
           .arg(kClipH)
           .arg(kCounterBits),
       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("sine=frequency=880:sample_rate=44100:duration=10"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("10"), QStringLiteral("-c:a"),
       QStringLiteral("aac"), QStringLiteral("-shortest"), clip}));

  {
    auto project = NewProject(320, 240, 10000);
    int w = 0, h = 0;
    TKObject* video = project->AddVideo(clip, w, h);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(w, kClipW);
    auto* clipPlacement = video->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
    clipPlacement->SetPosition({kClipX, kClipY});
    clipPlacement->SetSize({float(kClipW), float(kClipH)});
    TKObject* image = project->AddImage(png, w, h);
    ASSERT_NE(image, nullptr);
    auto* placement = image->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
    placement->SetPosition({-70, -50});
    placement->SetSize({160, 120});
    TKObject* text = project->AddText();
    ASSERT_NE(text, nullptr);
    auto* t = text->Transformations()[0].Properties->Get<TKPropText>(ptText);
    t->SetFontName(QStringLiteral("DejaVu Sans"));
    t->SetFontSize(40);
    t->SetText(QStringLiteral("Hi"));
    text->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({60, 60});
    for (TKObject* o : {image, text}) o->SetTimeEnd(10000);
    ASSERT_NE(project->AddAudio(wav), nullptr);
    project->SetTimeEnd(10000);
    ASSERT_EQ(project->SaveToFile(Home->File(QStringLiteral("project.orq"))), QString());
  }
  TKProject project;
  ASSERT_EQ(project.OpenFromFile(Home->File(QStringLiteral("project.orq"))), QString());
  ASSERT_EQ(project.TimeEnd(), 10000);
  ASSERT_EQ(project.ExportOptions.FilePath, Out() + QLatin1Char('/'));

  const TFileCase cases[] = {
      {efMP4H264Software, 100, ".mp4", "h264", 320, 240, 300, "aac"},
      {efMP4HEVCSoftware, 100, ".mp4", "hevc", 320, 240, 300, "aac"},
      {efWMV, 100, ".wmv", "wmv2", 320, 240, 300, "wmav2"},
      {efGIF, 100, ".gif", "gif", 320, 240, 100, ""},
      {efM4A, 100, ".m4a", "", 0, 0, 0, "aac"},
      {efMP4H264Software, 200, ".mp4", "h264", 320, 240, 150, "aac"},
  };
  for (const TFileCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Format << " at " << c.Speed << " %");
    project.ExportOptions.Format = c.Format;
    project.ExportOptions.VideoSpeed = c.Speed;
    Progress = TScriptedProgress{};
    ExportProjectToFile(&project, Progress);
    ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    const QString destination = Out() + QStringLiteral("/clip") + QLatin1String(c.Extension);
    ASSERT_EQ(Summaries.back(), destination);
    EXPECT_EQ(ReadBytes(destination), ReadBytes(project.TempFolder + QStringLiteral("clip") + QLatin1String(c.Extension)));

    const TProbe probe = ProbeMedia(destination);
    ASSERT_TRUE(probe.Ok);
    const TProbedStream* video = probe.Video();
    const TProbedStream* audio = probe.Audio();
    if (*c.VideoCodec) {
      ASSERT_NE(video, nullptr);
      EXPECT_EQ(video->Codec, QLatin1String(c.VideoCodec));
      EXPECT_EQ(video->Width, c.Width);
      EXPECT_EQ(video->Height, c.Height);
      EXPECT_EQ(video->Packets, c.Frames);
    } else {
      EXPECT_EQ(video, nullptr);
    }
    if (*c.AudioCodec) {
      ASSERT_NE(audio, nullptr);
      EXPECT_EQ(audio->Codec, QLatin1String(c.AudioCodec));
      // As long as the pictures within a frame (the M4A as long as the project).
      const double length = video ? video->DurationS : 10.0 * 100 / c.Speed;
      EXPECT_NEAR(audio->DurationS, length, 1.0 / 30 + 1e-3);
      const std::vector<int16_t> sound = DecodeAudio(destination);
      EXPECT_GT(Rms(sound, 44100, 88200), 1000.0);
    } else {
      EXPECT_EQ(audio, nullptr);
    }
  }

  // The pictures show the picture and the text where the project has them.
  project.ExportOptions.Format = efMP4H264Software;
  project.ExportOptions.VideoSpeed = 100;
  ExportProjectToFile(&project, Progress);
  int w = 0, h = 0;
  const std::vector<TDecodedFrame> frames = DecodeVideo(Out() + QStringLiteral("/clip.mp4"), &w, &h);
  ASSERT_EQ(frames.size(), 300u);
  const std::vector<uint8_t> painted = Painted(project, 5000);
  EXPECT_GT(PsnrBGRA(frames[150].BGRA.data(), painted.data(), w, h), 30.0);
  // Not a blank picture: the red and the blue half of the picture lie where the painting has them.
  const auto centre = [&](const uint8_t* ABGRA, QRgb AColor) {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = ABGRA + (size_t(y) * w + x) * 4;
        if (ColorNear(qRgb(p[2], p[1], p[0]), AColor, 40)) sx += x, sy += y, ++n;
      }
    return std::make_tuple(n, n ? sx / n : 0, n ? sy / n : 0);
  };
  for (QRgb color : {qRgb(200, 30, 30), qRgb(30, 60, 200)}) {
    const auto [n, x, y] = centre(painted.data(), color);
    const auto [dn, dx, dy] = centre(frames[150].BGRA.data(), color);
    EXPECT_GT(n, 5000);
    EXPECT_NEAR(dn, n, n / 10);
    EXPECT_NEAR(dx, x, 2.0);
    EXPECT_NEAR(dy, y, 2.0);
  }

  // The clip's own frame at every second of the export (its frame N lies at N / 30 s).
  for (int k = 0; k < 300; k += 30) {
    SCOPED_TRACE(testing::Message() << "frame " << k);
    EXPECT_EQ(ReadCounter(frames[k].BGRA.data(), w), k);
  }
}
