#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "FakeVideoDevice.h"
#include "codec/UDecoderKernels.h"
#include "platform/SystemInfo.h"
#include "recording/UKRecordingSteps.h"
#include "recording/UMFWebCamRecorder.h"
#include "tests/platform/media/MediaReadBack.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/TestSupport.h"

namespace {

// The recording's start on the camera's clock; frame stamps are given relative to it.
constexpr int64_t kT0 = 5000000;

// The camera's own values of one colour: Y, U, V for the YUV formats, B, G, R for the others.
using TColour = std::array<uint8_t, 3>;
// Top left, top right, bottom left, bottom right: a picture turned, mirrored or sheared shows.
using TQuadrants = std::array<TColour, 4>;
constexpr TQuadrants kYuvQuads = {{{60, 100, 200}, {150, 50, 120}, {200, 180, 90}, {100, 128, 128}}};
constexpr TQuadrants kRgbQuads = {{{20, 40, 220}, {200, 30, 30}, {40, 210, 60}, {128, 128, 128}}};

bool IsYuv(uint32_t AFourCC) { return AFourCC == V4L2_PIX_FMT_YUYV || AFourCC == V4L2_PIX_FMT_NV12; }

int Quadrant(int x, int y, int w, int h) { return (y >= (h / 2 & ~1) ? 2 : 0) + (x >= (w / 2 & ~1) ? 1 : 0); }

// A frame of the quadrants as the driver lays it out, rows AStride bytes apart.
std::vector<uint8_t> MakeFrame(uint32_t AFourCC, int w, int h, int AStride, const TQuadrants& q) {
  const size_t s = size_t(AStride);
  std::vector<uint8_t> f(TFakeVideoDeviceIo::ImageBytes(AFourCC, uint32_t(AStride), uint32_t(h)), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColour& c = q[size_t(Quadrant(x, y, w, h))];
      uint8_t* row = f.data() + size_t(y) * s;
      switch (AFourCC) {
        case V4L2_PIX_FMT_YUYV:
          row[x * 2] = c[0];
          row[x / 2 * 4 + 1] = c[1];
          row[x / 2 * 4 + 3] = c[2];
          break;
        case V4L2_PIX_FMT_NV12: {
          row[x] = c[0];
          uint8_t* uv = f.data() + s * size_t(h) + size_t(y / 2) * s + size_t(x / 2) * 2;
          uv[0] = c[1];
          uv[1] = c[2];
          break;
        }
        case V4L2_PIX_FMT_BGR24:
          std::copy(c.begin(), c.end(), row + x * 3);
          break;
        default:
          std::copy(c.begin(), c.end(), row + x * 4);
          row[x * 4 + 3] = 0;  // the padding byte of XBGR32 carries nothing
          break;
      }
    }
  return f;
}

// What the preview must show of a camera colour: the YUV formats through the plain kernel, the RGB
// formats as they are, opaque.
std::array<uint8_t, 4> PreviewPixel(uint32_t AFourCC, const TColour& c) {
  if (!IsYuv(AFourCC)) return {c[0], c[1], c[2], 255};
  alignas(16) uint8_t block[48] = {};
  alignas(16) uint8_t out[64];
  block[0] = c[0];
  block[16] = c[1];
  block[32] = c[2];
  GetDecoderKernels(TKernelPath::kpScalar)->YuvToArgb16(block, out, 16);
  return {out[0], out[1], out[2], out[3]};
}

std::vector<int64_t> SortedPts(const TProbedStream& s) {
  std::vector<int64_t> p = s.PtsMs;
  std::sort(p.begin(), p.end());
  return p;
}

// Stands in for the live compositing thread.
class TCameraSink final : public IKCameraDataSink {
public:
  explicit TCameraSink(size_t ABytes) : FBytes(ABytes) {}
  void SetCameraData(const uint8_t* PSource) override {
    std::lock_guard lock(FLock);
    FFrames.emplace_back(PSource, PSource + FBytes);
  }
  std::vector<std::vector<uint8_t>> Frames() {
    std::lock_guard lock(FLock);
    return FFrames;
  }

private:
  size_t FBytes;
  std::mutex FLock;
  std::vector<std::vector<uint8_t>> FFrames;
};

// Keeps the markers and reports; the marker current at a stop is "B".
class TStepLog final : public IKRecordingSteps {
public:
  QString CurrentStep() override { return QStringLiteral("B"); }
  void SaveStep(const QString& AText) override { Steps << AText; }
  void SendReport(const QString& AText) override { Reports << AText; }
  QStringList Steps, Reports;
};

struct TPreview {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Picture;
};

class WebCamRecorderTest : public ::testing::Test {
protected:
  TFakeVideoDeviceIo Io;
  TVideoDeviceIoOverride Override{&Io};
  TStepLog Steps;
  QTemporaryDir Dir;
  TMFWebCamRecorder Recorder;
  std::vector<TPreview> Previews;
  std::vector<int> Sizes;

  void SetUp() override {
    SetRecordingSteps(&Steps);
    ASSERT_TRUE(Dir.isValid());
    Recorder.OnReceiveData = [this](TMFWebCamRecorder*, int w, int h, const uint8_t* p) {
      Previews.push_back({w, h, std::vector<uint8_t>(p, p + size_t(w) * h * 4)});
    };
    Recorder.OnReceiveSize = [this](TMFWebCamRecorder*, int ASize) { Sizes.push_back(ASize); };
  }
  void TearDown() override {
    Recorder.Terminate();
    Recorder.Stop();
    SetRecordingSteps(nullptr);
  }

  TFakeCamera& AddCamera(uint32_t AFourCC, int w, int h, int AExtraStride = 0) {
    TFakeCamera c;
    c.Path = QStringLiteral("/dev/video%1").arg(Io.Cameras.size());
    c.Card = QStringLiteral("Cam");
    c.Modes = {{AFourCC, uint32_t(w), uint32_t(h), 1, 30}};
    c.ExtraStride = AExtraStride;
    c.Endless = false;  // frames come only when the test pushes them
    Io.Cameras.push_back(c);
    return Io.Cameras.back();
  }
  static TWebCamFormat Format(uint32_t AFourCC, int w, int h) {
    TWebCamFormat f;
    f.Width = w;
    f.Height = h;
    f.FPS = 30;
    f.SubType = WebCamSubType(AFourCC);
    f.FormatType = FORMAT_VideoInfo2;
    return f;
  }
  // Hands one frame to the camera and returns when the recorder has done everything with it,
  // its posted messages included.
  void Feed(std::vector<uint8_t> ABytes, int64_t ATimeMs, bool AMonotonic = true) {
    TFakeFrame f;
    f.Bytes = std::move(ABytes);
    f.TimeUs = ATimeMs * 1000;
    f.Monotonic = AMonotonic;
    Io.PushFrame(std::move(f));
    ASSERT_TRUE(Io.WaitIdle());
    QCoreApplication::sendPostedEvents();
  }
  QStringList StopMarkers() {
    Steps.Steps.clear();
    Recorder.Terminate();
    Recorder.Stop();
    // The polls while the thread ends depend on timing; the others do not.
    QStringList markers;
    for (const QString& s : Steps.Steps)
      if (!s.contains(QRegularExpression(QStringLiteral("_wf_.*_\\d+$")))) markers << s;
    return markers;
  }
};

TEST_F(WebCamRecorderTest, EachFormatIsPreviewedRecordedAndFedUnsheared) {
  struct Case {
    const char* Name;
    uint32_t FourCC;
    int W, H, ExtraStride;
  };
  const Case cases[] = {
      {"YUYV of odd size", V4L2_PIX_FMT_YUYV, 97, 41, 0},
      {"YUYV with padded rows", V4L2_PIX_FMT_YUYV, 64, 48, 16},
      {"NV12 of odd size with padded rows", V4L2_PIX_FMT_NV12, 97, 41, 12},
      {"XBGR32", V4L2_PIX_FMT_XBGR32, 64, 48, 0},
      {"BGR24 with padded rows", V4L2_PIX_FMT_BGR24, 66, 41, 4},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Io.Cameras.clear();
    Previews.clear();
    AddCamera(c.FourCC, c.W, c.H, c.ExtraStride);
    const QString file = Dir.filePath(QStringLiteral("camera%1").arg(++n));
    Recorder.SetParams(QStringLiteral("Cam"), Format(c.FourCC, c.W, c.H), 1000, file, false);
    ASSERT_EQ(Recorder.WebCamFormat().Width, c.W);
    ASSERT_EQ(Recorder.Start(90, false), S_OK);
    TCameraSink sink(size_t(c.W) * c.H * 4);
    Recorder.SetStartTime(kT0);
    Recorder.SetVideoRecorderThread(&sink);
    Recorder.SetRecording(true);

    const TQuadrants& q = IsYuv(c.FourCC) ? kYuvQuads : kRgbQuads;
    const int stride = int(TFakeVideoDeviceIo::RowBytes(c.FourCC, uint32_t(c.W))) + c.ExtraStride;
    for (const int64_t t : {0, 33, 67}) Feed(MakeFrame(c.FourCC, c.W, c.H, stride, q), kT0 + t);

    ASSERT_EQ(Previews.size(), 3u);
    const TPreview& p = Previews.back();
    ASSERT_EQ(p.Width, c.W);
    ASSERT_EQ(p.Height, c.H);
    int wrong = 0;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        const auto want = PreviewPixel(c.FourCC, q[size_t(Quadrant(x, y, c.W, c.H))]);
        wrong += memcmp(p.Picture.data() + (size_t(y) * c.W + x) * 4, want.data(), 4) != 0;
      }
    EXPECT_EQ(wrong, 0);
    const auto fed = sink.Frames();
    ASSERT_EQ(fed.size(), 3u) << "every recorded frame goes to the compositing thread";
    EXPECT_TRUE(fed.back() == p.Picture);

    Recorder.Terminate();
    Recorder.SetRecording(false);
    Recorder.Stop();
    EXPECT_TRUE(Steps.Reports.isEmpty()) << Steps.Reports.join(' ').toStdString();

    const TProbe probe = ProbeMedia(file + QStringLiteral(".mp4"));
    ASSERT_TRUE(probe.Ok);
    const TProbedStream* v = probe.Video();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Codec, QStringLiteral("h264"));
    EXPECT_EQ(v->Width, c.W - c.W % 2);
    EXPECT_EQ(v->Height, c.H - c.H % 2);
    EXPECT_EQ(SortedPts(*v), (std::vector<int64_t>{0, 33, 67}));
    int fw = 0, fh = 0;
    const auto decoded = DecodeVideo(file + QStringLiteral(".mp4"), &fw, &fh, 1);
    ASSERT_FALSE(decoded.empty());
    // The middle of each quadrant, through the encoder and a decoder of its own colour conversion
    // (its matrix may differ from the preview's by a few steps on saturated colours; a sheared or
    // turned picture is off by a hundred).
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const int x = (k & 1) ? fw * 3 / 4 : fw / 4, y = (k & 2) ? fh * 3 / 4 : fh / 4;
      const auto want = PreviewPixel(c.FourCC, q[size_t(k)]);
      const uint8_t* got = decoded[0].BGRA.data() + (size_t(y) * fw + x) * 4;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[size_t(i)], 24) << "channel " << i;
    }
  }
}

// The camera file's time line: the first recorded frame at 0, a frame only once its slot has come,
// missed slots skipped up to a late frame, and a pause cut out. Stamps from the driver, and (for a
// driver without monotonic stamps) the arrival time on the recording clock.
TEST_F(WebCamRecorderTest, FileTimeLineFollowsTheFrameTimesWithoutThePause) {
  for (const bool monotonic : {true, false}) {
    SCOPED_TRACE(monotonic ? "driver stamps" : "arrival times");
    Io.Cameras.clear();
    Previews.clear();
    Sizes.clear();
    AddCamera(V4L2_PIX_FMT_YUYV, 32, 24);
    const QString file = Dir.filePath(monotonic ? QStringLiteral("stamped") : QStringLiteral("arrived"));
    Recorder.SetParams(QStringLiteral("Cam"), Format(V4L2_PIX_FMT_YUYV, 32, 24), 1000, file, false);
    std::optional<TDrivenClock> clock;
    if (!monotonic) clock.emplace(kT0);
    ASSERT_EQ(Recorder.Start(80, false), S_OK);
    TCameraSink sink(32 * 24 * 4);
    Recorder.SetVideoRecorderThread(&sink);
    Recorder.SetStartTime(kT0);
    Recorder.SetRecording(true);
    const std::vector<uint8_t> frame = MakeFrame(V4L2_PIX_FMT_YUYV, 32, 24, 64, kYuvQuads);
    auto feedAt = [&](int64_t ATime) {
      if (clock) clock->Set(ATime);
      Feed(frame, monotonic ? ATime : 0, monotonic);
    };
    // 40: the first, at 0. 45: slot 33. 50: before slot 67, not written. 70: slot 67.
    // 158: 25 ms past the end of slot 100, which is skipped; written at 133.
    for (const int64_t t : {40, 45, 50, 70, 158}) feedAt(kT0 + t);
    // Paused ten seconds: previewed, not recorded.
    Recorder.SetRecording(false);
    Recorder.SetPauseTime(kT0 + 190);
    feedAt(kT0 + 5000);
    Recorder.SetTotalPause(10000);
    Recorder.SetRecording(true);
    // 200 goes into slot 167; 710 into slot 700 after skipping, and brings the first size message.
    for (const int64_t t : {10200, 10710}) feedAt(kT0 + t);

    EXPECT_EQ(Previews.size(), 8u);
    EXPECT_EQ(sink.Frames().size(), 7u) << "the frame of the pause is not fed";
    EXPECT_EQ(Sizes.size(), 1u);
    Recorder.Terminate();
    Recorder.SetRecording(false);
    Recorder.Stop();
    const TProbe probe = ProbeMedia(file + QStringLiteral(".mp4"));
    ASSERT_TRUE(probe.Ok);
    ASSERT_NE(probe.Video(), nullptr);
    EXPECT_EQ(SortedPts(*probe.Video()), (std::vector<int64_t>{0, 33, 67, 133, 167, 700}));
    ASSERT_FALSE(Sizes.empty());
    EXPECT_LE(Sizes[0], int(QFileInfo(file + QStringLiteral(".mp4")).size() / 1024));
  }
}

TEST_F(WebCamRecorderTest, TwoPreviewMessagesForOneFrameDeliverItOnce) {
  AddCamera(V4L2_PIX_FMT_BGR24, 8, 4);
  Recorder.SetParams(QStringLiteral("Cam"), Format(V4L2_PIX_FMT_BGR24, 8, 4), 1000, QString(), false);
  ASSERT_EQ(Recorder.Start(80, false), S_OK);
  auto flat = [](uint8_t v) { return MakeFrame(V4L2_PIX_FMT_BGR24, 8, 4, 24, {{{v, v, v}, {v, v, v}, {v, v, v}, {v, v, v}}}); };
  // The main thread lags: both frames are offered before it reads a message. The second finds the
  // ring full and is dropped; its message then finds the ring empty.
  for (const uint8_t v : {10, 20}) {
    TFakeFrame f;
    f.Bytes = flat(v);
    f.TimeUs = kT0 * 1000;
    Io.PushFrame(std::move(f));
    ASSERT_TRUE(Io.WaitIdle());
  }
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(Previews.size(), 1u);
  EXPECT_EQ(Previews[0].Picture[0], 10);
  // The ring was emptied: the next frame gets through.
  Feed(flat(30), kT0 + 40);
  ASSERT_EQ(Previews.size(), 2u);
  EXPECT_EQ(Previews[1].Picture[0], 30);
}

TEST_F(WebCamRecorderTest, FailedAndShortBuffersAreNotUsed) {
  AddCamera(V4L2_PIX_FMT_YUYV, 16, 8);
  Recorder.SetParams(QStringLiteral("Cam"), Format(V4L2_PIX_FMT_YUYV, 16, 8), 1000, QString(), false);
  ASSERT_EQ(Recorder.Start(80, true), S_OK);
  TCameraSink sink(16 * 8 * 4);
  Recorder.SetVideoRecorderThread(&sink);
  const std::vector<uint8_t> good = MakeFrame(V4L2_PIX_FMT_YUYV, 16, 8, 32, kYuvQuads);
  TFakeFrame failed;
  failed.Bytes = good;
  failed.Error = true;
  Io.PushFrame(failed);
  Feed(std::vector<uint8_t>(good.begin(), good.end() - 1), kT0);
  EXPECT_TRUE(Previews.empty());
  EXPECT_TRUE(sink.Frames().empty());
  Feed(good, kT0 + 33);
  EXPECT_EQ(Previews.size(), 1u);
  EXPECT_EQ(sink.Frames().size(), 1u);
}

// A camera that cannot be opened on the thread leaves it idle until it is ended: no preview, no
// file, the device closed again, and the reason in LastHR.
TEST_F(WebCamRecorderTest, ACameraThatDoesNotOpenRecordsNothing) {
  struct Case {
    const char* Name;
    std::function<void(TFakeCamera&)> Change;
    HRESULT LastHR;
  };
  const Case cases[] = {
      {"held by another program", [](TFakeCamera& c) { c.StreamOnError = EBUSY; }, MF_E_HW_MFT_FAILED_START_STREAMING},
      {"removed after the listing", [](TFakeCamera& c) { c.OpenError = ENODEV; }, WebCamResult(-ENODEV)},
      {"no longer offering the format", [](TFakeCamera& c) { c.Modes[0].Width = 640; }, MF_E_INVALIDMEDIATYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Io.Cameras.clear();
    AddCamera(V4L2_PIX_FMT_YUYV, 16, 8);
    const QString file = Dir.filePath(QStringLiteral("camera"));
    Recorder.SetParams(QStringLiteral("Cam"), Format(V4L2_PIX_FMT_YUYV, 16, 8), 1000, file, false);
    ASSERT_EQ(Recorder.WebCamFormat().Width, 16);
    c.Change(Io.Cameras[0]);
    Io.PushFrame({MakeFrame(V4L2_PIX_FMT_YUYV, 16, 8, 32, kYuvQuads), kT0 * 1000});
    ASSERT_EQ(Recorder.Start(80, true), S_OK);
    Recorder.Terminate();
    Recorder.WebCamThread()->WaitFor();
    EXPECT_EQ(Recorder.WebCamThread()->LastHR.load(), c.LastHR);
    Recorder.Stop();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Previews.empty());
    EXPECT_EQ(Io.PendingFrames(), 1u);
    Io.DropFrames();
    EXPECT_EQ(Io.OpenCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".mp4")));
    EXPECT_TRUE(Steps.Reports.isEmpty());
  }
}

TEST_F(WebCamRecorderTest, StopMarkersAndTheErrorReport) {
  AddCamera(V4L2_PIX_FMT_YUYV, 16, 8);
  const QString B = QStringLiteral("B:CameraRecorderThread");
  const QStringList tail = {B + QStringLiteral("_waitfor"), B + QStringLiteral("_free"),
                            B + QStringLiteral("_deallocate"), B + QStringLiteral("_end")};
  {
    SCOPED_TRACE("no thread");
    EXPECT_EQ(StopMarkers(), (QStringList{B, B + QStringLiteral("_deallocate"), B + QStringLiteral("_end")}));
  }
  {
    SCOPED_TRACE("a format the camera does not offer: width 0, the thread ends at once");
    Recorder.SetParams(QStringLiteral("Cam"), Format(V4L2_PIX_FMT_YUYV, 640, 480), 1000, Dir.filePath("w0"), false);
    ASSERT_EQ(Recorder.WebCamFormat().Width, 0);
    ASSERT_EQ(Recorder.Start(80, true), S_OK);
    Recorder.WebCamThread()->WaitFor();  // without Terminate: returns only because the thread ended
    const QStringList markers = StopMarkers();
    ASSERT_EQ(markers.size(), 6);
    EXPECT_EQ(markers[0], B);
    EXPECT_EQ(markers[1], B + QStringLiteral("_wf_11119"));
    EXPECT_EQ(markers.mid(2), tail);
    EXPECT_TRUE(Steps.Reports.isEmpty());
    EXPECT_EQ(Io.OpenCount(), 0);
  }
  {
    SCOPED_TRACE("a camera file that cannot be made");
    Recorder.SetParams(QStringLiteral("Cam"), Format(V4L2_PIX_FMT_YUYV, 16, 8), 1000,
                       Dir.filePath(QStringLiteral("missing/camera")), false);
    ASSERT_EQ(Recorder.Start(80, true), S_OK);
    Feed(MakeFrame(V4L2_PIX_FMT_YUYV, 16, 8, 32, kYuvQuads), kT0);
    EXPECT_EQ(Previews.size(), 1u) << "the preview goes on";
    const QStringList markers = StopMarkers();
    ASSERT_EQ(markers.size(), 6);
    EXPECT_EQ(markers.mid(2), tail);
    ASSERT_EQ(Steps.Reports.size(), 1);
    EXPECT_TRUE(Steps.Reports[0].contains(QRegularExpression(
        QStringLiteral("^Error:B:CameraRecorderThread_wf_11119[0-9A-F]{8}-1$"))))
        << Steps.Reports[0].toStdString();
  }
}

// Runs the recorder on a real node: ORL_TEST_CAMERA=/dev/videoN (a camera, or v4l2loopback fed by hand).
TEST(WebCamRecorderRealTest, RecordsARealCamera) {
  const QString path = qEnvironmentVariable("ORL_TEST_CAMERA");
  if (path.isEmpty()) {
    // No camera named: a node that is not there lists no camera, so there is nothing to record.
    TSystemVideoDeviceIo none({QStringLiteral("/dev/orlendra-no-camera")});
    TVideoDeviceIoOverride noneOverride(&none);
    QStringList names;
    EnumWebCamNames(names);
    EXPECT_TRUE(names.isEmpty()) << names.join(QLatin1Char(' ')).toStdString();
    return;
  }
  TSystemVideoDeviceIo io({path});
  TVideoDeviceIoOverride override(&io);
  TStepLog steps;
  SetRecordingSteps(&steps);
  QTemporaryDir dir;
  QStringList names;
  EnumWebCamNames(names);
  ASSERT_EQ(names.size(), 1) << "not a capture node: " << path.toStdString();
  const TWebCamFormats formats = GetWebCamFormats(names[0]);
  ASSERT_FALSE(formats.isEmpty()) << GetWebCamSubTypes(names[0]).toStdString();
  const TWebCamFormat format = formats.last();
  TMFWebCamRecorder recorder;
  const QString file = dir.filePath(QStringLiteral("camera"));
  recorder.SetParams(names[0], format, 1000, file, false);
  ASSERT_EQ(recorder.WebCamFormat(), format);
  // Ten recorded frames, counted by the compositing side.
  struct TCounter final : IKCameraDataSink {
    std::mutex Lock;
    std::condition_variable Changed;
    int Count = 0;
    void SetCameraData(const uint8_t*) override {
      std::lock_guard lock(Lock);
      ++Count;
      Changed.notify_all();
    }
  } counter;
  ASSERT_EQ(recorder.Start(80, false), S_OK);
  recorder.SetVideoRecorderThread(&counter);
  recorder.SetStartTime(MonotonicMs());
  recorder.SetRecording(true);
  {
    std::unique_lock lock(counter.Lock);
    EXPECT_TRUE(counter.Changed.wait_for(lock, std::chrono::seconds(30), [&] { return counter.Count >= 10; }))
        << "LastHR " << recorder.WebCamThread()->LastHR.load();
  }
  recorder.Terminate();
  recorder.SetRecording(false);
  recorder.Stop();
  SetRecordingSteps(nullptr);
  EXPECT_TRUE(steps.Reports.isEmpty()) << steps.Reports.join(' ').toStdString();
  const TProbe probe = ProbeMedia(file + QStringLiteral(".mp4"));
  ASSERT_TRUE(probe.Ok);
  ASSERT_NE(probe.Video(), nullptr);
  EXPECT_EQ(probe.Video()->Width, format.Width - format.Width % 2);
  EXPECT_EQ(probe.Video()->Height, format.Height - format.Height % 2);
  ASSERT_FALSE(probe.Video()->PtsMs.empty());
  EXPECT_EQ(SortedPts(*probe.Video())[0], 0);
}

}  // namespace
