// A screen recording whose pictures came unevenly (the capture missed ticks, and only changed
// pictures are stored), cut as a user cuts it (split, the front ripple-deleted), saved and opened
// again, then exported: every exported frame shows the picture the recording held at that time,
// the same one the editor's canvas shows there.

#include <QImage>
#include <set>

#include "../platform/media/MediaFixtures.h"
#include "../platform/media/MediaReadBack.h"
#include "ExportFixture.h"
#include "codec/UVideoWriterQVC.h"
#include "export/UKEncoderTest.h"
#include "model/UKProject.h"

namespace {

constexpr int kW = 320, kH = 240;
constexpr int kRecordMs = 9000, kCutMs = 5000;

// The capture's ticks at 30 per second; tick K's picture shows K (MediaFixtures' index picture).
int TickMs(int AK) { return int(std::lround(AK * 1000.0 / 30)); }

// The ticks that left no picture: runs of 2 to 5 missed ticks, before and after the cut.
const std::set<int> kMissed = {40, 41, 100, 101, 102, 151, 152, 160, 161, 162, 163, 164, 175, 176, 177,
                               200, 201, 202, 203, 230, 231, 250, 251, 252};

// The recording's picture at media time AMs: the last stored tick at or before it.
int ExpectedIndex(int AMs) {
  int index = -1;
  for (int k = 0; TickMs(k) <= AMs && TickMs(k) < kRecordMs; ++k)
    if (!kMissed.count(k)) index = k;
  return index;
}

bool WriteUnevenRecording(const QString& AFolder) {
  TVideoWriterQVC writer;
  if (!writer.StartWrite(kW, kH, 0, 1000, AFolder + QStringLiteral("screen"), true)) return false;
  for (int k = 0; TickMs(k) < kRecordMs; ++k) {
    if (kMissed.count(k)) continue;
    const std::vector<uint8_t> p = fixtures::IndexPicture(kW, kH, k);
    if (writer.AddFrame(p.data(), kW * 4, TickMs(k)) <= 0) return false;
  }
  return writer.StopWrite(kRecordMs);
}

int IndexOf(const QImage& AImage) {
  const QImage rgb = AImage.convertToFormat(QImage::Format_RGB32);
  return fixtures::ReadIndex(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()));
}

class ExportRecordingTest : public TExportTest {};

}  // namespace

TEST_F(ExportRecordingTest, AnUnevenRecordingCutAndReopenedExportsThePicturesOfItsTimes) {
  const QString saved = Home->File(QStringLiteral("recording.orq"));
  {
    auto project = NewProject(kW, kH, kRecordMs);
    ASSERT_TRUE(WriteUnevenRecording(project->TempFolder));
    int w = 0, h = 0;
    TKObject* clip = nullptr;
    ASSERT_TRUE(project->AddScreenRecorder(true, false, false, false, w, h, clip));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(w, kW);
    // split at the cut, the front part ripple-deleted
    project->SetTimePosition(kCutMs);
    project->SplitObject(clip, false);
    project->DeleteSelection(true, 0, kCutMs);
    ASSERT_EQ(project->Objects.size(), 1u);
    ASSERT_EQ(project->Objects[0]->TimeStart(), 0);
    ASSERT_EQ(project->Objects[0]->MediaStart(), kCutMs);
    ASSERT_EQ(project->SaveToFile(saved), QString());
  }
  TKProject project;
  ASSERT_EQ(project.OpenFromFile(saved), QString());
  const int32_t clipEnd = project.Objects[0]->TimeEnd();
  ASSERT_NEAR(clipEnd, kRecordMs - kCutMs, 40);

  // what each output frame must show, at 30 frames a second
  std::vector<int> expected;
  for (int i = 0; int64_t(i) * 1000 / 30 <= clipEnd - 40; ++i) expected.push_back(ExpectedIndex(kCutMs + i * 1000 / 30));

  // the canvas, at a few times after seeking and at every frame in order
  for (const int i : {7, 37, 8, 90, 3, 57, 100}) {
    project.SetTimePosition(i * 1000 / 30);
    const QString png = Home->File(QStringLiteral("canvas-%1.png").arg(i));
    ASSERT_TRUE(project.ExportFrame(png, false));
    EXPECT_EQ(IndexOf(QImage(png)), expected[size_t(i)]) << "canvas at frame " << i;
  }

  // the frames the engine paints for the encoder
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(testing::Message() << "painted, run " << run);
    const std::shared_ptr<TCaptureLog> log = Capture(project);
    ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    ASSERT_GE(log->Frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(IndexOf(log->Frames[i]), expected[i]) << "frame " << i;
  }

  // the files, through the program's encoders
  ExportHooks().CreateEncoder = nullptr;
  for (const auto& [format, extension] :
       {std::pair<int, const char*>{efMP4H264Software, ".mp4"}, std::pair<int, const char*>{efWMV, ".wmv"}}) {
    SCOPED_TRACE(extension);
    project.ExportOptions.Format = format;
    Progress = TScriptedProgress{};
    ExportProjectToFile(&project, Progress);
    ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
    int w = 0, h = 0;
    const std::vector<TDecodedFrame> frames = DecodeVideo(Out() + QStringLiteral("/clip") + QLatin1String(extension), &w, &h);
    ASSERT_EQ(w, kW);
    ASSERT_GE(frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(fixtures::ReadIndex(frames[i].BGRA.data(), w, h), expected[i]) << "frame " << i;
  }
}
